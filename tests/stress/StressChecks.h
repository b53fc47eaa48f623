#pragma once
// What must hold for every instance after a stress run, shared by the native and the
// Windows battery. Each check answers for one instance, with the reason when it fails.
#include "tests/stress/StressHost.h"
#include <cstdio>
#include <gtest/gtest.h>

namespace stresscheck {

using Check = testing::AssertionResult (*)(const InstanceOutcome&);

// Every kind of host call really ran, so the other checks are not vacuous.
inline testing::AssertionResult everyKindOfCallHappened(const InstanceOutcome& o) {
    struct Count {
        const char* what;
        int64_t value;
        int64_t least;
    };
    const Count counts[] = {
        {"blocks", o.blocks, 50},
        {"in-place blocks", o.inPlaceBlocks, 1},
        {"blocks with separate buffers", o.blocks - o.inPlaceBlocks, 1},
        {"MIDI lists from the audio thread", o.audioMidiLists, 1},
        {"MIDI lists from a control thread", o.midiLists, 1},
        {"parameter calls", o.parameterCalls, 1000},
        {"program changes", o.programChanges, 1},
        {"chunk saves", o.chunkSaves, 1},
        {"chunk loads", o.chunkLoads, 1},
        {"hostile chunks", o.hostileChunks, 1},
        {"changes with the audio parked", o.pausedChanges, 1},
        {"editor timer ticks", o.editorTicks, o.editorThread ? 100 : 0},
    };
    if (!o.created) return testing::AssertionFailure() << "the instance was never created";
    for (const Count& c : counts)
        if (c.value < c.least)
            return testing::AssertionFailure() << "only " << c.value << " " << c.what;
    if (o.missedPauses)
        return testing::AssertionFailure()
               << o.missedPauses << " pauses in which the audio thread never parked";
    return testing::AssertionSuccess();
}

// The clamp holds every output sample within +-2 and writes non-finite ones as 0; that only
// means something if the storm gave it work to do.
inline testing::AssertionResult clampHeldEveryOutputSample(const InstanceOutcome& o) {
    if (!o.engineVisible)
        return testing::AssertionFailure() << "the engine is not visible through the host record";
    if (o.caughtByClamp == 0)
        return testing::AssertionFailure() << "the clamp never had anything to catch";
    if (o.badSamples == 0) return testing::AssertionSuccess();
    const BadSample& b = o.firstBadSample;
    return testing::AssertionFailure()
           << o.badSamples << " output samples non-finite or beyond +-2; first " << b.value
           << " at channel " << b.channel << " frame " << b.index << " of block " << b.block << " ("
           << b.frames << " frames, " << (b.inPlace ? "in place" : "separate") << ")";
}

// What the clamp cannot make true: with calm input, once louder input has drained, nothing
// non-finite reaches the clamp and the processed level stays in proportion.
inline testing::AssertionResult engineStayedInRangeBeforeTheClamp(const InstanceOutcome& o) {
    if (!o.engineVisible)
        return testing::AssertionFailure() << "the engine is not visible through the host record";
    if (o.calmBlocks < 25)
        return testing::AssertionFailure() << "only " << o.calmBlocks << " calm blocks judged";
    if (o.calmNonFiniteSamples > 0)
        return testing::AssertionFailure()
               << o.calmNonFiniteSamples << " samples reached the clamp not finite in calm blocks";
    if (!(o.calmWetPeak <= kCalmWetLimit))
        return testing::AssertionFailure()
               << "calm input was processed up to " << o.calmWetPeak << " (limit " << kCalmWetLimit
               << "), first in block " << o.firstLoudCalmBlock;
    return testing::AssertionSuccess();
}

inline testing::AssertionResult blocksWroteOnlyTheirOutputs(const InstanceOutcome& o) {
    if (o.overrunBlocks == 0 && o.inputWriteBlocks == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << o.overrunBlocks << " blocks wrote outside their frames, "
                                       << o.inputWriteBlocks << " wrote into separate inputs";
}

inline testing::AssertionResult audioThreadNeverAllocated(const InstanceOutcome& o) {
    if (o.allocations == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << o.allocations << " allocations in " << o.allocatingBlocks
                                       << " blocks, the first in block " << o.firstAllocatingBlock;
}

inline testing::AssertionResult ownChunksAreWellFormedAndAccepted(const InstanceOutcome& o) {
    if (o.malformedChunks == 0 && o.refusedOwnChunks == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << o.malformedChunks << " malformed chunks saved, "
                                       << o.refusedOwnChunks << " own chunks refused on load";
}

// Saved while only the audio ran, the chunk stays the same and a fresh instance gives
// back exactly the text it was loaded with.
inline testing::AssertionResult quietChunkRestoresExactly(const InstanceOutcome& o) {
    if (o.quietChunk.empty()) return testing::AssertionFailure() << "no chunk at the quiet point";
    if (o.quietChunkLater != o.quietChunk)
        return testing::AssertionFailure()
               << "the state moved with only audio running: \"" << o.quietChunk << "\" became \""
               << o.quietChunkLater << "\"";
    if (!o.freshAccepted) return testing::AssertionFailure() << "a fresh instance refused it";
    if (o.restoredChunk != o.quietChunk)
        return testing::AssertionFailure()
               << "saved \"" << o.quietChunk << "\", restored \"" << o.restoredChunk << "\"";
    return testing::AssertionSuccess();
}

constexpr float kRenderTolerance = 1e-6f;

// Once both are loaded with the same chunk, the stressed instance plays what a fresh one
// plays: nothing of the storm survives a chunk load.
inline testing::AssertionResult soundsLikeAFreshInstance(const InstanceOutcome& o) {
    if (!o.stressedAccepted)
        return testing::AssertionFailure() << "the stressed instance refused its own chunk";
    if (o.renderFrames == 0) return testing::AssertionFailure() << "nothing was rendered";
    if (!(o.renderDifference <= kRenderTolerance))
        return testing::AssertionFailure()
               << "renders differ by up to " << o.renderDifference << " from frame "
               << o.firstRenderDifference << " of " << o.renderFrames << " (rate " << o.hostRate
               << ", chunk \"" << o.quietChunk << "\")";
    if (!(o.renderEnergy > 1e-4))
        return testing::AssertionFailure()
               << "the render is silent (mean square " << o.renderEnergy << ")";
    return testing::AssertionSuccess();
}

inline void expectEveryInstance(const StressOutcome& outcome, Check check) {
    for (size_t i = 0; i < outcome.instances.size(); ++i) {
        const InstanceOutcome& o = outcome.instances[i];
        EXPECT_TRUE(check(o)) << "instance " << i << ": " << describeOutcome(o);
    }
}

inline void printSummary(const StressOutcome& outcome) {
    for (size_t i = 0; i < outcome.instances.size(); ++i)
        std::printf("instance %zu: %s\n", i, describeOutcome(outcome.instances[i]).c_str());
}

// Within the tolerance but not bit for bit is worth a line in the log.
inline void noteInexactRenders(const StressOutcome& outcome) {
    for (size_t i = 0; i < outcome.instances.size(); ++i) {
        const InstanceOutcome& o = outcome.instances[i];
        if (o.firstRenderDifference >= 0 && o.renderDifference <= kRenderTolerance)
            std::printf("note: instance %zu matches the fresh render within %g, not bit for bit "
                        "(from frame %lld)\n",
                        i, double(o.renderDifference), (long long)o.firstRenderDifference);
    }
}

} // namespace stresscheck
