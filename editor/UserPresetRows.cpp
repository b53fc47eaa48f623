/*
 * Builds the wide texts the browser draws for a user preset: its row, its note line and the
 * category label. A readable entry is viewed as a factory preset and goes through the shared
 * formatters. An unreadable one gets its reason from unreadableText, which row and note both use,
 * so they give the same wording.
 */
#include "editor/UserPresetRows.h"
#include "plugin/FactoryPresets.h"
#include "plugin/UserPresets.h"
#include <algorithm>
#include <cwchar>

namespace {

// The size is spelled out in the literal below, so a changed limit stops the build until that text
// is changed with it.
static_assert(kUserPresetReadLimit == 4096, "the unreadable row says 4 KB");

// The preset as the factory rows' formatters take one; only its values are read.
FactoryPreset asFactoryRow(const UserPresetEntry& entry) {
    // Hands over the entry's own character buffer, so use the result only while the entry lives.
    return {entry.name.c_str(), -1, entry.values, ""};
}

const wchar_t* unreadableText(PresetFileState state) {
    switch (state) {
    case PresetFileState::TooLarge:
        return L"UNREADABLE \u00B7 OVER 4 KB";
    case PresetFileState::NotStateText:
        return L"UNREADABLE \u00B7 NOT A PRESET";
    // Both callers ask only about entries that are not readable; listing Readable without a
    // default lets the compiler point out a state added later.
    case PresetFileState::Readable:
    case PresetFileState::CannotOpen:
        break;
    }
    return L"UNREADABLE \u00B7 CANNOT OPEN";
}

} // namespace

UserPresetRowTexts userPresetRowTexts(const UserPresetEntry& entry) {
    // Zeroed texts are empty strings, so amounts stays "" on the early return.
    UserPresetRowTexts row = {};
    widenText(entry.name.c_str(), row.name, kUserPresetNameTextSize);
    row.greyed = !entry.readable();
    if (row.greyed) {
        std::swprintf(row.details, kBrowserDetailTextSize, L"%ls", unreadableText(entry.state));
        return row;
    }
    const FactoryPreset view = asFactoryRow(entry);
    formatBrowserDetails(view, row.details);
    formatBrowserAmounts(view, row.amounts);
    return row;
}

void formatUserPresetCategory(int32_t count, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kBrowserCategoryTextSize, L"USER PRESETS (%d)", count);
}

void formatUserPresetNote(const UserPresetEntry& entry, wchar_t* text, int32_t size) {
    if (!text || size <= 0) return;
    // The name size already counts the terminator; the eight extra characters are room for the
    // extension.
    wchar_t file[kUserPresetNameTextSize + 8];
    widenText((entry.name + kUserPresetExtension).c_str(), file, kUserPresetNameTextSize + 8);
    wchar_t line[256];
    if (!entry.readable()) {
        std::swprintf(line, 256, L"USER PRESET:  %ls \u00B7 %ls, NEVER LOADED", file,
                      unreadableText(entry.state));
    } else {
        wchar_t number[kBrowserNumberTextSize], program[kBrowserDetailTextSize];
        formatBrowserNumber(entry.program, number);
        widenText(factoryPresetName(entry.program), program, kBrowserDetailTextSize);
        std::swprintf(line, 256, L"USER PRESET:  %ls \u00B7 BASED ON %ls %ls", file, number,
                      program);
    }
    // Cuts to the caller's size with room for the terminator: size 20 keeps at most 19 characters.
    const size_t n = std::min(std::wcslen(line), size_t(size - 1));
    std::wmemcpy(text, line, n);
    text[n] = L'\0';
}
