#include "editor/ControlPanels.h"
#include "editor/EditorState.h"
#include "editor/ValueEntry.h"

ControlPanelState controlPanelStateOf(const EditorState& editor) {
    ControlPanelState state;
    state.params = editor.port.currentParameters();
    for (int32_t i = 0; i < kNumParameters; ++i)
        state.normalized[i] = editor.port.normalizedValue(i);
    state.hover = editor.hover;
    state.dragKnob = editor.dragKnob;
    // The entry's target is marked only while the entry is live, and never behind the
    // browser, which takes every key then.
    state.entry = editor.valueEntry;
    if (editor.browserOpen || !entryIsLive(editor.valueEntry, editorTickNow()))
        state.entry.paramIndex = -1;
    return state;
}
