/*
 * Copies the engine's published atomics into a plain struct for the editor to draw from. The loads
 * are relaxed and separate, so each value is whole but neighbouring ones may come from different
 * moments of the audio.
 */
#include "plugin/LiveSnapshot.h"
#include "dsp/SignalEngine.h"

namespace {
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
}

LiveSnapshot takeLiveSnapshot(const SignalEngine& engine, const std::atomic<bool>& signalActive,
                              const ParameterSet& params) {
    // Once the flag is seen false it stays false for the rest of this snapshot.
    bool live = true;
    auto stillLive = [&] {
        live = live && signalActive.load(std::memory_order_relaxed);
        return live;
    };
    LiveSnapshot s;
    s.sides = stillLive() ? engine.liveSides.load(std::memory_order_relaxed) : params.Sides;
    s.star = stillLive() ? engine.liveStarTeeth.load(std::memory_order_relaxed) : params.StarTeeth;
    // Rotation is held in degrees and the angle in radians, so a Rotation of 90 falls back to
    // about 1.571.
    s.angle = stillLive() ? engine.liveAngle.load(std::memory_order_relaxed)
                          : params.Rotation * kDegreesToRadians;
    s.envelope = stillLive() ? engine.liveEnvelope.load(std::memory_order_relaxed) : 0.0f;
    for (int i = 0; i < LiveSnapshot::kScopeSize; ++i)
        s.scope[i] = stillLive() ? engine.scope[i].load(std::memory_order_relaxed) : 0.0f;
    return s;
}
