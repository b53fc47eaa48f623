/*
 * Passes the user's edits to the host, each message going through editor.port. Gestures on invalid
 * indices are dropped, which lets -1 mean "no parameter" in the drag record gestureParams. When a
 * whole set is replaced, captureNormalizedValues has to run before the change and
 * announceChangedParameters after it.
 */
#include "editor/HostNotices.h"

namespace {

// The port takes value before opt; here opt comes first, so that an automation call can leave out
// value.
intptr_t callHost(EditorState& editor, int32_t opcode, int32_t index, float opt = 0.0f,
                  intptr_t value = 0) {
    return editor.port.callHost(opcode, index, value, opt);
}

bool validIndex(int32_t index) {
    return index >= 0 && index < kNumParameters;
}

} // namespace

void beginParameterGesture(EditorState& editor, int32_t index) {
    if (validIndex(index)) callHost(editor, audioMasterBeginEdit, index);
}

void endParameterGesture(EditorState& editor, int32_t index) {
    if (validIndex(index)) callHost(editor, audioMasterEndEdit, index);
}

void openDragGesture(EditorState& editor, int32_t first, int32_t second) {
    // Must come before the record is overwritten, or the earlier gesture would never receive its
    // end message.
    closeDragGesture(editor);
    int32_t* open = editor.input.gestureParams;
    open[0] = validIndex(first) ? first : -1;
    open[1] = validIndex(second) ? second : -1;
    for (int32_t i = 0; i < 2; ++i)
        beginParameterGesture(editor, open[i]);
}

void closeDragGesture(EditorState& editor) {
    int32_t* open = editor.input.gestureParams;
    for (int32_t i = 0; i < 2; ++i) {
        endParameterGesture(editor, open[i]);
        // Clearing the entry makes a second close send nothing.
        open[i] = -1;
    }
}

NormalizedValues captureNormalizedValues(const EditorState& editor) {
    NormalizedValues v;
    for (int32_t i = 0; i < kNumParameters; ++i)
        v.values[i] = editor.port.normalizedValue(i);
    return v;
}

int32_t announceChangedParameters(EditorState& editor, const NormalizedValues& before) {
    int32_t sent = 0;
    for (int32_t i = 0; i < kNumParameters; ++i) {
        const float now = editor.port.normalizedValue(i);
        // The comparison is exact, so even the smallest difference is announced.
        if (now == before.values[i]) continue;
        beginParameterGesture(editor, i);
        callHost(editor, audioMasterAutomate, i, now);
        endParameterGesture(editor, i);
        ++sent;
    }
    return sent;
}

void announceProgramChange(EditorState& editor) {
    callHost(editor, audioMasterUpdateDisplay, 0);
}

void announceEditorSize(EditorState& editor, int32_t width, int32_t height) {
    // The width travels in the index argument and the height in the value argument.
    callHost(editor, audioMasterSizeWindow, width, 0.0f, height);
}
