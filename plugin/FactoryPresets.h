#pragma once
#include "dsp/ParameterSet.h"
#include <cstdint>

constexpr int32_t kNumPrograms = 96;
constexpr int32_t kNumPresetCategories = 8;

struct FactoryPreset {
    const char* name;
    int32_t category;
    ParameterSet values; // what loading the preset applies; Bypass is always off
    const char* description;
};

extern const char* const kPresetCategories[kNumPresetCategories];
extern const FactoryPreset kFactoryPresets[kNumPrograms];

// The preset as a parameter set; loading a preset always switches Bypass off.
inline const ParameterSet& parameterSetFromPreset(const FactoryPreset& preset) {
    return preset.values;
}
// The preset's name for an index, or "" outside 0..95.
const char* factoryPresetName(int32_t index);
