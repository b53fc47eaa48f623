#include "dsp/PolygonShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {
constexpr float kPi = 3.14159265f;
constexpr double kPiD = 3.141592653589793;

// The response of each chain to the very first input sample is the product of its
// section coefficients: every section passes c times its input before any memory exists.
constexpr double kChainAFirstTap = 0.6923878 * 0.93606544 * 0.9882295 * 0.99874884;
constexpr double kChainBFirstTap = 0.40219212 * 0.8561711 * 0.97229093 * 0.9952885;

struct StageSettings {
    float sides = 5.0f;
    float star = 0.25f;
    float angle = 0.3f;
    float stereoAngle = 0.6f;
    float drive = 0.7f;
    ShapeMode mode = ShapeMode::Smooth;
};

struct StereoBlock {
    std::vector<float> left;
    std::vector<float> right;
};

StereoBlock runStage(const std::vector<float>& inL, const std::vector<float>& inR,
                     const StageSettings& s) {
    ShaperState state{};
    StereoBlock out{std::vector<float>(inL.size()), std::vector<float>(inL.size())};
    for (size_t i = 0; i < inL.size(); ++i) {
        shapePolygonStage(state, inL[i], inR[i], s.sides, s.star, s.angle, s.stereoAngle, s.drive,
                          s.mode, out.left[i], out.right[i]);
    }
    return out;
}

std::vector<float> noise(size_t n, float amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

std::vector<float> sine(size_t n, float amplitude, float cyclesPerSample) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(2.0f * kPi * cyclesPerSample * static_cast<float>(i));
    return v;
}
} // namespace

TEST(PhaseSplitter, FirstTapsRevealChainCoefficientsAndTheLaterChainB) {
    PhaseSplitter splitter{};
    const PhaseSplit first = stepPhaseSplitter(splitter, 1.0f);
    EXPECT_NEAR(first.inPhase, kChainAFirstTap, 1e-6);
    EXPECT_EQ(first.quadrature, 0.0f); // chain B answers one step later
    const PhaseSplit second = stepPhaseSplitter(splitter, 0.0f);
    EXPECT_NEAR(second.quadrature, kChainBFirstTap, 1e-6);
}

TEST(PhaseSplitter, BothChainsPassEveryFrequencyAtUnityGain) {
    for (double cyclesPerStep : {0.001, 0.01, 0.05, 0.2, 0.4}) {
        PhaseSplitter splitter{};
        double inPower = 0.0, aPower = 0.0, bPower = 0.0;
        const int settle = 20000;
        for (int n = 0; n < settle + 40000; ++n) {
            const float x = static_cast<float>(std::sin(2.0 * kPiD * cyclesPerStep * n));
            const PhaseSplit p = stepPhaseSplitter(splitter, x);
            if (n < settle) continue;
            inPower += double(x) * x;
            aPower += double(p.inPhase) * p.inPhase;
            bPower += double(p.quadrature) * p.quadrature;
        }
        EXPECT_NEAR(aPower / inPower, 1.0, 0.01) << cyclesPerStep;
        EXPECT_NEAR(bPower / inPower, 1.0, 0.01) << cyclesPerStep;
    }
}

