#include "SignalEngine.h"

#include "EngineStages.h"
#include "FastMath.h"
#include "SoundConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = kTwoPiF;

float clampf(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// The largest |sample| of both channels, a non-finite sample counting as 0. Four lanes at a
// time: the silence gate scans every block of a silent stretch.
float blockPeakOf(const float* left, const float* right, int32_t n) {
    using namespace fastmath;
    auto finiteMagnitude = [](F4 x) { return abs(x) & (abs(x) < splat(INFINITY)); };
    F4 peakL = splat(0.0f), peakR = splat(0.0f);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        peakL = stdMax(peakL, finiteMagnitude(load(left + i)));
        peakR = stdMax(peakR, finiteMagnitude(load(right + i)));
    }
    alignas(16) float lanes4[4];
    store(lanes4, stdMax(peakL, peakR));
    float peak = std::max(std::max(lanes4[0], lanes4[1]), std::max(lanes4[2], lanes4[3]));
    for (; i < n; ++i) {
        peak = std::max(peak, std::fabs(finiteOrZero(left[i])));
        peak = std::max(peak, std::fabs(finiteOrZero(right[i])));
    }
    return peak;
}

bool allFinite(const float* values, size_t count) {
    bool finite = true;
    for (size_t i = 0; i < count; ++i)
        finite &= std::isfinite(values[i]);
    return finite;
}

template <size_t N> bool allFinite(const float (&values)[N]) {
    return allFinite(values, N);
}

bool biquadFinite(const Biquad& b) {
    return std::isfinite(b.z1L) && std::isfinite(b.z2L) && std::isfinite(b.z1R) &&
           std::isfinite(b.z2R);
}

// The shaper's record is floats through and through: its phase splitters and its edges.
static_assert(sizeof(ShaperState) % sizeof(float) == 0, "ShaperState holds floats only");
bool shaperFinite(const ShaperState& shaper) {
    return allFinite(reinterpret_cast<const float*>(&shaper), sizeof shaper / sizeof(float));
}

bool matcherFinite(const LoudnessMatcher& m) {
    return biquadFinite(m.dryShelf) && biquadFinite(m.dryHighPass) && biquadFinite(m.wetShelf) &&
           biquadFinite(m.wetHighPass) && std::isfinite(m.dryPower) && std::isfinite(m.wetPower) &&
           std::isfinite(m.gain);
}

// A sample this large in a block may have left a non-finite value in a delay line that has
// not come out yet; below it nothing in the chamber can overflow, and its 64k line samples
// need no look.
constexpr float kLineScanLevel = 1e6f;

bool chamberFinite(const WaveguideChamber& c, bool scanLines) {
    return allFinite(c.dampState) && allFinite(c.dcIn) && allFinite(c.dcOut) &&
           allFinite(c.length) &&
           (!scanLines || allFinite(&c.lines[0][0], sizeof c.lines / sizeof(float)));
}

// One-pole coefficient for a time constant, the product taken in double as the rate is.
float timeConstantCoef(double rate, double seconds) {
    float samples = float(rate * seconds);
    return 1.0f - std::exp(-1.0f / samples);
}

// The wet/dry and output-gain targets of a set: bypass glides to the dry signal at unity.
void outputTargets(const ParameterSet& P, float& mixTarget, float& gainTarget) {
    if (P.Bypass) {
        mixTarget = 0.0f;
        gainTarget = 1.0f;
    } else {
        mixTarget = clampf(P.Mix, 0.0f, 1.0f);
        gainTarget = std::pow(10.0f, clampf(P.OutTrim, -kTrimRangeDb, kTrimRangeDb) / 20.0f);
    }
}

float tuneTargetOf(const ParameterSet& P) {
    return clampf(P.TuneMidi, kLowestTuneNote, kHighestTuneNote);
}

} // namespace

SignalEngine::SignalEngine(const ParameterSet& initial) : engineParams(initial) {
    liveSides.store(initial.Sides, std::memory_order_relaxed);
    liveStarTeeth.store(initial.StarTeeth, std::memory_order_relaxed);
    snapSmoothedValues(initial);
    chamber.sampleRate = 48000.0;
    chamber.reset();
    matcher.sampleRate = 48000.0;
    matcher.reset();
}

