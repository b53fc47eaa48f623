#pragma once
#include "dsp/ParameterSet.h"
#include "plugin/ParameterStore.h"
#include "plugin/ProgramBank.h"
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kUndoLimit = 40;

// One step of the history: the values and the program they were heard as.
struct UndoEntry {
    ParameterSet values;
    int32_t program = 0;
    std::string userPresetName; // the user preset the values were loaded from, if any
    bool operator==(const UndoEntry& other) const {
        return values == other.values && program == other.program &&
               userPresetName == other.userPresetName;
    }
};

// The A/B compare slots and the undo and redo histories. Editor thread only.
//
// Every step changes something: a snapshot equal to the newest one is not taken again, and
// undo and redo pass over steps equal to what plays (a press that changed nothing), so
// Ctrl+Z after any single edit brings back exactly what was there before it.
struct UndoHistory {
    UndoHistory(ParameterStore& params, ProgramBank& programs)
        : params(params), programs(programs) {}

    ParameterSet otherSlot; // the slot not playing
    bool slotBActive = false;
    std::vector<UndoEntry> undoStack;
    std::vector<UndoEntry> redoStack;

    void pushUndoSnapshot();
    void undo();
    void redo();
    void switchSlot();
    void copySlotToOther();

  private:
    UndoEntry now() const;
    void restore(const UndoEntry& entry);
    ParameterStore& params;
    ProgramBank& programs;
};
