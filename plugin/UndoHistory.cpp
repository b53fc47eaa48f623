// A/B compare slots and the undo/redo history. Editor thread only.
#include "plugin/PluginInstance.h"

void PluginInstance::pushUndoSnapshot() {
    auto& undoStack = control.undoStack;
    undoStack.push_back(currentParameters());
    if (int32_t(undoStack.size()) > kUndoLimit) undoStack.erase(undoStack.begin());
    control.redoStack.clear();
}

void PluginInstance::undo() {
    auto& undoStack = control.undoStack;
    if (undoStack.empty()) return;
    control.redoStack.push_back(currentParameters());
    const ParameterSet previous = undoStack.back();
    undoStack.pop_back();
    applyParameterSet(previous);
}

void PluginInstance::redo() {
    auto& redoStack = control.redoStack;
    if (redoStack.empty()) return;
    // Redo hands the current set back to the undo history without trimming it: the two
    // histories together never exceed the limit, because a new snapshot empties redo.
    control.undoStack.push_back(currentParameters());
    const ParameterSet next = redoStack.back();
    redoStack.pop_back();
    applyParameterSet(next);
}

void PluginInstance::switchSlot() {
    const ParameterSet current = currentParameters();
    const ParameterSet other = control.otherSlot;
    control.otherSlot = current;
    control.slotBActive = !control.slotBActive;
    applyParameterSet(other);
}

void PluginInstance::copySlotToOther() {
    control.otherSlot = currentParameters();
}
