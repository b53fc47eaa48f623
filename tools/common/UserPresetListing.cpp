/*
 * Builds the preset list as one string: userPresetRowTexts supplies each row's wide texts, utf8
 * converts them for the terminal, and a closing note appears when more files were found than are
 * listed.
 */
#include "tools/common/UserPresetListing.h"
#include "editor/UserPresetRows.h"
#include <cstdio>

namespace {

// The browser's texts as UTF-8 for the terminal (they hold no character past U+FFFF).
std::string utf8(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) {
        // Each value becomes one to three bytes, the lead byte's high bits giving the length:
        // U+00E9 becomes C3 A9.
        const uint32_t c = uint32_t(*text);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

std::string userPresetListing(const std::string& shownFolder, const UserPresetList& list) {
    std::string text = "\nuser presets: " + std::to_string(list.filesFound) + " in " +
                       (shownFolder.empty() ? "(no user data folder)" : shownFolder) + "\n";
    for (const UserPresetEntry& entry : list.entries) {
        const UserPresetRowTexts row = userPresetRowTexts(entry);
        char name[kUserPresetNameTextSize + 8];
        std::snprintf(name, sizeof name, "  %-23s  ", entry.name.c_str());
        text += name + utf8(row.details) + (row.amounts[0] ? "  " : "") + utf8(row.amounts) + "\n";
    }
    // filesFound can exceed the entries held: with 12 found and 10 held, the note says that the
    // first 10 are listed.
    if (list.filesFound > int32_t(list.entries.size()))
        text += "  (the first " + std::to_string(list.entries.size()) + " by name are listed)\n";
    return text;
}
