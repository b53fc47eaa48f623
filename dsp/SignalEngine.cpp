#include "SignalEngine.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831855f;

float clampf(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// One-pole coefficient for a time constant, the product taken in double as the rate is.
float timeConstantCoef(double rate, double seconds) {
    float samples = float(rate * seconds);
    return 1.0f - std::exp(-1.0f / samples);
}

} // namespace

SignalEngine::SignalEngine() {
    chamber.sampleRate = 48000.0;
    chamber.reset();
    matcher.sampleRate = 48000.0;
    matcher.reset();
}

void SignalEngine::prepare(double rate) {
    sampleRate = std::min(std::max(rate, 22050.0), 192000.0);
    chamber.prepare(sampleRate);
    matcher.prepare(sampleRate);
    float f = float(sampleRate);
    subCoef = 1.0f - std::exp(-753.98224f / f);
    toneCoef = 1.0f - std::exp(-8796.46f / f);
    envAttackCoef = timeConstantCoef(sampleRate, 0.008);
    envReleaseCoef = timeConstantCoef(sampleRate, 0.14);
    smoothCoef = timeConstantCoef(sampleRate, 0.006);
    tuneCoef = timeConstantCoef(sampleRate, 0.012);
    resetPending.store(false, std::memory_order_relaxed);
    reset();
}

void SignalEngine::reset() {
    shaper = ShaperState{};
    for (int ch = 0; ch < 2; ++ch)
        subLow1[ch] = subLow2[ch] = toneLow[ch] = 0.0f;
    chamber.reset();
    matcher.reset();
    silentSamples = silenceLimit();
    spinPhase = 0.0f;
    envelope = 0.0f;
    scopeWrite = 0;
    scopeCountdown = 0;
    snapSmoothing = true;
}

void SignalEngine::beginBlock() {
    if (resetPending.exchange(false, std::memory_order_acq_rel)) reset();
    incomingParams.fetch(engineParams);
}

