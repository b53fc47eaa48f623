#include "editor/EditorActions.h"
#include "editor/HostNotices.h"

void repaintEditor(PluginInstance& instance) {
    instance.editor.redrawPending = true;
    instance.requestRepaint();
}

namespace {

// Runs a whole-set change and tells the host which parameters it changed.
template <typename Change> int32_t announced(PluginInstance& instance, Change change) {
    const NormalizedValues before = captureNormalizedValues(instance);
    change();
    return announceChangedParameters(instance, before);
}

} // namespace

int32_t editorUndo(PluginInstance& instance) {
    return announced(instance, [&] { instance.undo(); });
}

int32_t editorRedo(PluginInstance& instance) {
    return announced(instance, [&] { instance.redo(); });
}

int32_t editorSwitchSlot(PluginInstance& instance) {
    return announced(instance, [&] { instance.switchSlot(); });
}

int32_t editorCopySlot(PluginInstance& instance) {
    return announced(instance, [&] { instance.copySlotToOther(); });
}

int32_t editorRecover(PluginInstance& instance) {
    const int32_t programBefore = instance.currentProgram;
    const int32_t sent = announced(instance, [&] { instance.recoverSessionVault(); });
    if (instance.currentProgram != programBefore) announceProgramChange(instance);
    return sent;
}
