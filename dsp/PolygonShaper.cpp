#include "PolygonShaper.h"

#include "PolygonContour.h"

#include <algorithm>
#include <cmath>

namespace {
enum SectionState { kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3 };

float runAllpassChain(float (&sections)[4][4], const float (&coefs)[4], float x) {
    float in = x;
    for (int s = 0; s < 4; ++s) {
        float* st = sections[s];
        const float y = coefs[s] * (in - st[kY2]) + st[kX2];
        st[kX2] = st[kX1];
        st[kX1] = in;
        st[kY2] = st[kY1];
        st[kY1] = y;
        in = y;
    }
    return in;
}
} // namespace

PhaseSplit stepPhaseSplitter(PhaseSplitter& splitter, float x) {
    const float inPhase = runAllpassChain(splitter.chainA, kChainACoefs, x);
    const float newB = runAllpassChain(splitter.chainB, kChainBCoefs, x);
    // Chain B's path is one sample longer than chain A's.
    const float quadrature = splitter.previousB;
    splitter.previousB = newB;
    return {inPhase, quadrature};
}

float polygonShape(PhaseSplitter& splitter, float x, float angle, float sidesMod, float starMod,
                   ShapeMode shapeMode, float driveGain, float outScale) {
    const float u = x * driveGain;
    const PhaseSplit p = stepPhaseSplitter(splitter, u);
    const float re = p.inPhase;
    const float im = p.quadrature;
    // The tiny offset keeps the magnitude positive, so silence divides cleanly to silence.
    const float mag = std::sqrt(re * re + im * im + 1e-10f);
    const float phase = std::atan2(im, re);

    const float radius = morphedPolygonRadius(phase + angle, sidesMod, starMod);
    const float q = mag / std::max(radius, kShaperRadiusFloor);
    const float v = (shapeMode == ShapeMode::StarFold)
                        ? std::sin(std::min(q, kFoldLimit) * kFoldGain)
                        : std::tanh(q);

    // The limited magnitude goes back onto the in-phase axis.
    return radius * v * (re / mag) * outScale;
}

void shapePolygonStage(ShaperState& state, float highL, float highR, float sidesMod, float starMod,
                       float angle, float stereoAngle, float drive, ShapeMode shapeMode,
                       float& wetL, float& wetR) {
    const float driveGain = shaperDriveGain(drive, shapeMode);
    const float outScale = shaperOutputScale(drive);

    const float high[2] = {highL, highR};
    float wet[2];
    for (int ch = 0; ch < 2; ++ch) {
        const float h = high[ch];
        const float mid = (h + state.prevIn[ch]) * 0.5f;
        state.prevIn[ch] = h;

        // Stereo turns the right channel's polygon against the left's.
        const float chAngle = (ch == 0) ? angle : angle + stereoAngle;

        // Two steps per sample, the half-sample midpoint first: the splitter and the shaping
        // run at twice the sample rate.
        PhaseSplitter& splitter = state.phaseSplit[ch];
        const float s1 =
            polygonShape(splitter, mid, chAngle, sidesMod, starMod, shapeMode, driveGain, outScale);
        const float s2 =
            polygonShape(splitter, h, chAngle, sidesMod, starMod, shapeMode, driveGain, outScale);
        const float y = (s1 + s2) * 0.5f;

        const float d = y - state.dcIn[ch] + kShaperDcPole * state.dcOut[ch];
        state.dcIn[ch] = y;
        state.dcOut[ch] = d;

        wet[ch] = (1.0f - drive) * h + drive * d;
    }
    wetL = wet[0];
    wetR = wet[1];
}
