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

// Whether values are finite, four lanes at a time over many arrays: x * 0 is 0 for a
// finite x and NaN otherwise, and a NaN stays in the sum.
struct FiniteProbe {
    fastmath::F4 lanes = fastmath::splat(0.0f);
    float single = 0.0f;
    double wide = 0.0;

    void add(const float* values, int32_t count) {
        using namespace fastmath;
        int32_t i = 0;
        for (; i + 4 <= count; i += 4)
            lanes = lanes + load(values + i) * splat(0.0f);
        for (; i < count; ++i)
            single += values[i] * 0.0f;
    }
    template <size_t N> void add(const float (&values)[N]) { add(values, int32_t(N)); }
    template <size_t N, size_t M> void add(const float (&values)[N][M]) {
        add(&values[0][0], int32_t(N * M));
    }
    void add(float value) { single += value * 0.0f; }
    void add(double value) { wide += value * 0.0; }
    bool finite() const {
        alignas(16) float sums[4];
        fastmath::store(sums, lanes);
        return (sums[0] + sums[1]) + (sums[2] + sums[3]) + single == 0.0f && wide == 0.0;
    }
};

// Whether every line of the chamber is at least `length` long (a NaN length is not).
bool linesAtLeast(const WaveguideChamber& c, float length) {
    using namespace fastmath;
    const F4 shortest = stdMin(load(c.length), load(c.length + 4));
    return laneMask(splat(length) <= shortest) == 0xf;
}

} // namespace

BlockSettings blockSettingsFor(const ParameterSet& P, double sampleRate) {
    BlockSettings b;
    outputTargets(P, b.mixTarget, b.gainTarget);
    b.tuneTarget = tuneTargetOf(P);
    b.rotation = P.Rotation * kRadiansPerDegree;
    b.spinStep = clampf(P.SpinHz, 0.0f, kFastestSpinHz) * kTwoPi / float(sampleRate);
    b.scopeDecimation = std::max(1, int32_t(sampleRate / kScopePointsPerSecond));
    b.matchOn = P.Match && !P.Bypass;
    b.stages = {shapeModeOf(P.ShapeMode), P.Stereo * kStereoQuarterTurn, P.Decay, P.Damp, P.Stereo};
    b.tilt = toneTiltGains(P.Tone);
    return b;
}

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
    subBand.prepare(sampleRate);
    tilt.prepare(sampleRate);
    envAttackCoef = timeConstantCoef(sampleRate, kEnvelopeAttackSeconds);
    envReleaseCoef = timeConstantCoef(sampleRate, kEnvelopeReleaseSeconds);
    smoothCoef = timeConstantCoef(sampleRate, kSmoothingSeconds);
    tuneCoef = timeConstantCoef(sampleRate, kTuneSmoothingSeconds);
    settingsStale = true;
    reset();
}

void SignalEngine::reset() {
    shaper = ShaperState{};
    fastLanes.current = false;
    subBand.reset();
    tilt.reset();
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
    // The usual case in one pass over the memory; the stage by stage look below only when
    // something is amiss (or the delay lines need scanning).
    if (blockPeak <= kLineScanLevel && stageMemoryFinite()) return;
    if (fastLanes.current) storeStageLanes(fastLanes, shaper, matcher);
    if (!shaperFinite(shaper)) shaper = ShaperState{};
    if (!chamberFinite(chamber, blockPeak > kLineScanLevel)) chamber.reset();
    if (!matcherFinite(matcher)) matcher.reset();
    if (!subBand.finite()) subBand.reset();
    if (!tilt.finite()) tilt.reset();
    if (!std::isfinite(envelope)) envelope = 0.0f;
}

