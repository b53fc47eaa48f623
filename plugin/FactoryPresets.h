#pragma once
#include "dsp/ParameterSet.h"
#include <cstdint>

struct FactoryPreset {
    const char* name;
    int32_t category;
    ParameterSet values; // what loading the preset applies; Bypass is always off
    const char* description;
};

// The factory programs: eight categories of twelve, in category order.
constexpr int32_t kNumPrograms = 96;
constexpr int32_t kPresetCategoryCount = 8;
constexpr int32_t kPresetsPerCategory = kNumPrograms / kPresetCategoryCount;

extern const char* const kPresetCategories[kPresetCategoryCount];
extern const FactoryPreset kFactoryPresets[kNumPrograms];

// The preset as a parameter set; loading a preset always switches Bypass off.
inline const ParameterSet& parameterSetFromPreset(const FactoryPreset& preset) {
    return preset.values;
}
// The preset's name for an index, or "" outside the programs.
const char* factoryPresetName(int32_t index);
