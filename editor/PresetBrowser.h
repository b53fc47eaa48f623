#pragma once
// Drawing the preset browser overlay ("POLYGON VAULT"); its layout, hit tests and texts
// are editor/BrowserLayout.h.
#include "editor/EditorState.h"
#include "editor/HoverState.h"
#include "editor/UserPresetRows.h"
#include "plugin/FactoryPresets.h"
#include <cstdint>

class Canvas;
struct EditorState;

// Everything the overlay draws from; `list` holds the filtered presets in ascending order.
struct PresetBrowserState {
    int32_t category = -1; // -1: all presets
    int32_t currentProgram = 0;
    int32_t list[kNumPrograms] = {};
    int32_t count = 0;
    int32_t scroll = 0;
    HoverState hover;

    // The user category: its count, the visible rows' texts, the highlighted (loaded) one
    // and the note line; the header's DELETE and name field.
    int32_t userCount = 0;
    bool userCategory = false;
    UserPresetRowTexts userRows[kBrowserVisibleRows] = {};
    int32_t userVisible = 0;
    int32_t userHighlighted = -1; // visible row of the loaded preset, -1 none
    wchar_t userNote[256] = {};
    bool deleteShown = false;
    NameFieldMode nameMode = NameFieldMode::Closed;
    wchar_t nameText[kUserPresetNameTextSize] = {};
    wchar_t nameMessage[64] = {};
};
PresetBrowserState presetBrowserStateOf(const EditorState& editor);

void drawPresetBrowser(Canvas& c, const PresetBrowserState& state);
void drawPresetBrowser(Canvas& c, const EditorState& editor);
