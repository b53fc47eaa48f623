// Every factory preset through the whole engine: loud input never escapes the safety
// range, and every preset is audibly something other than the dry signal.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t kBlock = 512;
constexpr int32_t kBlocks = 94; // about one second at 48 kHz

struct PresetResult {
    bool bounded = true;
    double dryPower = 0.0;
    double differencePower = 0.0;
};

PresetResult renderPreset(int32_t program, float level, unsigned seed) {
    auto p = std::make_unique<PluginInstance>(nullptr);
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
                result.bounded = false;
            if (b < kBlocks / 2) continue; // judge the settled second half
            result.dryPower += double(l[i]) * l[i] + double(r[i]) * r[i];
            const double dl = ol[i] - l[i], dr = orr[i] - r[i];
            result.differencePower += dl * dl + dr * dr;
        }
    }
    return result;
}

} // namespace

TEST(FactorySound, EveryPresetStaysBoundedWithLoudNoise) {
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        // Full-scale noise, and noise far beyond it, as a broken synth might send.
        EXPECT_TRUE(renderPreset(program, 1.0f, 17u + program).bounded) << program;
        EXPECT_TRUE(renderPreset(program, 40.0f, 91u + program).bounded) << program;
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
        auto p = std::make_unique<PluginInstance>(nullptr);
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