// On a fresh splitter the first step has no quadrature part, so the phase is 0 for a
// positive input and pi for a negative one, and the polygon radius is read there.
TEST(PolygonShape, LimitsTheMagnitudeAgainstThePolygonAtThePhaseAngle) {
    const float a = static_cast<float>(kChainAFirstTap);
    struct Case {
        const char* what;
        float x;
        float angle;
        float sides;
        float star;
        ShapeMode mode;
        float driveGain;
        float outScale;
        float expected;
    };
    const float cosPi5 = std::cos(kPi / 5.0f);
    const Case cases[] = {
        {"vertex", 1.0f, 0.0f, 5.0f, 0.0f, ShapeMode::Smooth, 1.0f, 1.0f, std::tanh(a)},
        {"edge midpoint", 1.0f, kPi / 5.0f, 5.0f, 0.0f, ShapeMode::Smooth, 1.0f, 1.0f,
         cosPi5 * std::tanh(a / cosPi5)},
        {"drive and scale", 1.0f, 0.0f, 5.0f, 0.0f, ShapeMode::Smooth, 3.0f, 0.5f,
         0.5f * std::tanh(3.0f * a)},
        {"prism limits like smooth", 1.0f, 0.0f, 5.0f, 0.0f, ShapeMode::Prism, 3.0f, 1.0f,
         std::tanh(3.0f * a)},
        {"negative input faces the square's vertex at pi", -1.0f, 0.0f, 4.0f, 0.0f,
         ShapeMode::Smooth, 1.0f, 1.0f, -std::tanh(a)},
        {"negative input faces the triangle's edge at pi", -1.0f, 0.0f, 3.0f, 0.0f, ShapeMode::Wood,
         1.0f, 1.0f, -0.5f * std::tanh(a / 0.5f)},
        {"radius floor 0.22 divides, 0.2 scales", 1.0f, kPi / 3.0f, 3.0f, 1.0f, ShapeMode::Smooth,
         1.0f, 1.0f, 0.2f * std::tanh(a / 0.22f)},
        {"star fold past its peak", 1.0f, 0.0f, 5.0f, 0.0f, ShapeMode::StarFold, 3.0f, 1.0f,
         std::sin(3.0f * a * 1.35f)},
        {"star fold held beyond 2.8", 1.0f, 0.0f, 5.0f, 0.0f, ShapeMode::StarFold, 10.0f, 1.0f,
         std::sin(2.8f * 1.35f)},
    };
    for (const Case& c : cases) {
        PhaseSplitter splitter{};
        EXPECT_NEAR(
            polygonShape(splitter, c.x, c.angle, c.sides, c.star, c.mode, c.driveGain, c.outScale),
            c.expected, 2e-5f)
            << c.what;
    }
}

TEST(PolygonShaperStage, SilenceGivesSilenceInEveryMode) {
    const std::vector<float> zeros(4000, 0.0f);
    for (ShapeMode mode :
         {ShapeMode::Smooth, ShapeMode::StarFold, ShapeMode::Prism, ShapeMode::Wood}) {
        StageSettings s;
        s.mode = mode;
        s.drive = 1.0f;
        const StereoBlock out = runStage(zeros, zeros, s);
        for (size_t i = 0; i < zeros.size(); ++i) {
            ASSERT_EQ(out.left[i], 0.0f) << "mode " << shapeModeIndex(mode) << " sample " << i;
            ASSERT_EQ(out.right[i], 0.0f) << "mode " << shapeModeIndex(mode) << " sample " << i;
        }
    }
}

TEST(PolygonShaperStage, PrismAndWoodShapeExactlyLikeSmoothButStarFoldDiffers) {
    const std::vector<float> inL = noise(6000, 0.8f, 1);
    const std::vector<float> inR = noise(6000, 0.8f, 2);
    StageSettings s;
    const StereoBlock smooth = runStage(inL, inR, s);
    for (ShapeMode mode : {ShapeMode::Prism, ShapeMode::Wood}) {
        s.mode = mode;
        const StereoBlock other = runStage(inL, inR, s);
        EXPECT_EQ(other.left, smooth.left) << "mode " << shapeModeIndex(mode);
        EXPECT_EQ(other.right, smooth.right) << "mode " << shapeModeIndex(mode);
    }
    s.mode = ShapeMode::StarFold;
    const StereoBlock fold = runStage(inL, inR, s);
    double difference = 0.0;
    for (size_t i = 0; i < inL.size(); ++i)
        difference = std::max(difference, double(std::fabs(fold.left[i] - smooth.left[i])));
    EXPECT_GT(difference, 0.1);
}

// Gain of the shaped path alone for a quiet signal, taken out of the drive blend.
double quietShapedGain(const std::vector<float>& in, ShapeMode mode, float drive, size_t from) {
    StageSettings s;
    s.star = 0.0f; // keeps R above the 0.22 floor, where R cancels
    s.mode = mode;
    s.drive = drive;
    const StereoBlock out = runStage(in, in, s);
    double inPower = 0.0, shapedPower = 0.0;
    for (size_t i = from; i < in.size(); ++i) {
        const double shaped = (out.left[i] - (1.0 - drive) * in[i]) / drive;
        inPower += double(in[i]) * in[i];
        shapedPower += shaped * shaped;
    }
    return std::sqrt(shapedPower / inPower);
}

// The shaped path's DC blocker: y = x - x1 + 0.996 y1.
double dcBlockerGain(double cyclesPerSample) {
    const double w = 2.0 * kPiD * cyclesPerSample;
    return std::abs(1.0 - std::polar(1.0, -w)) / std::abs(1.0 - 0.996 * std::polar(1.0, -w));
}

