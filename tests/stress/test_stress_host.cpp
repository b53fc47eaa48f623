// The built module loaded the way a host loads it, four instances driven at once from
// audio and control threads with hostile input, then checked for what a user would hear
// or lose. One source for both builds: the native module and the DLL under Wine, each
// reached through its platform's loader (StressModule.h).
#include "tests/stress/StressChecks.h"
#include "tests/stress/StressHost.h"
#include "tests/stress/StressModule.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

intptr_t silentHost(AEffect*, int32_t, int32_t, intptr_t, void*, float) {
    return 0;
}

using namespace stresscheck;

class StressedInstances : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const StressModule& module = stressModule();
        if (!module.factory) return;
        StressPlan plan;
        plan.seconds = stressSeconds(module.defaultSeconds);
        plan.allocations = module.allocations;
        plan.editorTick = module.editorTick;
        outcome = std::make_unique<StressOutcome>(runStressHost(module.factory, plan));
        printSummary(*outcome);
        noteInexactRenders(*outcome);
    }
    static void TearDownTestSuite() { outcome.reset(); }
    void SetUp() override {
        ASSERT_NE(outcome, nullptr) << "cannot load " << stressModule().path;
        ASSERT_EQ(outcome->instances.size(), 4u);
    }

    static std::unique_ptr<StressOutcome> outcome;
};

std::unique_ptr<StressOutcome> StressedInstances::outcome;

} // namespace

// The allocation check below only means something if the counter sees the module's own
// allocations: a chunk save builds a string inside the module.
TEST(AllocationCounter, SeesAllocationsMadeInsideTheModule) {
    const StressModule& module = stressModule();
    ASSERT_NE(module.factory, nullptr) << "cannot load " << module.path;
    ASSERT_TRUE(module.allocations.start && module.allocations.stop)
        << "this loader cannot watch the module's heap";
    AEffect* effect = module.factory(silentHost);
    ASSERT_NE(effect, nullptr);
    void* chunk = nullptr;
    module.allocations.start();
    effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f);
    EXPECT_GE(module.allocations.stop(), 1);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(StressedInstances, EveryKindOfHostCallRan) {
    expectEveryInstance(*outcome, everyKindOfCallHappened);
}

TEST_F(StressedInstances, TheEngineStaysInRangeBeforeTheOutputClamp) {
    expectEveryInstance(*outcome, engineStayedInRangeBeforeTheClamp);
}

TEST_F(StressedInstances, TheOutputClampHoldsEverySampleItCatches) {
    expectEveryInstance(*outcome, clampHeldEveryOutputSample);
}

TEST_F(StressedInstances, BlocksWriteOnlyTheirOwnOutputFrames) {
    expectEveryInstance(*outcome, blocksWroteOnlyTheirOutputs);
}

TEST_F(StressedInstances, AudioThreadsNeverAllocate) {
    ASSERT_TRUE(outcome->allocationsCounted);
    expectEveryInstance(*outcome, audioThreadNeverAllocated);
}

TEST_F(StressedInstances, ChunksTheInstanceSavesAreWellFormedAndLoadBack) {
    expectEveryInstance(*outcome, ownChunksAreWellFormedAndAccepted);
}

TEST_F(StressedInstances, ChunkSavedAtAQuietPointRestoresExactly) {
    expectEveryInstance(*outcome, quietChunkRestoresExactly);
}

TEST_F(StressedInstances, AfterAChunkLoadTheyPlayLikeFreshInstances) {
    expectEveryInstance(*outcome, soundsLikeAFreshInstance);
}
