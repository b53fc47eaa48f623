#include "dsp/LoudnessMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {
constexpr double kRate = 48000.0;
constexpr double kPiD = 3.141592653589793;
constexpr float kMinGain = 0.2511886f;
constexpr float kMaxGain = 3.9810717f;

// A steady 1 kHz tone; the weighting lifts it slightly, so its weighted RMS is about
// 0.76 of its amplitude.
struct Tone {
    float amplitude;
    int n = 0;
    float next() {
        return amplitude * static_cast<float>(std::sin(2.0 * kPiD * 1000.0 * n++ / kRate));
    }
};

struct PairScale {
    float dryL, dryR, wetL, wetR;
};

void run(LoudnessMatcher& matcher, Tone& tone, const PairScale& scale, double seconds) {
    const int samples = static_cast<int>(seconds * kRate);
    for (int i = 0; i < samples; ++i) {
        const float x = tone.next();
        float wetL = x * scale.wetL;
        float wetR = x * scale.wetR;
        matcher.process(x * scale.dryL, x * scale.dryR, wetL, wetR);
    }
}

float weightedDryRms(const LoudnessMatcher& matcher) {
    return std::sqrt(matcher.dryPower);
}
} // namespace

TEST(LoudnessWeighting, ShelfStageMatchesThePublished48kFilter) {
    Biquad shelf{};
    designShelfStage(shelf, kRate);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-8);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-8);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-8);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-8);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-8);
}

TEST(LoudnessWeighting, HighPassStageHasThePublishedPolesAndAScaledNumerator) {
    Biquad highPass{};
    designHighPassStage(highPass, kRate);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-10);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-10);
    // The published numerator is 1, -2, 1; here it is scaled by 1 / a0, a gain of about
    // -0.04 dB that both chains share, so it cancels in the loudness ratio.
    EXPECT_NEAR(highPass.b0, 0.99503, 1e-5);
    EXPECT_DOUBLE_EQ(highPass.b1, -2.0 * highPass.b0);
    EXPECT_DOUBLE_EQ(highPass.b2, highPass.b0);
}

TEST(LoudnessMatcher, PrepareSetsTimeConstantsAndClampsTheDesignRate) {
    LoudnessMatcher matcher{};
    matcher.prepare(kRate);
    EXPECT_NEAR(matcher.powerCoef, 5.9522e-5f, 1e-9f);
    EXPECT_NEAR(matcher.gainCoef, 1.3020e-4f, 1e-8f);
    EXPECT_EQ(matcher.gain, 1.0f);

    LoudnessMatcher slow{};
    slow.prepare(1000.0);
    EXPECT_EQ(slow.sampleRate, 8000.0);
    Biquad atFloor{};
    designShelfStage(atFloor, 8000.0);
    EXPECT_EQ(slow.dryShelf.b0, atFloor.b0);

    LoudnessMatcher fast{};
    fast.prepare(1e6);
    EXPECT_EQ(fast.sampleRate, 384000.0);
    Biquad atCeiling{};
    designHighPassStage(atCeiling, 384000.0);
    EXPECT_EQ(fast.wetHighPass.a1, atCeiling.a1);
}

TEST(LoudnessMatcher, GainSettlesAtTheRatioOfTheWeightedLevels) {
    struct Case {
        const char* what;
        PairScale scale;
        float expectedGain;
    };
    const Case cases[] = {
        {"wet equals dry", {1, 1, 1, 1}, 1.0f},
        {"wet at half the dry level", {1, 1, 0.5f, 0.5f}, 2.0f},
        {"both channels are pooled", {1, 0, 0, 1}, 1.0f},
        {"one wet channel missing", {1, 1, 1, 0}, std::sqrt(2.0f)},
        {"wet 20 dB louder stops at -12 dB", {1, 1, 10, 10}, kMinGain},
        {"wet 20 dB quieter stops at +12 dB", {1, 1, 0.1f, 0.1f}, kMaxGain},
    };
    for (const Case& c : cases) {
        LoudnessMatcher matcher{};
        matcher.prepare(kRate);
        Tone tone{0.1f}; // -20 dBFS
        run(matcher, tone, c.scale, 4.0);
        // The float glide stalls once a step falls below half an ulp of the gain: within
        // about 0.05 % (0.004 dB) of the target.
        EXPECT_NEAR(matcher.gain, c.expectedGain, 1e-3f * c.expectedGain) << c.what;
    }
}

