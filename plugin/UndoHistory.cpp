// A/B compare slots and the undo/redo history. Editor thread only.
#include "plugin/PluginInstance.h"

void PluginInstance::pushUndoSnapshot() {
    undoStack.push_back(currentParameters());
    if (int32_t(undoStack.size()) > kUndoLimit) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

void PluginInstance::undo() {
    if (undoStack.empty()) return;
    redoStack.push_back(currentParameters());
    const ParameterSet previous = undoStack.back();
    undoStack.pop_back();
    applyParameterSet(previous);
}

void PluginInstance::redo() {
    if (redoStack.empty()) return;
    // Redo hands the current set back to the undo history without trimming it: the two
    // histories together never exceed the limit, because a new snapshot empties redo.
    undoStack.push_back(currentParameters());
    const ParameterSet next = redoStack.back();
    redoStack.pop_back();
    applyParameterSet(next);
}

void PluginInstance::switchSlot() {
    const ParameterSet current = currentParameters();
    const ParameterSet other = otherSlot;
    otherSlot = current;
    slotBActive = !slotBActive;
    applyParameterSet(other);
}

void PluginInstance::copySlotToOther() {
    otherSlot = currentParameters();
}
