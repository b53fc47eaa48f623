#pragma once
#include <cstdint>

// One-pole coefficient of the per-line damping low-pass (larger is brighter): Prism is the
// brightest mode, Wood the darkest; Damp darkens all of them. Within 0.06..0.88.
float chamberDampingCoefficient(float damp, int32_t shapeMode);

// Feedback gain of the network for a Decay of 0..1: 0.25..0.925.
float chamberFeedbackGain(float decay);

// Feedback delay network of eight lines tuned to a note and stretched by the polygon.
// All memory is inside the record: retuning never allocates.
struct WaveguideChamber {
    static constexpr int kLines = 8;
    static constexpr int kLineLength = 8192;

    double sampleRate;
    float lines[kLines][kLineLength];
    int32_t writePos[kLines];
    float dampState[kLines];
    float dcIn[kLines];
    float dcOut[kLines];
    float length[kLines];

    void prepare(double rate); // stores the rate and resets
    void reset();
    void process(float inL, float inR, float sides, float star, float angle, float tune,
                 float decay, float damp, float stereo, int32_t shapeMode, float& outL,
                 float& outR);
};
