// A/B compare slots and the undo/redo history. Editor thread only.
#include "plugin/UndoHistory.h"

void UndoHistory::pushUndoSnapshot() {
    undoStack.push_back(params.current());
    if (int32_t(undoStack.size()) > kUndoLimit) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

void UndoHistory::undo() {
    if (undoStack.empty()) return;
    redoStack.push_back(params.current());
    const ParameterSet previous = undoStack.back();
    undoStack.pop_back();
    params.writeSet(previous, false);
}

void UndoHistory::redo() {
    if (redoStack.empty()) return;
    // Redo hands the current set back to the undo history without trimming it: the two
    // histories together never exceed the limit, because a new snapshot empties redo.
    undoStack.push_back(params.current());
    const ParameterSet next = redoStack.back();
    redoStack.pop_back();
    params.writeSet(next, false);
}

void UndoHistory::switchSlot() {
    const ParameterSet other = otherSlot;
    otherSlot = params.current();
    slotBActive = !slotBActive;
    params.writeSet(other, false);
}

void UndoHistory::copySlotToOther() {
    otherSlot = params.current();
}