bool SignalEngine::stageMemoryFinite() const {
    FiniteProbe probe;
    // While the lanes are current the records' splitters hold an older copy, which was
    // finite when it was taken.
    if (fastLanes.current) {
        probe.add(fastLanes.splitX1);
        probe.add(fastLanes.splitX2);
        probe.add(fastLanes.splitY1);
        probe.add(fastLanes.splitY2);
        for (int f = 0; f < 4; ++f)
            for (int ch = 0; ch < 2; ++ch) {
                probe.add(fastLanes.filterZ1[f][ch]);
                probe.add(fastLanes.filterZ2[f][ch]);
            }
        for (const PhaseSplitter& splitter : shaper.phaseSplit)
            probe.add(splitter.previousB);
    } else {
        for (const PhaseSplitter& splitter : shaper.phaseSplit) {
            probe.add(splitter.chainA);
            probe.add(splitter.chainB);
            probe.add(splitter.previousB);
        }
        for (const Biquad* b :
             {&matcher.dryShelf, &matcher.dryHighPass, &matcher.wetShelf, &matcher.wetHighPass})
            for (double z : {b->z1L, b->z2L, b->z1R, b->z2R})
                probe.add(z);
    }
    probe.add(shaper.prevIn);
    probe.add(shaper.dcIn);
    probe.add(shaper.dcOut);
    probe.add(chamber.dampState);
    probe.add(chamber.dcIn);
    probe.add(chamber.dcOut);
    probe.add(chamber.length);
    probe.add(subBand.low1);
    probe.add(subBand.low2);
    probe.add(tilt.low);
    for (float v : {matcher.dryPower, matcher.wetPower, matcher.gain, envelope})
        probe.add(v);
    return probe.finite();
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

    if (settingsStale) {
        settings = blockSettingsFor(P, sampleRate);
        settingsStale = false;
    }
    const float mixTarget = settings.mixTarget, gainTarget = settings.gainTarget;
    const float tuneTarget = settings.tuneTarget;
    if (snapSmoothing) {
        snapSmoothedValues(P);
        snapSmoothing = false;
    }

    const float rotation = settings.rotation;
    const float spinStep = settings.spinStep;
    const int32_t scopeDecimation = settings.scopeDecimation;
    const bool matchOn = settings.matchOn;
    const TiltGains tiltGains = settings.tilt;
    const float k = smoothCoef;

    const StageSettings stageSettings = settings.stages;
    Stages stages(shaper, chamber, matcher, fastLanes);
    StageChunk chunk;
    float dryL[kStageChunk], dryR[kStageChunk], sub[kStageChunk];
    float chamberAmount[kStageChunk], mix[kStageChunk], gain[kStageChunk];
    float sidesMod = 0.0f, starMod = 0.0f, angle = 0.0f;
    float blockPeak = 0.0f; // of the input and of the signal the chamber hands on

    // The samples go in chunks: first the frame's control values of every sample in the
    // chunk, then each stage over the whole chunk, then the output. Each stage still sees its
    // samples in order; the stages share no memory, so this is the same as one sample at a
    // time through all of them.
    for (int32_t start = 0; start < n;) {
        // The stages cost the most per sample in a short chunk, where each waits on the one
        // before: a 16-frame block goes whole while the lines allow (EngineStages.h), and
        // the last two chunks of a block share what is left, so 17 frames go as 9 and 8, not
        // as 16 and a lone frame.
        const int32_t most =
            linesAtLeast(chamber, kLongChunkLines) ? kStageChunk : kShortStageChunk;
        const int32_t left = n - start;
        const int32_t count = left <= most ? left : left < 2 * most ? (left + 1) / 2 : most;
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

            float highL, highR;
            const float band = subBand.process(xL, xR, P.SubLock, highL, highR);

            dryL[j] = xL;
            dryR[j] = xR;
            sub[j] = band;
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

        stages.shapeAndResonate(chunk, stageSettings);

        float yL[kStageChunk], yR[kStageChunk];
        for (int32_t j = 0; j < count; ++j) {
            float wetL = chunk.wetL[j], wetR = chunk.wetR[j];
            if (chunk.chamberOn[j]) {
                const float c = chamberAmount[j];
                wetL = c * chunk.chamberL[j] + (1.0f - kChamberDryDuck * c) * wetL;
                wetR = c * chunk.chamberR[j] + (1.0f - kChamberDryDuck * c) * wetR;
            }

            float l = wetL + sub[j], r = wetR + sub[j];
            tilt.process(l, r, tiltGains);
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
        start += count;
    }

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
