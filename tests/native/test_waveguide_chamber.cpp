#include "dsp/WaveguideChamber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kCeiling = 1.3888888f;

struct ChamberSettings {
    float sides = 4.0f; // with angle 0 the even edges face vertices, the odd ones edge midpoints
    float star = 0.0f;
    float angle = 0.0f;
    float tune = 69.0f;
    float decay = 0.0f;
    float damp = 0.0f;
    float stereo = 0.0f;
    ShapeMode mode = ShapeMode::Smooth;
};

struct StereoSample {
    float left;
    float right;
};

class ChamberTest : public ::testing::Test {
  protected:
    std::unique_ptr<WaveguideChamber> chamber = std::make_unique<WaveguideChamber>();
    ChamberSettings settings;

    StereoSample step(float inL, float inR) {
        StereoSample out{};
        chamber->process(inL, inR, settings.sides, settings.star, settings.angle, settings.tune,
                         settings.decay, settings.damp, settings.stereo, settings.mode, out.left,
                         out.right);
        return out;
    }

    // Silence leaves the lines empty while their lengths glide to the targets.
    void settleLengths(int samples = 8000) {
        for (int n = 0; n < samples; ++n)
            step(0.0f, 0.0f);
    }

    double energyOfRing(int skip, int window) {
        double energy = 0.0;
        for (int n = 0; n < skip + window; ++n) {
            const StereoSample out = step(0.0f, 0.0f);
            if (n >= skip) energy += double(out.left) * out.left + double(out.right) * out.right;
        }
        return energy;
    }
};

float stretch(float radius) {
    return radius * 0.55f + 0.65f;
}
} // namespace

