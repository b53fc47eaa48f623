#pragma once
#include "dsp/ParameterSet.h"
#include "plugin/ParameterStore.h"
#include <atomic>
#include <cstdint>
#include <string>

// The factory program the instance plays and the name the host gave it. Program selection
// writes; every thread reads `currentProgram`; the name belongs to the dispatcher.
struct ProgramBank {
    ProgramBank(ParameterStore& params, std::atomic<uint32_t>& shownChanges)
        : params(params), shownChanges(shownChanges) {}

    std::atomic<int32_t> currentProgram{0};
    char programName[24] = {};
    // The user preset the editor loaded last, shown in its top bar instead of the factory
    // program's name; the host's dialogue never sees it. Only the editor thread writes
    // and reads the name; a program selection or host state on any thread forgets it by
    // clearing the flag alone, so no thread ever writes the text under a reader.
    void showUserPreset(const std::string& name) {
        userPresetName_ = name;
        userPresetShown_.store(!name.empty(), std::memory_order_relaxed);
    }
    const std::string& shownUserPreset() const {
        static const std::string none;
        return userPresetShown_.load(std::memory_order_relaxed) ? userPresetName_ : none;
    }

    // Loads a factory program (clamped to 0..95); the engine resets in the block that first
    // plays it.
    void selectProgram(int32_t index);
    // The same program number with a set of its own (a state text's values over the
    // program's), handed over whole.
    void selectProgramWithSet(int32_t index, const ParameterSet& set, const float* normalized);
    void setProgramName(const char* text);
    // The editor must show the program anew (a restored history step).
    void noteShownChange() { shownChanges.fetch_add(1, std::memory_order_relaxed); }
    void getProgramName(char* text) const;

  private:
    std::string userPresetName_;
    std::atomic<bool> userPresetShown_{false};
    ParameterStore& params;
    std::atomic<uint32_t>& shownChanges; // counts what the editor must show anew
};
