#pragma once
// What the polygon well draws from: the engine's published values while audio flows,
// else values derived from the parameters. Taken once per paint on the user-interface
// thread; the audio thread writes the engine's values meanwhile.
#include "dsp/ParameterSet.h"
#include "dsp/SignalEngine.h"
#include <atomic>
#include <cstdint>

struct LiveSnapshot {
    static constexpr int32_t kScopeSize = SignalEngine::kScopeSize;
    float sides = 5.0f;
    float star = 0.25f;
    float angle = 0.0f;    // radians
    float envelope = 0.0f; // 0..1
    float scope[kScopeSize] = {};
};

// Reads `signalActive` before each value; from the first read that finds it false every
// remaining value takes its fallback (the parameters, 0 for the envelope and the scope),
// so a snapshot never mixes live values taken after the signal dropped.
LiveSnapshot takeLiveSnapshot(const SignalEngine& engine, const std::atomic<bool>& signalActive,
                              const ParameterSet& params);