TEST(LoudnessMatcher, MatchedNoiseComesOutAtTheDryLevel) {
    LoudnessMatcher matcher{};
    matcher.prepare(kRate);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.173f, 0.173f); // about -20 dBFS RMS
    double dryEnergy = 0.0, wetEnergy = 0.0;
    for (int i = 0; i < static_cast<int>(5.0 * kRate); ++i) {
        const float dryL = dist(rng), dryR = dist(rng);
        float wetL = dryL * 0.5f, wetR = dryR * 0.5f;
        matcher.process(dryL, dryR, wetL, wetR);
        if (i < static_cast<int>(4.0 * kRate)) continue;
        dryEnergy += double(dryL) * dryL + double(dryR) * dryR;
        wetEnergy += double(wetL) * wetL + double(wetR) * wetR;
    }
    // The power followers average noise over 350 ms, so the gain wobbles a little.
    EXPECT_NEAR(matcher.gain, 2.0f, 0.03f);
    EXPECT_NEAR(std::sqrt(wetEnergy / dryEnergy), 1.0, 0.02);
}

// Each case warms up on its signal, then the gain is knocked to 2.5 to see where it goes.
TEST(LoudnessMatcher, QuietReferenceHoldsOrReturnsToUnity) {
    struct Case {
        const char* what;
        float dryAmplitude;
        float wetScale;
        float minDryRms, maxDryRms; // the fixture's weighted dry level
        float expectedGain;
        float tolerance; // a held gain does not move at all
    };
    const Case cases[] = {
        {"present reference matches", 0.1f, 0.5f, 0.00178f, 1.0f, 2.0f, 2e-3f},
        {"silent wet holds", 0.1f, 0.0f, 0.00178f, 1.0f, 2.5f, 0.0f},
        {"reference in the hold band holds", 1.3e-3f, 0.5f, 5e-4f, 0.00178f, 2.5f, 0.0f},
        {"near-silent reference returns to unity", 2e-4f, 0.5f, 0.0f, 5e-4f, 1.0f, 2e-3f},
    };
    for (const Case& c : cases) {
        LoudnessMatcher matcher{};
        matcher.prepare(kRate);
        Tone tone{c.dryAmplitude};
        const PairScale scale{1, 1, c.wetScale, c.wetScale};
        run(matcher, tone, scale, 4.0);
        ASSERT_GT(weightedDryRms(matcher), c.minDryRms) << c.what;
        ASSERT_LT(weightedDryRms(matcher), c.maxDryRms) << c.what;

        matcher.gain = 2.5f;
        run(matcher, tone, scale, 3.0);
        EXPECT_NEAR(matcher.gain, c.expectedGain, c.tolerance) << c.what;
    }
}

TEST(LoudnessMatcher, ReturnsToUnityAtThe160msRate) {
    LoudnessMatcher matcher{};
    matcher.prepare(kRate);
    Tone tone{2e-4f};
    const PairScale scale{1, 1, 0.5f, 0.5f};
    run(matcher, tone, scale, 2.0);
    matcher.gain = 2.5f;
    run(matcher, tone, scale, 0.16);
    EXPECT_NEAR(matcher.gain - 1.0f, 1.5f * std::exp(-1.0f), 2e-3f);
}

TEST(LoudnessMatcher, NonFiniteInputNeverLeavesANonFiniteGain) {
    LoudnessMatcher matcher{};
    matcher.prepare(kRate);
    // Both powers overflow to infinity, so their ratio is undefined.
    for (int i = 0; i < 100; ++i) {
        float wetL = 1e30f, wetR = 1e30f;
        matcher.process(1e30f, 1e30f, wetL, wetR);
        ASSERT_EQ(matcher.gain, 1.0f) << i;
        ASSERT_TRUE(std::isfinite(wetL)) << i;
    }

    // A NaN in the wet pair poisons the wet power until reset; the gain stays usable.
    matcher.reset();
    Tone tone{0.1f};
    const PairScale half{1, 1, 0.5f, 0.5f};
    run(matcher, tone, half, 1.0);
    float wetL = std::numeric_limits<float>::quiet_NaN(), wetR = 0.0f;
    matcher.process(0.1f, 0.1f, wetL, wetR);
    run(matcher, tone, half, 1.0);
    EXPECT_TRUE(std::isfinite(matcher.gain));

    // A NaN in the dry pair counts as a silent reference: the gain drifts back to unity.
    matcher.reset();
    run(matcher, tone, half, 4.0);
    float dryWetL = 0.05f, dryWetR = 0.05f;
    matcher.process(std::numeric_limits<float>::quiet_NaN(), 0.1f, dryWetL, dryWetR);
    run(matcher, tone, half, 3.0);
    EXPECT_NEAR(matcher.gain, 1.0f, 2e-3f);

    matcher.reset();
    run(matcher, tone, half, 4.0);
    EXPECT_NEAR(matcher.gain, 2.0f, 2e-3f);
}
