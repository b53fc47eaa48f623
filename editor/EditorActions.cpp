/*
 * Carries out the changes that replace a whole parameter set and reports the result to the host.
 * Each one runs inside announced, which captures the values, lets the port make the change and
 * announces what differs.
 */
#include "editor/EditorActions.h"
#include "editor/EditAnnouncements.h"

void repaintEditor(EditorState& editor) {
    editor.redrawPending = true;
    requestRepaint(editor);
}

namespace {

// Runs a whole-set change and tells the host which parameters it changed.
template <typename Change> int32_t announced(EditorState& editor, Change change) {
    const NormalizedValues before = captureNormalizedValues(editor);
    change();
    return announceChangedParameters(editor, before);
}

} // namespace

int32_t editorUndo(EditorState& editor) {
    return announced(editor, [&] { editor.port.undo(); });
}

int32_t editorRedo(EditorState& editor) {
    return announced(editor, [&] { editor.port.redo(); });
}

int32_t editorSwitchSlot(EditorState& editor) {
    return announced(editor, [&] { editor.port.switchSlot(); });
}

int32_t editorCopySlot(EditorState& editor) {
    return announced(editor, [&] { editor.port.copySlotToOther(); });
}

int32_t editorRecover(EditorState& editor) {
    // Read before the recovery, which may select another program; the parameter comparison would
    // not show that, so it gets its own display notice.
    const int32_t programBefore = editor.port.currentProgram();
    bool loaded = false;
    const int32_t sent = announced(editor, [&] { loaded = editor.port.recoverSessionVault(); });
    if (editor.port.currentProgram() != programBefore) editor.port.announceDisplay();
    // Repaints only when the port reports that a state was loaded.
    if (loaded) repaintEditor(editor);
    return sent;
}
