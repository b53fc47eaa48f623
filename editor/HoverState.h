#pragma once
#include <cstdint>

// What is under the mouse, as the pointer input finds it and every section draws it: one
// record, kept by the editor and handed whole to the sections' states. -1 (-2 for the
// browser's categories, where -1 is "ALL PRESETS") means nothing of that kind.
struct HoverState {
    int32_t topBar = -1;                                         // a top-bar button
    int32_t shapeMode = -1, note = -1, octave = -1, toggle = -1; // chassis buttons
    int32_t knob = -1;
    int32_t browserCategory = -2, browserRow = -1;
    bool browserClose = false;
    int32_t browserButton = -1; // the browser header's SAVE (0) or DELETE (1)
    bool operator==(const HoverState&) const = default;
};
