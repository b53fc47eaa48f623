#include "editor/ControlPanels.h"
#include "plugin/PluginInstance.h"

ControlPanelState controlPanelStateOf(const PluginInstance& instance) {
    ControlPanelState state;
    state.params = instance.currentParameters();
    for (int32_t i = 0; i < kNumParameters; ++i)
        state.normalized[i] = instance.normalizedValue(i);
    const EditorState& e = instance.editor;
    state.hoverShapeMode = e.hoverShapeMode;
    state.hoverNote = e.hoverNote;
    state.hoverOctave = e.hoverOctave;
    state.hoverToggle = e.hoverToggle;
    state.hoverKnob = e.hoverKnob;
    state.dragKnob = e.dragKnob;
    state.entry = e.valueEntry;
    return state;
}
