#pragma once
#include "dsp/ShapeMode.h"
#include <cstdint>

// The plain values of the 18 parameters. A plain value: copied whole into the engine,
// into undo entries and into the A/B slot; it never holds pointers. A default-constructed
// set is the neutral one (all zero); the shell's parameter table gives the default set, the
// ranges and what each field means to the host.
struct ParameterSet {
    int32_t ShapeMode = 0; // a ShapeMode, stored whole for the state text (shapeModeOf)
    float Sides = 0.0f;
    float StarTeeth = 0.0f;
    float Rotation = 0.0f;
    float SpinHz = 0.0f;
    float Drive = 0.0f;
    float Chamber = 0.0f;
    float TuneMidi = 0.0f;
    float Decay = 0.0f;
    float Damp = 0.0f;
    float EnvMorph = 0.0f;
    float Stereo = 0.0f;
    float Tone = 0.0f;
    float Mix = 0.0f;
    float OutTrim = 0.0f;
    bool SubLock = false;
    bool Match = false;
    bool Bypass = false;

    bool operator==(const ParameterSet&) const = default;
};
