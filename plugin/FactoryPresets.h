#pragma once
#include "dsp/ParameterSet.h"
#include <cstdint>

struct FactoryPreset {
    const char* name;
    int32_t category;
    int32_t ShapeMode;
    float Sides, StarTeeth, Rotation, SpinHz, Drive, Chamber, TuneMidi, Decay, Damp, EnvMorph,
        Stereo, Tone, Mix, OutTrim;
    bool SubLock;
    bool Match;
    const char* description;
};

extern const char* const kPresetCategories[8];
extern const FactoryPreset kFactoryPresets[96];

// The preset as a parameter set; loading a preset always switches Bypass off.
ParameterSet parameterSetFromPreset(const FactoryPreset& preset);
// The preset's name for an index, or "" outside 0..95.
const char* factoryPresetName(int32_t index);
