// A few whole-engine cases through the built DLL, the way a host drives it: loud noise
// stays bounded, each program is audibly wet, silence stays silent.
#include "TestPlugin.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <windows.h>

namespace {

struct Render {
    bool bounded = true;
    double dryPower = 0.0, differencePower = 0.0;
};

Render render(int32_t program, float level) {
    AEffect* e = newPluginInstance();
    Render r;
    if (!e) {
        r.bounded = false;
        return r;
    }
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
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
        for (int32_t i = 0; i < n; ++i) {
            if (!std::isfinite(ol[i]) || !std::isfinite(orr[i]) || std::fabs(ol[i]) > 2.0f ||
                std::fabs(orr[i]) > 2.0f)
                r.bounded = false;
            if (block < 100) continue;
            r.dryPower += double(l[i]) * l[i] + double(rr[i]) * rr[i];
            const double dl = ol[i] - l[i], dr = orr[i] - rr[i];
            r.differencePower += dl * dl + dr * dr;
        }
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return r;
}

} // namespace

TEST(EngineThroughDll, ProgramsStayBoundedAndSoundWet) {
    for (int32_t program : {0, 29, 35, 84, 90, 93}) {
        EXPECT_TRUE(render(program, 1.0f).bounded) << program;
        EXPECT_TRUE(render(program, 50.0f).bounded) << program;
        const Render wet = render(program, 0.25f);
        EXPECT_GT(10.0 * std::log10(wet.differencePower / wet.dryPower), -30.0) << program;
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
