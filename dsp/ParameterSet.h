#pragma once
#include <cstdint>

// The plain values of the 18 parameters. A plain value: copied whole into the engine,
// into undo entries and into the A/B slot; it never holds pointers.
struct ParameterSet {
    int32_t ShapeMode = 0; // 0 Smooth, 1 StarFold, 2 Prism, 3 Wood
    float Sides = 5.0f;
    float StarTeeth = 0.25f;
    float Rotation = 0.0f;
    float SpinHz = 0.15f;
    float Drive = 0.38f;
    float Chamber = 0.42f;
    float TuneMidi = 48.0f;
    float Decay = 0.55f;
    float Damp = 0.35f;
    float EnvMorph = 0.2f;
    float Stereo = 0.4f;
    float Tone = 0.0f;
    float Mix = 0.85f;
    float OutTrim = 0.0f;
    bool SubLock = true;
    bool Match = true;
    bool Bypass = false;
};

inline bool operator==(const ParameterSet& a, const ParameterSet& b) {
    return a.ShapeMode == b.ShapeMode && a.Sides == b.Sides && a.StarTeeth == b.StarTeeth &&
           a.Rotation == b.Rotation && a.SpinHz == b.SpinHz && a.Drive == b.Drive &&
           a.Chamber == b.Chamber && a.TuneMidi == b.TuneMidi && a.Decay == b.Decay &&
           a.Damp == b.Damp && a.EnvMorph == b.EnvMorph && a.Stereo == b.Stereo &&
           a.Tone == b.Tone && a.Mix == b.Mix && a.OutTrim == b.OutTrim && a.SubLock == b.SubLock &&
           a.Match == b.Match && a.Bypass == b.Bypass;
}
inline bool operator!=(const ParameterSet& a, const ParameterSet& b) {
    return !(a == b);
}
