#pragma once
// Drawing the preset browser overlay ("POLYGON VAULT"); its layout, hit tests and texts
// are editor/BrowserLayout.h.
#include "editor/HoverState.h"
#include "plugin/FactoryPresets.h"
#include <cstdint>

namespace Gdiplus {
class GpGraphics;
}
struct EditorState;

// Everything the overlay draws from; `list` holds the filtered presets in ascending order.
struct PresetBrowserState {
    int32_t category = -1; // -1: all presets
    int32_t currentProgram = 0;
    int32_t list[kNumPrograms] = {};
    int32_t count = 0;
    int32_t scroll = 0;
    HoverState hover;
};
PresetBrowserState presetBrowserStateOf(const EditorState& editor);

void drawPresetBrowser(Gdiplus::GpGraphics* g, const PresetBrowserState& state);
void drawPresetBrowser(Gdiplus::GpGraphics* g, const EditorState& editor);
