#pragma once
#include "ShapeMode.h"
#include <cstdint>

// One-pole coefficient of the per-line damping low-pass (larger is brighter): Prism is the
// brightest mode, Wood the darkest; Damp darkens all of them. Within 0.06..0.88.
float chamberDampingCoefficient(float damp, ShapeMode shapeMode);

// Feedback gain of the network for a Decay of 0..1: 0.25..0.925.
float chamberFeedbackGain(float decay);

// Period of the tuned note in samples: TuneMidi limited to 24..84, at most 30 Hz low.
float chamberPeriod(double sampleRate, float tune);

// How many samples the chamber rings on after its input stops, until it is 60 dB down:
// the passes the feedback gain needs, through the longest line the note can stretch to.
int32_t chamberRingSamples(double sampleRate, float tune, float decay);

// Feedback delay network of eight lines tuned to a note and stretched by the polygon.
// All memory is inside the record: retuning never allocates.
struct WaveguideChamber {
    static constexpr int kLines = 8;
    static constexpr int kLineLength = 8192;
    static constexpr int32_t kIndexMask = kLineLength - 1;
    static constexpr float kMinLength = 16.0f;
    static constexpr float kMaxLength = 8184.0f; // leaves room for the interpolation neighbour
    static constexpr float kResetLength = 240.0f;
    static constexpr float kLengthGlide = 0.0022f;
    static constexpr float kEdgeSpacing = 0.7853982f; // the eight edges point 45 degrees apart
    static constexpr float kStereoEdgeTurn = 0.42f;   // odd edges turn by Stereo times this
    static constexpr float kHadamardScale = 0.35355338f;
    static constexpr float kClipDrive = 0.72f;
    static constexpr float kClipCeiling = 1.3888888f; // 1 / kClipDrive: unity gain for small values
    static constexpr float kPickupGain = 0.42f;
    static constexpr float kLineDcPole = 0.995f;
    // The note, its fourth, fifth and octave, then the same slightly detuned.
    static constexpr float kRatios[kLines] = {1.0f,   0.75f,  0.6667f, 0.5f,
                                              1.003f, 0.752f, 0.669f,  0.502f};
    // A polygon radius r stretches a line by r * kRadiusStretch + kBaseStretch (0.76..1.2).
    static constexpr float kRadiusStretch = 0.55f;
    static constexpr float kBaseStretch = 0.65f;
    // Input gain per line; lines 0/5 take the left input, 1/4 the right, 2/7 the sum and
    // 3/6 the difference.
    static constexpr float kInjectionGains[kLines] = {0.42f, 0.42f, 0.28f, 0.28f,
                                                      0.38f, 0.38f, 0.25f, 0.25f};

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
                 float decay, float damp, float stereo, ShapeMode shapeMode, float& outL,
                 float& outR);
};
