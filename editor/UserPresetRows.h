#pragma once
// The browser's texts for user presets (plugin/UserPresets.h): a row carries the preset's
// name and the same summary columns a factory row shows, formatted by the factory rows'
// own functions (editor/BrowserLayout.h), so the two kinds of row always read alike.
#include "editor/BrowserLayout.h"
#include "plugin/UserPresets.h"
#include <cstdint>

constexpr int32_t kUserPresetNameTextSize = kUserPresetNameMax + 1;

struct UserPresetRowTexts {
    wchar_t name[kUserPresetNameTextSize];
    wchar_t details[kBrowserDetailTextSize]; // "5.0-GON · PRISM · C3", or why it is unreadable
    wchar_t amounts[kBrowserAmountTextSize]; // "CHB 68% · MIX 82%", "" when unreadable
    bool greyed;                             // unreadable: drawn greyed, never loaded
};
UserPresetRowTexts userPresetRowTexts(const UserPresetEntry& entry);

// The ninth category's label: "USER PRESETS (12)".
void formatUserPresetCategory(int32_t count, wchar_t* text); // kBrowserCategoryTextSize
// The note line under the list for a user row, cut to fit `size` characters:
// "USER PRESET:  Warm Pad.ovtx · BASED ON 07 Pentagon Glass Hall".
void formatUserPresetNote(const UserPresetEntry& entry, wchar_t* text, int32_t size);
