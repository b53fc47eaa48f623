// A fault inside a VST3 call is caught by the shield, as in the VST 2.4 entry points: the
// call returns, the crash log names it, and only that instance passes its input through.
#include "tests/vst3/Vst3TestHost.h"
#include "tests/windows/ShieldLog.h"
#include <gtest/gtest.h>
#include <windows.h>

using namespace testhost;

TEST(Vst3Shield, FaultInProcessLatchesPassThrough) {
    static void* unmapped = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(unmapped, nullptr);
    Plugin faulty, healthy;
    ASSERT_TRUE(faulty.open());
    ASSERT_TRUE(healthy.open());

    Block bad(512);
    bad.fill(0);
    bad.outBus.channelBuffers32 = static_cast<float**>(unmapped);
    EXPECT_EQ(bad.process(faulty.processor), kResultOk);
    EXPECT_EQ(countOf(readShieldLog(), "Vst3Process"), 1u);

    for (int i = 0; i < 3; ++i) {
        Block b(512);
        b.fill(512 * (i + 1));
        ASSERT_EQ(b.process(faulty.processor), kResultOk);
        EXPECT_EQ(b.out[0], b.in[0]);
        EXPECT_EQ(b.out[1], b.in[1]);
        Block h(512);
        h.fill(512 * (i + 1));
        ASSERT_EQ(h.process(healthy.processor), kResultOk);
        EXPECT_NE(h.out[0], h.in[0]);
    }
}
