#pragma once
#include "EngineStages.h"
#include "LoudnessMatcher.h"
#include "ParameterSet.h"
#include "PolygonShaper.h"
#include "SoundConstants.h"
#include "SubBandSplit.h"
#include "ToneTilt.h"
#include "WaveguideChamber.h"
#include <atomic>
#include <cstdint>

// What a block reads from its parameter set and the sample rate, worked out once for each
// new set (the output gain's power among it) rather than in every block: a host that hands
// over one frame at a time pays for it once, not per frame.
struct BlockSettings {
    float mixTarget;  // the wet/dry glide's target
    float gainTarget; // the output gain's, linear
    float tuneTarget; // the chamber's note, limited
    float rotation;   // the polygon's turn, radians
    float spinStep;   // the spin oscillator's step per sample
    int32_t scopeDecimation;
    bool matchOn;
    StageSettings stages;
    TiltGains tilt;
};
BlockSettings blockSettingsFor(const ParameterSet& P, double sampleRate);

// The per-instance signal engine: one fixed-size record holding every buffer, so that
// processing never allocates. Runs on the host's audio thread, which also hands it its
// parameters (setParameters) and resets it; prepare runs while the host is not processing.
struct SignalEngine {
    static constexpr int kScopeSize = 64;

    double sampleRate = 48000.0;
    ParameterSet engineParams; // the set the audio thread renders with

    // Published for the editor; written by the audio thread, read without a lock.
    std::atomic<float> liveSides{0.0f};
    std::atomic<float> liveStarTeeth{0.0f};
    std::atomic<float> liveAngle{0.0f};
    std::atomic<float> liveEnvelope{0.0f};
    std::atomic<float> scope[kScopeSize] = {};

    ShaperState shaper = {};
    WaveguideChamber chamber = {};
    LoudnessMatcher matcher = {};
    // While current, these and not `shaper` and `matcher` hold the splitters' and the
    // matcher's filter memory (EngineStages.h).
    FastStageLanes fastLanes;
    SubBandSplit subBand;
    ToneTilt tilt;

    float envAttackCoef = 0.0f;
    float envReleaseCoef = 0.0f;
    float smoothCoef = 0.0f;
    float tuneCoef = 0.0f;

    // Smoothed values; the first block after a reset snaps them to their targets.
    float sidesSmooth = 0.0f;
    float starSmooth = 0.0f;
    float driveSmooth = 0.0f;
    float chamberSmooth = 0.0f;
    float mixSmooth = 0.0f;
    float gainSmooth = 0.0f;
    float tuneSmooth = 0.0f;
    float spinPhase = 0.0f;
    float envelope = 0.0f;
    int32_t scopeWrite = 0;
    int32_t scopeCountdown = 0;
    int32_t silentSamples = 0;
    bool snapSmoothing = true;
    // The settings of engineParams at sampleRate; worked out anew after either changes.
    BlockSettings settings = {};
    bool settingsStale = true;

    // Audio thread, for tests: output samples the safety clamp caught (beyond the limit or
    // not finite) and the largest processed level before the mix (NaN counts as caught and
    // never raises the peak). Neither changes the sound.
    uint64_t caughtByClamp = 0;
    float wetPeak = 0.0f;

    static_assert(std::atomic<float>::is_always_lock_free, "published values must be lock-free");

    // Starts from `initial`: the parameters, the smoothed values and the published polygon
    // are those of that set until the first block (the neutral set when none is given).
    explicit SignalEngine(const ParameterSet& initial = ParameterSet{});
    void prepare(double rate); // control thread, while the host is not processing
    void reset();              // audio thread, or while the host is not processing
    // The set the next block renders with; audio thread (or while the host is not
    // processing). The only writer of engineParams.
    void setParameters(const ParameterSet& set) {
        engineParams = set;
        settingsStale = true;
    }
    void process(const float* inL, const float* inR, float* outL, float* outR, int32_t n);

    // The block frame with a chosen implementation of its three stages (EngineStages.h):
    // process runs it with FastStages; ReferenceStages gives the plain scalar stages the
    // fast ones are measured against, BaselineFastStages the fast ones' SSE2 build and
    // WideFastStages their AVX2 build whatever the processor. Instantiated for those four.
    template <class Stages>
    void processWith(const float* inL, const float* inR, float* outL, float* outR, int32_t n);

    int32_t silenceLimit() const { return int32_t(sampleRate * kSilenceSeconds); }

  private:
    void snapSmoothedValues(const ParameterSet& P);
    void recoverNonFiniteStages(float blockPeak);
    bool stageMemoryFinite() const;
};
