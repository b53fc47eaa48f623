#pragma once
// The chassis panel's contents (shape modes, root pitch, the three small knobs, the
// output toggles) and the bottom row of ten knobs. The panels themselves are drawn by the
// paint frame; the layout is editor/ChassisLayout.h and editor/KnobTable.h.
#include "dsp/ParameterSet.h"
#include "editor/EditorState.h"
#include "editor/HoverState.h"
#include "plugin/ParameterTable.h"
#include <cstdint>

class Canvas;
struct EditorState;

// Everything the control panels draw from.
struct ControlPanelState {
    ParameterSet params;
    float normalized[kNumParameters] = {};
    HoverState hover;
    int32_t dragKnob = -1;
    ValueEntry entry; // its paramIndex names the knob typed values go to
};
ControlPanelState controlPanelStateOf(const EditorState& editor);

// The whole chassis panel's contents: its fixed parts, then its live parts.
void drawChassisPanel(Canvas& c, KnobFaceCache& faces, const ControlPanelState& state);
// What no state changes (the two section labels and the rule under the second), which the
// paint keeps in its static layer; nothing of the live parts lies under them.
void drawChassisFixedParts(Canvas& c);
// The buttons, the root readout, the small knobs and the output toggles.
void drawChassisLiveParts(Canvas& c, KnobFaceCache& faces, const ControlPanelState& state);
// The typed value over the small knob that is the entry target, when there is text.
void drawChassisEntryPopup(Canvas& c, const ControlPanelState& state);
// The ten large knobs, left to right, each followed by its typed-value popup.
void drawKnobRow(Canvas& c, KnobFaceCache& faces, const ControlPanelState& state);

// The same from an instance; the knob faces are the instance's cache.
void drawChassisLiveParts(Canvas& c, EditorState& editor);
void drawChassisEntryPopup(Canvas& c, const EditorState& editor);
void drawKnobRow(Canvas& c, EditorState& editor);