TEST(ChamberCoefficients, DampingFollowsModeAndDamp) {
    struct Case {
        ShapeMode mode;
        float damp;
        float expected;
    };
    const Case cases[] = {
        {ShapeMode::Wood, 1.0f, 0.06f},   {ShapeMode::Wood, 0.0f, 0.48f},
        {ShapeMode::Prism, 0.0f, 0.86f},  {ShapeMode::Prism, 1.0f, 0.41f},
        {ShapeMode::Smooth, 0.0f, 0.72f}, {ShapeMode::StarFold, 0.0f, 0.72f},
        {ShapeMode::Smooth, 1.0f, 0.27f}, {ShapeMode::Prism, -0.2f, 0.88f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(chamberDampingCoefficient(c.damp, c.mode), c.expected, 1e-6f)
            << "mode " << shapeModeIndex(c.mode) << " damp " << c.damp;
    }
}

TEST(ChamberCoefficients, FeedbackSpansQuarterToNearlyUnity) {
    const float decays[] = {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f};
    const float expected[] = {0.25f, 0.25f, 0.5875f, 0.925f, 0.925f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(chamberFeedbackGain(decays[i]), expected[i], 1e-6f) << decays[i];
}

TEST_F(ChamberTest, InputIsInjectedIntoTheLinesInItsFixedPattern) {
    // Per line: weight of the left input, weight of the right input.
    const float weights[8][2] = {{0.42f, 0.0f}, {0.0f, 0.42f}, {0.28f, 0.28f},  {0.28f, -0.28f},
                                 {0.0f, 0.38f}, {0.38f, 0.0f}, {0.25f, -0.25f}, {0.25f, 0.25f}};
    const StereoSample inputs[] = {
        {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {0.3f, 0.7f}};
    for (const StereoSample& in : inputs) {
        chamber->prepare(48000.0);
        const StereoSample out = step(in.left, in.right);
        EXPECT_EQ(out.left, 0.0f); // nothing has travelled a line yet
        EXPECT_EQ(out.right, 0.0f);
        for (int i = 0; i < 8; ++i) {
            const float injected = in.left * weights[i][0] + in.right * weights[i][1];
            EXPECT_NEAR(chamber->lines[i][0], std::tanh(injected * 0.72f) * kCeiling, 1e-6f)
                << "line " << i << " input " << in.left << "," << in.right;
            EXPECT_EQ(chamber->lines[i][1], 0.0f);
        }
    }
}

TEST_F(ChamberTest, EqualInputsLeaveLinesThreeAndSixSilentUntilTheFirstEcho) {
    chamber->prepare(48000.0);
    settleLengths();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    const int beforeFirstEcho = static_cast<int>(chamber->length[3]) - 1;
    for (int n = 0; n < beforeFirstEcho; ++n) {
        const float x = dist(rng);
        step(x, x);
    }
    for (int k = 0; k < WaveguideChamber::kLineLength; ++k) {
        ASSERT_EQ(chamber->lines[3][k], 0.0f) << k;
        ASSERT_EQ(chamber->lines[6][k], 0.0f) << k;
    }
    double loudness = 0.0;
    for (float x : chamber->lines[0])
        loudness += std::fabs(x);
    EXPECT_GT(loudness, 1.0);
}

TEST_F(ChamberTest, EachEdgeSettlesAtItsIntervalOfTheTunedPeriod) {
    const float ratios[8] = {1.0f, 0.75f, 0.6667f, 0.5f, 1.003f, 0.752f, 0.669f, 0.502f};
    const float period = 48000.0f / 440.0f; // TuneMidi 69
    chamber->prepare(48000.0);
    settleLengths();
    for (int i = 0; i < 8; ++i) {
        const float radius = (i % 2 == 0) ? 1.0f : std::cos(kPi / 4.0f);
        const float expected = period * ratios[i] * stretch(radius);
        EXPECT_NEAR(chamber->length[i], expected, 0.002f + expected * 6e-5f) << "line " << i;
    }
}

TEST_F(ChamberTest, PolygonTuningAndLimitsMoveTheLineLengths) {
    const float period48k = 48000.0f / 440.0f;
    const float square = std::cos(kPi / 4.0f); // radius at a square's edge midpoint
    struct Case {
        const char* what;
        double rate;
        float tune;
        float sides;
        float star;
        float angle;
        float stereo;
        int line;
        float expected;
    };
    const Case cases[] = {
        {"root at a vertex", 48000.0, 69.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0, period48k * 1.2f},
        {"rotation turns the edges", 48000.0, 69.0f, 4.0f, 0.0f, kPi / 4.0f, 0.0f, 0,
         period48k * stretch(square)},
        {"star pinches the edge midpoints", 48000.0, 69.0f, 4.0f, 1.0f, 0.0f, 0.0f, 1,
         period48k * 0.75f * stretch(square * 0.36f)},
        {"stereo turns odd edges", 48000.0, 69.0f, 8.0f, 0.0f, 0.0f, 1.0f, 1,
         period48k * 0.75f * stretch(std::cos(kPi / 8.0f) / std::cos(0.42f - kPi / 8.0f))},
        {"stereo leaves even edges", 48000.0, 69.0f, 8.0f, 0.0f, 0.0f, 1.0f, 2,
         period48k * 0.6667f * 1.2f},
        {"sides above 12 act as 12", 48000.0, 69.0f, 20.0f, 0.0f, 0.0f, 0.0f, 1,
         period48k * 0.75f * stretch(std::cos(kPi / 12.0f))},
        {"sides below 3 act as 3", 48000.0, 69.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1,
         period48k * 0.75f * stretch(0.5f / std::cos(kPi / 12.0f))},
        {"tune above 84 acts as 84", 48000.0, 100.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0,
         48000.0f / 1046.5023f * 1.2f},
        {"tune below 24 acts as 24", 48000.0, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0,
         48000.0f / 32.703196f * 1.2f},
        {"short lines are held at 16", 22050.0, 84.0f, 4.0f, 0.0f, 0.0f, 0.0f, 3, 16.0f},
        {"long lines are held at 8184", 384000.0, 24.0f, 4.0f, 0.0f, 0.0f, 0.0f, 4, 8184.0f},
    };
    for (const Case& c : cases) {
        chamber->prepare(c.rate);
        settings = ChamberSettings{};
        settings.tune = c.tune;
        settings.sides = c.sides;
        settings.star = c.star;
        settings.angle = c.angle;
        settings.stereo = c.stereo;
        settleLengths();
        // The float glide stalls once a step falls below half a float ulp of the length,
        // some 6e-5 of the length short of its target at worst.
        EXPECT_NEAR(chamber->length[c.line], c.expected, 0.002f + c.expected * 6e-5f) << c.what;
    }
}

TEST_F(ChamberTest, LengthsGlideFromTheirResetValue) {
    chamber->prepare(48000.0);
    const float target = 48000.0f / 440.0f * 1.2f;
    int done = 0;
    for (int n : {1, 100, 455, 2000}) {
        for (; done < n; ++done)
            step(0.0f, 0.0f);
        const double remaining = std::pow(1.0 - 0.0022, n);
        EXPECT_NEAR(chamber->length[0], target + (240.0f - target) * remaining, 0.01) << n;
    }
}

// A single impulse travels each line it was injected into and comes back after that line's
// length; the other lines only hear it once an echo has been fed back into them.
TEST_F(ChamberTest, ImpulseReturnsFirstFromTheLinesThatReceivedIt) {
    struct Case {
        float inL;
        float inR;
        bool direct[8];
    };
    const Case cases[] = {
        {1.0f, 0.0f, {true, false, true, true, false, true, true, true}},
        {0.0f, 1.0f, {false, true, true, true, true, false, true, true}},
    };
    constexpr int kSteps = 400;
    const float g = chamberDampingCoefficient(0.0f, ShapeMode::Smooth);
    for (const Case& c : cases) {
        chamber->prepare(48000.0);
        settings = ChamberSettings{};
        settleLengths();

        // The value each line read, recovered from its damping low-pass.
        static float read[kSteps][8];
        int lineArrival[8];
        int leftArrival = -1, rightArrival = -1;
        for (int& a : lineArrival)
            a = -1;
        for (int k = 0; k < kSteps; ++k) {
            float previousDamp[8];
            std::copy(chamber->dampState, chamber->dampState + 8, previousDamp);
            const StereoSample out = k == 0 ? step(c.inL, c.inR) : step(0.0f, 0.0f);
            for (int i = 0; i < 8; ++i) {
                read[k][i] = previousDamp[i] + (chamber->dampState[i] - previousDamp[i]) / g;
                if (lineArrival[i] < 0 && chamber->dcOut[i] != 0.0f) lineArrival[i] = k;
            }
            if (leftArrival < 0 && out.left != 0.0f) leftArrival = k;
            if (rightArrival < 0 && out.right != 0.0f) rightArrival = k;
        }

        int firstEcho = kSteps;
        int firstLeft = kSteps, firstRight = kSteps;
        for (int i = 0; i < 8; ++i) {
            if (!c.direct[i]) continue;
            const float length = chamber->length[i];
            const int expected = static_cast<int>(std::floor(length));
            EXPECT_EQ(lineArrival[i], expected) << "line " << i << " input " << c.inL;
            // Linear interpolation spreads the impulse over two reads centred on the length.
            const float early = read[expected][i], late = read[expected + 1][i];
            EXPECT_NEAR((expected * early + (expected + 1) * late) / (early + late), length, 1e-3f)
                << "line " << i << " input " << c.inL;
            firstEcho = std::min(firstEcho, expected);
            int& firstOnSide = (i % 2 == 0) ? firstLeft : firstRight;
            firstOnSide = std::min(firstOnSide, expected);
        }
        for (int i = 0; i < 8; ++i) {
            if (c.direct[i]) continue;
            EXPECT_GE(lineArrival[i], firstEcho + static_cast<int>(chamber->length[i]) - 1)
                << "line " << i << " input " << c.inL;
        }
        // Even lines are heard on the left, odd lines on the right.
        EXPECT_EQ(leftArrival, firstLeft) << "input " << c.inL;
        EXPECT_EQ(rightArrival, firstRight) << "input " << c.inL;
    }
}

// With one line holding a steady 1 and the others empty, the first write into every line
// carries that line's sign in the feedback matrix column of the full line.
TEST_F(ChamberTest, FeedbackMixesThroughTheHadamardMatrix) {
    const char* signs[8] = {"++++++++", "+-+-+-+-", "++--++--", "+--++--+",
                            "++++----", "+-+--+-+", "++----++", "+--+-++-"};
    settings.decay = 1.0f;
    const float g = chamberDampingCoefficient(0.0f, ShapeMode::Smooth);
    const float o = g; // the first read of 1 through the damping low-pass and DC blocker
    const float magnitude = std::tanh(o * 0.35355338f * 0.925f * 0.72f) * kCeiling;
    for (int full = 0; full < 8; ++full) {
        chamber->prepare(48000.0);
        std::fill(chamber->lines[full], chamber->lines[full] + WaveguideChamber::kLineLength, 1.0f);
        const StereoSample out = step(0.0f, 0.0f);
        for (int i = 0; i < 8; ++i) {
            const float expected = signs[full][i] == '+' ? magnitude : -magnitude;
            EXPECT_NEAR(chamber->lines[i][0], expected, 1e-6f) << "full " << full << " line " << i;
        }
        EXPECT_NEAR(full % 2 == 0 ? out.left : out.right, o * 0.42f, 1e-6f) << full;
        EXPECT_EQ(full % 2 == 0 ? out.right : out.left, 0.0f) << full;
    }
}

TEST_F(ChamberTest, LineDcBlockersLetAHeldValueFade) {
    chamber->prepare(48000.0);
    std::fill(chamber->lines[2], chamber->lines[2] + WaveguideChamber::kLineLength, 0.5f);
    for (int k = 0; k < 40; ++k)
        step(0.0f, 0.0f);
    const float before = chamber->dcOut[2];
    step(0.0f, 0.0f);
    EXPECT_NEAR(chamber->dcOut[2] / before, 0.995f, 1e-5f);
}

TEST_F(ChamberTest, RingsLongerWithMoreDecayAndLessDamping) {
    auto ringAfterImpulse = [this](float decay, float damp, ShapeMode mode) {
        chamber->prepare(48000.0);
        settings = ChamberSettings{};
        settings.decay = decay;
        settings.damp = damp;
        settings.mode = mode;
        settleLengths();
        step(1.0f, 0.5f);
        return energyOfRing(2400, 2400);
    };
    const double open = ringAfterImpulse(1.0f, 0.0f, ShapeMode::Prism);
    const double damped = ringAfterImpulse(1.0f, 1.0f, ShapeMode::Wood);
    const double brief = ringAfterImpulse(0.0f, 0.0f, ShapeMode::Prism);
    EXPECT_GT(open, 100.0 * damped);
    EXPECT_GT(damped, 100.0 * brief);
    EXPECT_GT(open, 1e-6);
}

TEST_F(ChamberTest, StaysBoundedAtFullDecayWithLoudNoise) {
    // Lines hold soft-clipped values; each DC blocker at most doubles them; four lines at
    // 0.42 feed each output.
    const float outputBound = 4.0f * 0.42f * 2.0f * kCeiling;
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    for (ShapeMode mode : {ShapeMode::Prism, ShapeMode::Smooth}) {
        chamber->prepare(48000.0);
        settings = ChamberSettings{};
        settings.decay = 1.0f;
        settings.mode = mode;
        settings.tune = mode == ShapeMode::Prism ? 36.0f : 72.0f;
        settings.stereo = 0.7f;
        float peak = 0.0f;
        for (int n = 0; n < 48000 * 8; ++n) {
            settings.angle = static_cast<float>(n) * 2e-4f; // keep the edges moving
            settings.sides = 3.0f + 9.0f * (0.5f + 0.5f * std::sin(static_cast<float>(n) * 1e-5f));
            const StereoSample out = step(dist(rng), dist(rng));
            ASSERT_TRUE(std::isfinite(out.left) && std::isfinite(out.right)) << n;
            peak = std::max(peak, std::max(std::fabs(out.left), std::fabs(out.right)));
        }
        EXPECT_LE(peak, outputBound) << "mode " << shapeModeIndex(mode);
        EXPECT_GT(peak, 0.5f) << "mode " << shapeModeIndex(mode);
        for (const auto& line : chamber->lines) {
            for (float x : line)
                ASSERT_LE(std::fabs(x), kCeiling);
        }
    }
}

TEST_F(ChamberTest, ResetSilencesARingingChamber) {
    chamber->prepare(48000.0);
    settings.decay = 1.0f;
    for (int n = 0; n < 5000; ++n)
        step(n % 50 == 0 ? 1.0f : 0.0f, 0.0f);
    chamber->reset();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(chamber->length[i], 240.0f);
    for (int n = 0; n < 3000; ++n) {
        const StereoSample out = step(0.0f, 0.0f);
        ASSERT_EQ(out.left, 0.0f) << n;
        ASSERT_EQ(out.right, 0.0f) << n;
    }
}
