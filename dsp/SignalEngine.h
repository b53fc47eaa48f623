#pragma once
#include "LoudnessMatcher.h"
#include "ParameterMailbox.h"
#include "ParameterSet.h"
#include "PolygonShaper.h"
#include "WaveguideChamber.h"
#include <atomic>
#include <cstdint>

// The per-instance signal engine: one fixed-size record holding every buffer, so that
// processing never allocates. Runs on the host's audio thread; the control side talks to
// it only through setParameters, requestReset and (while the host is not processing)
// prepare.
struct SignalEngine {
    static constexpr int kScopeSize = 64;

    double sampleRate = 48000.0;
    ParameterSet engineParams; // the set the audio thread renders with
    ParameterMailbox incomingParams;

    // Published for the editor; written by the audio thread, read without a lock.
    std::atomic<float> liveSides{5.0f};
    std::atomic<float> liveStarTeeth{0.25f};
    std::atomic<float> liveAngle{0.0f};
    std::atomic<float> liveEnvelope{0.0f};
    std::atomic<float> scope[kScopeSize] = {};

    ShaperState shaper = {};
    WaveguideChamber chamber = {};
    LoudnessMatcher matcher = {};
    float subLow1[2] = {};
    float subLow2[2] = {};
    float toneLow[2] = {};

    float subCoef = 0.0f;
    float toneCoef = 0.0f;
    float envAttackCoef = 0.0f;
    float envReleaseCoef = 0.0f;
    float smoothCoef = 0.0f;
    float tuneCoef = 0.0f;

    float sidesSmooth = 5.0f;
    float starSmooth = 0.25f;
    float driveSmooth = 0.38f;
    float chamberSmooth = 0.42f;
    float mixSmooth = 0.85f;
    float gainSmooth = 1.0f;
    float tuneSmooth = 48.0f;
    float spinPhase = 0.0f;
    float envelope = 0.0f;
    int32_t scopeWrite = 0;
    int32_t scopeCountdown = 0;
    int32_t silentSamples = 0;
    bool snapSmoothing = true;

    // A reset asked for by another thread waits for the start of the next block, so it
    // never lands in the middle of one.
    std::atomic<bool> resetPending{false};

    static_assert(std::atomic<float>::is_always_lock_free, "published values must be lock-free");

    SignalEngine();
    void prepare(double rate); // control thread, while the host is not processing
    void reset();              // audio thread, or while the host is not processing
    void requestReset() { resetPending.store(true, std::memory_order_release); }
    void setParameters(const ParameterSet& set) { incomingParams.publish(set); }
    void process(const float* inL, const float* inR, float* outL, float* outR, int32_t n);

    // The block frame with a chosen implementation of its three stages (EngineStages.h):
    // process runs it with FastStages; ReferenceStages gives the plain scalar stages the
    // fast ones are measured against, BaselineFastStages the fast ones' SSE2 build and
    // WideFastStages their AVX2 build whatever the processor. Instantiated for those four.
    template <class Stages>
    void processWith(const float* inL, const float* inR, float* outL, float* outR, int32_t n);

    int32_t silenceLimit() const { return int32_t(sampleRate * 2.5); }

  private:
    void beginBlock();
    void recoverNonFiniteStages(float blockPeak);
};
