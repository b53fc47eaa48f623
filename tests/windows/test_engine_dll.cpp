// A few whole-engine cases through the built DLL, the way a host drives it: loud noise
// stays in range by the engine's own doing (read before the output clamp), each program
// is audibly wet, silence stays silent. The DLL's build of the engine links another C
// library and other vector stages than the native one.
#include "TestPlugin.h"
#include "plugin/PluginInstance.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <windows.h>

namespace {

struct Render {
    bool engineVisible = false;
    uint64_t caughtByClamp = 0; // output samples the safety clamp had to catch
    float wetPeak = 0.0f;       // the processed level before the mix and the clamp
    double dryPower = 0.0, differencePower = 0.0;
};

// The instance's engine, reached through the host record: the DLL is built from the same
// sources, so the record's layout is the one this test sees.
const SignalEngine& engineOf(AEffect* e) {
    return static_cast<const PluginInstance*>(e->object)->audio.engine;
}

Render render(int32_t program, float level) {
    AEffect* e = newPluginInstance();
    Render r;
    if (!e) return r;
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    // A wrong idea of the layout would not see the rate just set.
    r.engineVisible = engineOf(e).sampleRate == 44100.0;
    e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::mt19937 rng(program);
    std::uniform_real_distribution<float> noise(-level, level);
    const int32_t n = 441;
    std::vector<float> l(n), rr(n), ol(n), orr(n);
    float* in[2] = {l.data(), rr.data()};
    float* out[2] = {ol.data(), orr.data()};
    for (int block = 0; block < 200; ++block) {
        for (int32_t i = 0; i < n; ++i) {
            l[i] = noise(rng);
            rr[i] = noise(rng);
        }
        e->processReplacing(e, in, out, n);
        if (block < 100) continue;
        for (int32_t i = 0; i < n; ++i) {
            r.dryPower += double(l[i]) * l[i] + double(rr[i]) * rr[i];
            const double dl = ol[i] - l[i], dr = orr[i] - rr[i];
            r.differencePower += dl * dl + dr * dr;
        }
    }
    if (r.engineVisible) {
        r.caughtByClamp = engineOf(e).caughtByClamp;
        r.wetPeak = engineOf(e).wetPeak;
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return r;
}

} // namespace

TEST(EngineThroughDll, ProgramsStayInRangeByThemselvesAndSoundWet) {
    for (int32_t program : {0, 29, 35, 84, 90, 93}) {
        SCOPED_TRACE(program);
        // Full-scale noise: nothing for the clamp to catch.
        const Render fullScale = render(program, 1.0f);
        ASSERT_TRUE(fullScale.engineVisible);
        EXPECT_EQ(fullScale.caughtByClamp, 0u);
        EXPECT_LT(fullScale.wetPeak, 2.0f);
        // Far beyond full scale the dry part alone needs the clamp, but the processed level
        // stays in proportion to the input.
        const Render loud = render(program, 50.0f);
        EXPECT_GT(loud.caughtByClamp, 0u);
        EXPECT_LT(loud.wetPeak, 2.0f * 50.0f);
        const Render wet = render(program, 0.25f);
        EXPECT_GT(10.0 * std::log10(wet.differencePower / wet.dryPower), -30.0);
    }
}

TEST(EngineThroughDll, SilenceStaysSilent) {
    AEffect* e = newPluginInstance();
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effSetProgram, 0, 84, nullptr, 0.0f);
    std::vector<float> zeros(512, 0.0f), ol(512, 1.0f), orr(512, 1.0f);
    float* in[2] = {zeros.data(), zeros.data()};
    float* out[2] = {ol.data(), orr.data()};
    for (int block = 0; block < 5; ++block)
        e->processReplacing(e, in, out, 512);
    for (int32_t i = 0; i < 512; ++i)
        ASSERT_EQ(ol[i] + orr[i], 0.0f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}
