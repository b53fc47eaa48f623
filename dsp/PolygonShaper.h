#pragma once
#include "ShapeMode.h"
#include "SoundConstants.h"
#include <cstdint>

// Allpass coefficients of the phase splitter's two chains, sections in processing order.
constexpr float kChainACoefs[4] = {0.6923878f, 0.93606544f, 0.9882295f, 0.99874884f};
constexpr float kChainBCoefs[4] = {0.40219212f, 0.8561711f, 0.97229093f, 0.9952885f};

// Phase-splitting allpass network: two chains of four second-order allpass sections whose
// outputs serve as the phasor's two axes. With these sections the pair is not a true
// quadrature pair (the phasor's magnitude ripples, strongly at low frequencies); that
// ripple is part of the shaper's voice.
struct PhaseSplitter {
    float chainA[4][4]; // per section: x1, x2, y1, y2
    float chainB[4][4];
    float previousB; // chain B's output of the previous step (its path is one sample longer)
};

struct PhaseSplit {
    float inPhase;
    float quadrature;
};

PhaseSplit stepPhaseSplitter(PhaseSplitter& splitter, float x);

// One shaped value: the magnitude of the phasor limited (or folded) against the polygon.
float polygonShape(PhaseSplitter& splitter, float x, float angle, float sidesMod, float starMod,
                   ShapeMode shapeMode, float driveGain, float outScale);

// Input gain of the shaper for a Drive of 0..1: StarFold drives harder.
inline float shaperDriveGain(float drive, ShapeMode shapeMode) {
    return drive * (shapeMode == ShapeMode::StarFold ? 5.2f : 2.8f) + 1.0f;
}

// Output scale that keeps the shaped level about steady as Drive rises.
inline float shaperOutputScale(float drive) {
    return 1.0f / (drive * 1.4f + 1.0f);
}

// Per-channel memory of the shaper stage.
struct ShaperState {
    PhaseSplitter phaseSplit[2];
    float prevIn[2];
    float dcIn[2];
    float dcOut[2];
};

// The shaper stage for one stereo sample; called only while drive > 0.002.
void shapePolygonStage(ShaperState& state, float highL, float highR, float sidesMod, float starMod,
                       float angle, float stereoAngle, float drive, ShapeMode shapeMode,
                       float& wetL, float& wetR);