// Below the knee tanh(q) ~ q and sin(1.35 q) ~ 1.35 q, so R cancels and the shaped path is
// the in-phase allpass output times driveGain and outScale, then DC-blocked.
TEST(PolygonShaperStage, QuietSignalsSeeTheDriveLawOfEachMode) {
    struct Case {
        ShapeMode mode;
        float drive;
        float hz;
        double expectedGain;
    };
    const Case cases[] = {
        {ShapeMode::Smooth, 1.0f, 1000.0f, 3.8 / 2.4},
        {ShapeMode::Wood, 0.5f, 1000.0f, 2.4 / 1.7},
        {ShapeMode::StarFold, 1.0f, 1000.0f, 1.35 * 6.2 / 2.4},
        {ShapeMode::StarFold, 0.5f, 1000.0f, 1.35 * 3.6 / 1.7},
        {ShapeMode::Prism, 1.0f, 30.0f, 3.8 / 2.4 * dcBlockerGain(30.0 / 48000.0)},
    };
    for (const Case& c : cases) {
        // 14400 samples hold whole periods of both tones.
        const std::vector<float> in = sine(26400, 1e-3f, c.hz / 48000.0f);
        EXPECT_NEAR(quietShapedGain(in, c.mode, c.drive, 12000), c.expectedGain,
                    0.005 * c.expectedGain)
            << "mode " << shapeModeIndex(c.mode) << " drive " << c.drive << " at " << c.hz << " Hz";
    }
}

// At the sample rate's Nyquist frequency the half-sample midpoints are all zero, and every
// allpass chain passes the doubled-rate signal unchanged (each section gives -1 there), so
// only the second of the two steps per sample carries the signal: half the quiet gain.
TEST(PolygonShaperStage, NyquistInputReachesTheShaperOnlyOnTheSampleSteps) {
    std::vector<float> in(30000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 2 == 0) ? 1e-3f : -1e-3f;
    const double expected = 0.5 * 3.8 / 2.4 * dcBlockerGain(0.5);
    EXPECT_NEAR(quietShapedGain(in, ShapeMode::Smooth, 1.0f, 20000), expected, 1e-4 * expected);
}

TEST(PolygonShaperStage, DriveJustAboveThresholdStaysCloseToTheInput) {
    const std::vector<float> in = sine(4000, 0.5f, 440.0f / 48000.0f);
    StageSettings s;
    s.drive = 0.0021f;
    s.mode = ShapeMode::StarFold;
    const StereoBlock out = runStage(in, in, s);
    float maxDeviation = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) {
        maxDeviation = std::max(maxDeviation, std::fabs(out.left[i] - in[i]));
        maxDeviation = std::max(maxDeviation, std::fabs(out.right[i] - in[i]));
    }
    // The shaped path weighs in at 0.0021 and its DC-blocked value stays within +-2.
    EXPECT_LT(maxDeviation, 0.0021f * 2.5f);
    EXPECT_GT(maxDeviation, 0.0f);
}

TEST(PolygonShaperStage, RightChannelIsTheLeftTurnedByTheStereoAngle) {
    const std::vector<float> in = noise(3000, 0.6f, 3);
    StageSettings turned;
    turned.angle = 0.4f;
    turned.stereoAngle = 0.9f;
    StageSettings reference = turned;
    reference.angle = 0.4f + 0.9f;
    reference.stereoAngle = 0.0f;

    const StereoBlock a = runStage(in, in, turned);
    const StereoBlock b = runStage(in, in, reference);
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(b.right, b.left); // no stereo angle: both channels alike
    EXPECT_NE(a.right, a.left);
}

TEST(PolygonShaperStage, ChannelsKeepSeparateMemories) {
    const std::vector<float> inL = noise(3000, 0.6f, 4);
    const std::vector<float> silent(inL.size(), 0.0f);
    StageSettings s;
    const StereoBlock out = runStage(inL, silent, s);
    for (float y : out.right)
        ASSERT_EQ(y, 0.0f);
}

TEST(PolygonShaperStage, ShapedPathBlocksDC) {
    const std::vector<float> dc(6000, 0.3f);
    StageSettings s;
    s.drive = 1.0f; // the wet output is the shaped path alone
    const StereoBlock out = runStage(dc, dc, s);
    EXPECT_GT(std::fabs(out.left[0]), 0.01f);
    EXPECT_LT(std::fabs(out.left.back()), 1e-4f);
    EXPECT_LT(std::fabs(out.right.back()), 1e-4f);
}