void SignalEngine::process(const float* inL, const float* inR, float* outL, float* outR,
                           int32_t n) {
    if (!inL || !inR || !outL || !outR || n < 1) return;
    beginBlock();
    const ParameterSet P = engineParams;
    const int32_t limit = silenceLimit();

    if (silentSamples >= limit) {
        float blockPeak = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            blockPeak = std::max(blockPeak, std::fabs(finiteOrZero(inL[i])));
            blockPeak = std::max(blockPeak, std::fabs(finiteOrZero(inR[i])));
        }
        if (blockPeak <= 1e-7f) {
            std::fill(outL, outL + n, 0.0f);
            std::fill(outR, outR + n, 0.0f);
            return;
        }
        silentSamples = 0;
    }

    float mixTarget, gainTarget;
    if (P.Bypass) {
        mixTarget = 0.0f;
        gainTarget = 1.0f;
    } else {
        mixTarget = clampf(P.Mix, 0.0f, 1.0f);
        gainTarget = std::pow(10.0f, clampf(P.OutTrim, -12.0f, 12.0f) / 20.0f);
    }
    const float tuneTarget = clampf(P.TuneMidi, 24.0f, 84.0f);
    if (snapSmoothing) {
        sidesSmooth = P.Sides;
        starSmooth = P.StarTeeth;
        driveSmooth = P.Drive;
        chamberSmooth = P.Chamber;
        mixSmooth = mixTarget;
        gainSmooth = gainTarget;
        tuneSmooth = tuneTarget;
        snapSmoothing = false;
    }

    const float rotation = P.Rotation * 0.017453292f;
    const float spinStep = clampf(P.SpinHz, 0.0f, 6.0f) * kTwoPi / float(sampleRate);
    const float stereoAngle = P.Stereo * 1.5707964f;
    const int32_t scopeDecimation = std::max(1, int32_t(sampleRate / 1800.0));
    const bool matchOn = P.Match && !P.Bypass;
    const float k = smoothCoef;

    float sidesMod = 0.0f, starMod = 0.0f, angle = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float xL = finiteOrZero(inL[i]);
        const float xR = finiteOrZero(inR[i]);

        const float peak = std::max(std::fabs(xL), std::fabs(xR));
        if (peak > 1e-6f)
            silentSamples = 0;
        else if (silentSamples < limit)
            ++silentSamples;

        sidesSmooth += (P.Sides - sidesSmooth) * k;
        starSmooth += (P.StarTeeth - starSmooth) * k;
        driveSmooth += (P.Drive - driveSmooth) * k;
        chamberSmooth += (P.Chamber - chamberSmooth) * k;
        mixSmooth += (mixTarget - mixSmooth) * k;
        gainSmooth += (gainTarget - gainSmooth) * k;
        tuneSmooth += (tuneTarget - tuneSmooth) * tuneCoef;

        const float c = peak > envelope ? envAttackCoef : envReleaseCoef;
        envelope += (peak - envelope) * c;

        spinPhase += spinStep;
        if (spinPhase >= kTwoPi) spinPhase -= kTwoPi;

        const float envAmount = std::min(envelope * 2.2f, 1.0f);
        sidesMod = clampf(sidesSmooth + P.EnvMorph * envAmount * 4.5f, 3.0f, 12.0f);
        starMod = clampf(starSmooth + std::fabs(P.EnvMorph) * envAmount * 0.35f, 0.0f, 1.0f);
        angle = spinPhase + rotation + P.EnvMorph * envAmount * 0.85f;

        float highL = xL, highR = xR, sub = 0.0f;
        if (P.SubLock) {
            subLow1[0] += (xL - subLow1[0]) * subCoef;
            subLow2[0] += (subLow1[0] - subLow2[0]) * subCoef;
            subLow1[1] += (xR - subLow1[1]) * subCoef;
            subLow2[1] += (subLow1[1] - subLow2[1]) * subCoef;
            highL = xL - subLow2[0];
            highR = xR - subLow2[1];
            sub = (subLow2[0] + subLow2[1]) * 0.5f;
        }

        float wetL = highL, wetR = highR;
        if (driveSmooth > 0.002f)
            shapePolygonStage(shaper, highL, highR, sidesMod, starMod, angle, stereoAngle,
                              driveSmooth, P.ShapeMode, wetL, wetR);

        if (chamberSmooth > 0.002f) {
            float cL, cR;
            chamber.process(wetL, wetR, sidesMod, starMod, angle, tuneSmooth, P.Decay, P.Damp,
                            P.Stereo, P.ShapeMode, cL, cR);
            wetL = chamberSmooth * cL + (1.0f - 0.48f * chamberSmooth) * wetL;
            wetR = chamberSmooth * cR + (1.0f - 0.48f * chamberSmooth) * wetR;
        }

        float yL = wetL + sub, yR = wetR + sub;

        if (std::fabs(P.Tone) > 0.005f) {
            toneLow[0] += (yL - toneLow[0]) * toneCoef;
            yL = (yL - toneLow[0]) * (1.0f + 0.55f * P.Tone) + (1.0f - 0.3f * P.Tone) * toneLow[0];
            toneLow[1] += (yR - toneLow[1]) * toneCoef;
            yR = (yR - toneLow[1]) * (1.0f + 0.55f * P.Tone) + (1.0f - 0.3f * P.Tone) * toneLow[1];
        }

        if (matchOn) matcher.process(xL, xR, yL, yR);

        float oL = ((yL - xL) * mixSmooth + xL) * gainSmooth;
        float oR = ((yR - xR) * mixSmooth + xR) * gainSmooth;
        oL = std::isfinite(oL) ? clampf(oL, -2.0f, 2.0f) : 0.0f;
        oR = std::isfinite(oR) ? clampf(oR, -2.0f, 2.0f) : 0.0f;
        outL[i] = oL;
        outR[i] = oR;

        if (++scopeCountdown >= scopeDecimation) {
            scopeCountdown = 0;
            scope[scopeWrite].store(clampf((oL + oR) * 0.5f, -1.0f, 1.0f),
                                    std::memory_order_relaxed);
            scopeWrite = (scopeWrite + 1) & (kScopeSize - 1);
        }
    }

    liveSides.store(sidesMod, std::memory_order_relaxed);
    liveStarTeeth.store(starMod, std::memory_order_relaxed);
    liveAngle.store(angle, std::memory_order_relaxed);
    liveEnvelope.store(std::min(envelope * 2.5f, 1.0f), std::memory_order_relaxed);
}
