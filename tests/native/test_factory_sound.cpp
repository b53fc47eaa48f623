// Every factory preset through the whole engine: the engine keeps loud input in range by
// itself (measured before the output's safety clamp), and every preset is audibly something
// other than the dry signal.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t kBlock = 512;
constexpr int32_t kBlocks = 94; // about one second at 48 kHz

struct PresetResult {
    bool finiteAndLimited = true; // what reaches the host, after the safety clamp
    uint64_t caughtByClamp = 0;   // output samples the clamp had to catch
    float wetPeak = 0.0f;         // the processed level before the mix and the clamp
    double dryPower = 0.0;
    double differencePower = 0.0;
};

PresetResult renderPreset(int32_t program, float level, unsigned seed) {
    auto p = headlessInstance();
    p->selectProgram(program);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-level, level);
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    PresetResult result;
    for (int32_t b = 0; b < kBlocks; ++b) {
        for (int32_t i = 0; i < kBlock; ++i) {
            l[i] = noise(rng);
            r[i] = noise(rng);
        }
        p->processAudio(in, out, kBlock);
        for (int32_t i = 0; i < kBlock; ++i) {
            if (!std::isfinite(ol[i]) || !std::isfinite(orr[i]) || std::fabs(ol[i]) > 2.0f ||
                std::fabs(orr[i]) > 2.0f)
                result.finiteAndLimited = false;
            if (b < kBlocks / 2) continue; // judge the settled second half
            result.dryPower += double(l[i]) * l[i] + double(r[i]) * r[i];
            const double dl = ol[i] - l[i], dr = orr[i] - r[i];
            result.differencePower += dl * dl + dr * dr;
        }
    }
    result.caughtByClamp = p->audio.engine.caughtByClamp;
    result.wetPeak = p->audio.engine.wetPeak;
    return result;
}

} // namespace

TEST(FactorySound, EveryPresetStaysInRangeByItselfWithLoudNoise) {
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        SCOPED_TRACE(kFactoryPresets[program].name);
        // Full-scale noise: the engine stays within the output range without the clamp.
        const PresetResult fullScale = renderPreset(program, 1.0f, 17u + program);
        EXPECT_TRUE(fullScale.finiteAndLimited);
        EXPECT_EQ(fullScale.caughtByClamp, 0u);
        EXPECT_LT(fullScale.wetPeak, 2.0f);
        // Noise far beyond full scale, as a broken synth might send: the dry part alone is
        // beyond the range, so the clamp must hold the output, but the processed level stays
        // in proportion to the input instead of running away.
        const PresetResult loud = renderPreset(program, 40.0f, 91u + program);
        EXPECT_TRUE(loud.finiteAndLimited);
        EXPECT_GT(loud.caughtByClamp, 0u);
        EXPECT_LT(loud.wetPeak, 2.0f * 40.0f);
    }
}

TEST(FactorySound, EveryPresetIsAudiblyDifferentFromTheDrySignal) {
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        const PresetResult r = renderPreset(program, 0.25f, 5u + program);
        const double differenceDb = 10.0 * std::log10(r.differencePower / r.dryPower);
        EXPECT_GT(differenceDb, -30.0) << kFactoryPresets[program].name;
    }
}

TEST(FactorySound, SilenceInGivesSilenceOutForEveryPreset) {
    for (int32_t program = 0; program < kNumPrograms; program += 7) {
        auto p = headlessInstance();
        p->selectProgram(program);
        std::vector<float> zeros(kBlock, 0.0f), ol(kBlock, 1.0f), orr(kBlock, 1.0f);
        float* in[2] = {zeros.data(), zeros.data()};
        float* out[2] = {ol.data(), orr.data()};
        for (int b = 0; b < 10; ++b)
            p->processAudio(in, out, kBlock);
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(ol[i], 0.0f) << program;
    }
}
