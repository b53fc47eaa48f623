#include "plugin/ProgramBank.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include <algorithm>

namespace {
constexpr size_t kProgramNameLimit = 24;

int32_t clampedProgram(int32_t index) {
    return std::min(std::max(index, 0), kNumPrograms - 1);
}
} // namespace

void ProgramBank::selectProgram(int32_t index) {
    index = clampedProgram(index);
    currentProgram = index;
    programName[0] = '\0';
    userPresetShown_.store(false, std::memory_order_relaxed);
    // The engine resets at the start of the block that takes the new set, so a program
    // change made while a block renders never tears that block.
    params.writeSet(parameterSetFromPreset(kFactoryPresets[index]), true);
    shownChanges.fetch_add(1, std::memory_order_relaxed);
}

void ProgramBank::selectProgramWithSet(int32_t index, const ParameterSet& set,
                                       const float* normalized) {
    currentProgram = clampedProgram(index);
    programName[0] = '\0';
    userPresetShown_.store(false, std::memory_order_relaxed);
    params.writeSet(set, normalized, true);
    shownChanges.fetch_add(1, std::memory_order_relaxed);
}

void ProgramBank::setProgramName(const char* text) {
    copyTruncated(programName, text ? text : "", kProgramNameLimit);
}

void ProgramBank::getProgramName(char* text) const {
    copyTruncated(text, programName[0] ? programName : factoryPresetName(currentProgram),
                  kProgramNameLimit);
}
