#pragma once
#include "dsp/ParameterSet.h"
#include "plugin/ParameterStore.h"
#include <cstdint>
#include <vector>

constexpr int32_t kUndoLimit = 40;

// The A/B compare slots and the undo and redo histories of whole parameter sets. Editor
// thread only.
struct UndoHistory {
    explicit UndoHistory(ParameterStore& params) : params(params) {}

    ParameterSet otherSlot; // the slot not playing
    bool slotBActive = false;
    std::vector<ParameterSet> undoStack;
    std::vector<ParameterSet> redoStack;

    void pushUndoSnapshot();
    void undo();
    void redo();
    void switchSlot();
    void copySlotToOther();

  private:
    ParameterStore& params;
};