void SignalEngine::prepare(double rate) {
    sampleRate = std::min(std::max(rate, kLowestSampleRate), kHighestSampleRate);
    chamber.prepare(sampleRate);
    matcher.prepare(sampleRate);
    float f = float(sampleRate);
    subCoef = 1.0f - std::exp(-kSubLockOmega / f);
    toneCoef = 1.0f - std::exp(-kToneOmega / f);
    envAttackCoef = timeConstantCoef(sampleRate, kEnvelopeAttackSeconds);
    envReleaseCoef = timeConstantCoef(sampleRate, kEnvelopeReleaseSeconds);
    smoothCoef = timeConstantCoef(sampleRate, kSmoothingSeconds);
    tuneCoef = timeConstantCoef(sampleRate, kTuneSmoothingSeconds);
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

// A sample near the float range (3e38 is finite, so the input sanitising keeps it) can drive
// a stage's state to infinity or NaN, after which the output clamp would give silence for
// good. Each such stage starts afresh at the end of the block; healthy stages are left
// exactly as they are, so ordinary material renders as before.
void SignalEngine::recoverNonFiniteStages(float blockPeak) {
    if (!shaperFinite(shaper)) shaper = ShaperState{};
    if (!chamberFinite(chamber, blockPeak > kLineScanLevel)) chamber.reset();
    if (!matcherFinite(matcher)) matcher.reset();
    if (!allFinite(subLow1) || !allFinite(subLow2))
        for (int ch = 0; ch < 2; ++ch)
            subLow1[ch] = subLow2[ch] = 0.0f;
    if (!allFinite(toneLow)) toneLow[0] = toneLow[1] = 0.0f;
    if (!std::isfinite(envelope)) envelope = 0.0f;
}

void SignalEngine::snapSmoothedValues(const ParameterSet& P) {
    float mixTarget, gainTarget;
    outputTargets(P, mixTarget, gainTarget);
    sidesSmooth = P.Sides;
    starSmooth = P.StarTeeth;
    driveSmooth = P.Drive;
    chamberSmooth = P.Chamber;
    mixSmooth = mixTarget;
    gainSmooth = gainTarget;
    tuneSmooth = tuneTargetOf(P);
}

void SignalEngine::process(const float* inL, const float* inR, float* outL, float* outR,
                           int32_t n) {
    processWith<FastStages>(inL, inR, outL, outR, n);
}

template <class Stages>
void SignalEngine::processWith(const float* inL, const float* inR, float* outL, float* outR,
                               int32_t n) {
    if (!inL || !inR || !outL || !outR || n < 1) return;
    const ParameterSet P = engineParams;
    const int32_t limit = silenceLimit();

    if (silentSamples >= limit) {
        if (blockPeakOf(inL, inR, n) <= kWakeLevel) {
            std::fill(outL, outL + n, 0.0f);
            std::fill(outR, outR + n, 0.0f);
            return;
        }
        silentSamples = 0;
    }

    float mixTarget, gainTarget;
    outputTargets(P, mixTarget, gainTarget);
    const float tuneTarget = tuneTargetOf(P);
    if (snapSmoothing) {
        snapSmoothedValues(P);
        snapSmoothing = false;
    }

    const float rotation = P.Rotation * kRadiansPerDegree;
    const float spinStep = clampf(P.SpinHz, 0.0f, kFastestSpinHz) * kTwoPi / float(sampleRate);
    const float stereoAngle = P.Stereo * kStereoQuarterTurn;
    const int32_t scopeDecimation = std::max(1, int32_t(sampleRate / kScopePointsPerSecond));
    const bool matchOn = P.Match && !P.Bypass;
    const float k = smoothCoef;

    const StageSettings settings = {shapeModeOf(P.ShapeMode), stereoAngle, P.Decay, P.Damp,
                                    P.Stereo};
    Stages stages(shaper, chamber, matcher);
    StageChunk chunk;
    float dryL[kStageChunk], dryR[kStageChunk], sub[kStageChunk];
    float chamberAmount[kStageChunk], mix[kStageChunk], gain[kStageChunk];
    float sidesMod = 0.0f, starMod = 0.0f, angle = 0.0f;
    float blockPeak = 0.0f; // of the input and of the signal the chamber hands on

    // The samples go in chunks: first the frame's control values of every sample in the
    // chunk, then each stage over the whole chunk, then the output. Each stage still sees its
    // samples in order; the stages share no memory, so this is the same as one sample at a
    // time through all of them.
    for (int32_t start = 0; start < n; start += kStageChunk) {
        const int32_t count = std::min(kStageChunk, n - start);
        chunk.count = count;
        for (int32_t j = 0; j < count; ++j) {
            const int32_t i = start + j;
            const float xL = finiteOrZero(inL[i]);
            const float xR = finiteOrZero(inR[i]);

            const float peak = std::max(std::fabs(xL), std::fabs(xR));
            blockPeak = std::max(blockPeak, peak);
            if (peak > kQuietSample)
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

            const float envAmount = std::min(envelope * kEnvelopeDepth, 1.0f);
            sidesMod = clampf(sidesSmooth + P.EnvMorph * envAmount * kEnvelopeSidesPush,
                              float(kFewestSides), float(kMostSides));
            starMod = clampf(starSmooth + std::fabs(P.EnvMorph) * envAmount * kEnvelopeStarPush,
                             0.0f, 1.0f);
            angle = spinPhase + rotation + P.EnvMorph * envAmount * kEnvelopeAnglePush;

            // The sub band's low-passes run whether SubLock is on or not: switching it on
            // splits the signal as it is now, never with a state left from long ago (a loud
            // burst heard while it was off would come back as a thump).
            subLow1[0] += (xL - subLow1[0]) * subCoef;
            subLow2[0] += (subLow1[0] - subLow2[0]) * subCoef;
            subLow1[1] += (xR - subLow1[1]) * subCoef;
            subLow2[1] += (subLow1[1] - subLow2[1]) * subCoef;
            float highL = xL, highR = xR, subBand = 0.0f;
            if (P.SubLock) {
                highL = xL - subLow2[0];
                highR = xR - subLow2[1];
                subBand = (subLow2[0] + subLow2[1]) * 0.5f;
            }

            dryL[j] = xL;
            dryR[j] = xR;
            sub[j] = subBand;
            chamberAmount[j] = chamberSmooth;
            mix[j] = mixSmooth;
            gain[j] = gainSmooth;
            chunk.shaperOn[j] = driveSmooth > kStageOffLevel;
            chunk.chamberOn[j] = chamberSmooth > kStageOffLevel;
            chunk.highL[j] = chunk.wetL[j] = highL;
            chunk.highR[j] = chunk.wetR[j] = highR;
            chunk.sides[j] = sidesMod;
            chunk.star[j] = starMod;
            chunk.angle[j] = angle;
            chunk.drive[j] = driveSmooth;
            chunk.tune[j] = tuneSmooth;
        }

        stages.shape(chunk, settings);
        stages.resonate(chunk, settings);

        float yL[kStageChunk], yR[kStageChunk];
        for (int32_t j = 0; j < count; ++j) {
            float wetL = chunk.wetL[j], wetR = chunk.wetR[j];
            if (chunk.chamberOn[j]) {
                const float c = chamberAmount[j];
                wetL = c * chunk.chamberL[j] + (1.0f - kChamberDryDuck * c) * wetL;
                wetR = c * chunk.chamberR[j] + (1.0f - kChamberDryDuck * c) * wetR;
            }

            float l = wetL + sub[j], r = wetR + sub[j];
            // The tilt's low-pass follows the signal even while the tilt is flat, for the
            // same reason as the sub band's.
            toneLow[0] += (l - toneLow[0]) * toneCoef;
            toneLow[1] += (r - toneLow[1]) * toneCoef;
            if (std::fabs(P.Tone) > kToneOffLevel) {
                l = (l - toneLow[0]) * (1.0f + kToneHighLift * P.Tone) +
                    (1.0f - kToneLowCut * P.Tone) * toneLow[0];
                r = (r - toneLow[1]) * (1.0f + kToneHighLift * P.Tone) +
                    (1.0f - kToneLowCut * P.Tone) * toneLow[1];
            }
            yL[j] = l;
            yR[j] = r;
            blockPeak = std::max(blockPeak, std::max(std::fabs(l), std::fabs(r)));
            wetPeak = std::max(wetPeak, std::max(std::fabs(l), std::fabs(r)));
        }

        if (matchOn) stages.match(dryL, dryR, yL, yR, count);

        for (int32_t j = 0; j < count; ++j) {
            const int32_t i = start + j;
            const float xL = dryL[j], xR = dryR[j];
            float oL = ((yL[j] - xL) * mix[j] + xL) * gain[j];
            float oR = ((yR[j] - xR) * mix[j] + xR) * gain[j];
            // What the safety clamp catches is counted, so that tests can tell an engine
            // that stays in range by itself from one the clamp holds in.
            const float reachL = std::fabs(oL), reachR = std::fabs(oR);
            caughtByClamp +=
                (reachL <= kOutputLimit ? 0u : 1u) + (reachR <= kOutputLimit ? 0u : 1u);
            oL = std::isfinite(oL) ? clampf(oL, -kOutputLimit, kOutputLimit) : 0.0f;
            oR = std::isfinite(oR) ? clampf(oR, -kOutputLimit, kOutputLimit) : 0.0f;
            outL[i] = oL;
            outR[i] = oR;

            if (++scopeCountdown >= scopeDecimation) {
                scopeCountdown = 0;
                scope[scopeWrite].store(clampf((oL + oR) * 0.5f, -1.0f, 1.0f),
                                        std::memory_order_relaxed);
                scopeWrite = (scopeWrite + 1) & (kScopeSize - 1);
            }
        }
    }

    stages.finish();
    recoverNonFiniteStages(blockPeak);

    liveSides.store(sidesMod, std::memory_order_relaxed);
    liveStarTeeth.store(starMod, std::memory_order_relaxed);
    liveAngle.store(angle, std::memory_order_relaxed);
    liveEnvelope.store(std::min(envelope * kLiveEnvelopeScale, 1.0f), std::memory_order_relaxed);
}

template void SignalEngine::processWith<FastStages>(const float*, const float*, float*, float*,
                                                    int32_t);
template void SignalEngine::processWith<ReferenceStages>(const float*, const float*, float*, float*,
                                                         int32_t);
template void SignalEngine::processWith<BaselineFastStages>(const float*, const float*, float*,
                                                            float*, int32_t);
template void SignalEngine::processWith<WideFastStages>(const float*, const float*, float*, float*,
                                                        int32_t);
