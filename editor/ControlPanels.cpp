#include "editor/ControlPanels.h"
#include "editor/EditorState.h"

ControlPanelState controlPanelStateOf(const EditorState& editor) {
    ControlPanelState state;
    state.params = editor.port.currentParameters();
    for (int32_t i = 0; i < kNumParameters; ++i)
        state.normalized[i] = editor.port.normalizedValue(i);
    const EditorState& e = editor;
    state.hoverShapeMode = e.hoverShapeMode;
    state.hoverNote = e.hoverNote;
    state.hoverOctave = e.hoverOctave;
    state.hoverToggle = e.hoverToggle;
    state.hoverKnob = e.hoverKnob;
    state.dragKnob = e.dragKnob;
    state.entry = e.valueEntry;
    return state;
}
