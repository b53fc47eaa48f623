// The built module loaded the way a host loads it, four instances driven at once from
// audio and control threads with hostile input, then checked for what a user would hear
// or lose.
#include "tests/common/AllocationCounter.h"
#include "tests/stress/ScopedAppData.h"
#include "tests/stress/StressChecks.h"
#include "tests/stress/StressHost.h"
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr double kStressSeconds = 15.0;

// The module stays loaded for the whole run, as it would in a host.
PluginFactory pluginFactory() {
    static void* module = dlopen(ORVANE_PLUGIN_SO, RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<PluginFactory>(dlsym(module, "VSTPluginMain")) : nullptr;
}

intptr_t silentHost(AEffect*, int32_t, int32_t, intptr_t, void*, float) {
    return 0;
}

using namespace stresscheck;

class StressedInstances : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        appData = std::make_unique<ScopedAppData>();
        const PluginFactory factory = pluginFactory();
        if (!factory) return;
        StressPlan plan;
        plan.seconds = stressSeconds(kStressSeconds);
        plan.allocations = {startCountingAllocations, stopCountingAllocations};
        outcome = std::make_unique<StressOutcome>(runStressHost(factory, plan));
        printSummary(*outcome);
        noteInexactRenders(*outcome);
    }
    static void TearDownTestSuite() {
        outcome.reset();
        appData.reset();
    }
    void SetUp() override {
        ASSERT_NE(outcome, nullptr) << "cannot load " << ORVANE_PLUGIN_SO;
        ASSERT_EQ(outcome->instances.size(), 4u);
    }

    static std::unique_ptr<ScopedAppData> appData;
    static std::unique_ptr<StressOutcome> outcome;
};

std::unique_ptr<ScopedAppData> StressedInstances::appData;
std::unique_ptr<StressOutcome> StressedInstances::outcome;

} // namespace

// The allocation check below only means something if the counter sees the module's own
// allocations: a chunk save builds a string inside the module.
TEST(AllocationCounter, SeesAllocationsMadeInsideTheModule) {
    ScopedAppData appData;
    const PluginFactory factory = pluginFactory();
    ASSERT_NE(factory, nullptr) << "cannot load " << ORVANE_PLUGIN_SO;
    AEffect* effect = factory(silentHost);
    ASSERT_NE(effect, nullptr);
    void* chunk = nullptr;
    startCountingAllocations();
    effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f);
    EXPECT_GE(stopCountingAllocations(), 1);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(StressedInstances, EveryKindOfHostCallRan) {
    expectEveryInstance(*outcome, everyKindOfCallHappened);
}

TEST_F(StressedInstances, OutputIsAlwaysFiniteAndWithinTwo) {
    expectEveryInstance(*outcome, outputStayedFiniteAndBounded);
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
