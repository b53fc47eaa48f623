// The VST3 process call never allocates, with parameter points, program changes and notes
// inside its blocks.
#include "tests/common/AllocationCounter.h"
#include "tests/vst3/Vst3TestHost.h"
#include <gtest/gtest.h>

using namespace testhost;

TEST(Vst3Realtime, ProcessNeverAllocates) {
    Plugin p;
    ASSERT_TRUE(p.open());
    // The counter sees the module's own allocations (a saved state is a new string).
    startCountingAllocations();
    const std::string state = p.state();
    EXPECT_GT(stopCountingAllocations(), 0);

    Block block(512);
    long allocations = 0;
    for (int i = 0; i < 300; ++i) {
        block.fill(int64_t(i) * 512);
        block.changes.queues.clear();
        block.events.events.clear();
        block.changes.add(ParamID(i % 17), (i * 37) % 512, double(i % 10) / 10.0);
        block.changes.add(13, (i * 91) % 512, 0.5);
        block.changes.add(13, 511, 0.7);
        if (i % 50 == 0) block.changes.add(1000, 100, double(i % 96) / 95.0);
        if (i % 7 == 0) block.events.noteOn((i * 13) % 512, int16_t(36 + i % 48));
        block.data.numSamples = i % 40 == 0 ? 0 : 512;
        startCountingAllocations();
        block.process(p.processor);
        allocations += stopCountingAllocations();
    }
    EXPECT_EQ(allocations, 0);
}
