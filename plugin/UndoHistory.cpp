// A/B compare slots and the undo/redo history. Editor thread only.
#include "plugin/UndoHistory.h"

namespace {

// Drops the newest steps that would change nothing; true when one that does is left.
bool dropSteps(std::vector<UndoEntry>& stack, const UndoEntry& current) {
    while (!stack.empty() && stack.back() == current)
        stack.pop_back();
    return !stack.empty();
}

} // namespace

UndoEntry UndoHistory::now() const {
    return {params.current(), programs.currentProgram.load(), programs.shownUserPreset()};
}

void UndoHistory::restore(const UndoEntry& entry) {
    programs.currentProgram = entry.program;
    programs.showUserPreset(entry.userPresetName);
    params.writeSet(entry.values, false);
    programs.noteShownChange();
}

void UndoHistory::pushUndoSnapshot() {
    const UndoEntry current = now();
    if (!undoStack.empty() && undoStack.back() == current) return;
    undoStack.push_back(current);
    if (int32_t(undoStack.size()) > kUndoLimit) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

void UndoHistory::undo() {
    const UndoEntry current = now();
    if (!dropSteps(undoStack, current)) return;
    redoStack.push_back(current);
    const UndoEntry previous = undoStack.back();
    undoStack.pop_back();
    restore(previous);
}

void UndoHistory::redo() {
    const UndoEntry current = now();
    if (!dropSteps(redoStack, current)) return;
    // Redo hands the current set back to the undo history without trimming it: the two
    // histories together never exceed the limit, because a new snapshot empties redo.
    undoStack.push_back(current);
    const UndoEntry next = redoStack.back();
    redoStack.pop_back();
    restore(next);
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
