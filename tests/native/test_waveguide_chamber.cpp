// The waveguide chamber measured by what it does with a signal: impulses that come back after
// the edges' lengths with their share of the input, the feedback matrix, the soft limit and the
// ring-down, against the edges as the design describes them.
#include "dsp/WaveguideChamber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kCeiling = 1.3888888f; // the lines' soft limit

// The eight edges as the design describes them, typed from it rather than from the source:
// each edge's interval of the tuned period (the note, its fourth, fifth and octave, then the
// same slightly detuned), how much of each input its line takes, and which output hears it.
struct EdgeDesign {
    float interval;
    float fromLeft;
    float fromRight;
    bool heardLeft;
};
const EdgeDesign kEdges[8] = {
    {1.0f, 0.42f, 0.0f, true},     {0.75f, 0.0f, 0.42f, false},   {0.6667f, 0.28f, 0.28f, true},
    {0.5f, 0.28f, -0.28f, false},  {1.003f, 0.0f, 0.38f, true},   {0.752f, 0.38f, 0.0f, false},
    {0.669f, 0.25f, -0.25f, true}, {0.502f, 0.25f, 0.25f, false},
};

// The damping low-pass coefficient of Smooth mode at Damp 0 (1 - 0.28).
constexpr float kSmoothBrightness = 0.72f;

// A polygon radius r stretches a line by r * 0.55 + 0.65.
float stretch(float radius) {
    return radius * 0.55f + 0.65f;
}

// A square turned to angle 0: the even edges point at its vertices (radius 1), the odd ones
// at its edge midpoints (radius cos 45 degrees).
float squareRadius(int line) {
    return line % 2 == 0 ? 1.0f : std::cos(kPi / 4.0f);
}

// The length a line settles at, in samples, for TuneMidi 69 (440 Hz) at 48 kHz and a square.
float designLength(int line) {
    return 48000.0f / 440.0f * kEdges[line].interval * stretch(squareRadius(line));
}

// The length glide stalls once a step falls below half a float ulp of the length, some
// 6e-5 of the length short of its target at worst.
float lengthTolerance(float length) {
    return 0.002f + length * 6e-5f;
}

struct ChamberSettings {
    float sides = 4.0f;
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

// What one line did with an impulse: when its output first moved, where the centre of the
// interpolated impulse lay (its delay, in samples) and how much of it came back.
struct Arrival {
    int step = -1;
    float delay = 0.0f;
    float amount = 0.0f;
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

    // Sends one impulse in and follows every line's first arrival. The value a line read is
    // recovered from its damping low-pass (coefficient g); the two reads the interpolation
    // spreads the impulse over give its delay as their centre. A line's first arrival is
    // all its own: an echo needs a second trip through it.
    std::vector<Arrival> followImpulse(float inL, float inR, float g, int steps,
                                       StereoSample* firstOut = nullptr) {
        std::vector<Arrival> arrivals(8);
        std::vector<float> previousRead(8, 0.0f);
        bool leftHeard = false, rightHeard = false;
        for (int k = 0; k < steps; ++k) {
            float previousDamp[8];
            std::copy(chamber->dampState, chamber->dampState + 8, previousDamp);
            const StereoSample out = k == 0 ? step(inL, inR) : step(0.0f, 0.0f);
            if (firstOut) {
                if (!leftHeard && out.left != 0.0f) firstOut->left = float(k);
                if (!rightHeard && out.right != 0.0f) firstOut->right = float(k);
                leftHeard = leftHeard || out.left != 0.0f;
                rightHeard = rightHeard || out.right != 0.0f;
            }
            for (int i = 0; i < 8; ++i) {
                const float read = previousDamp[i] + (chamber->dampState[i] - previousDamp[i]) / g;
                Arrival& a = arrivals[i];
                if (a.step < 0 && read != 0.0f) {
                    a.step = k;
                    previousRead[i] = read;
                } else if (a.step >= 0 && k == a.step + 1) {
                    const float early = previousRead[i], late = read;
                    a.amount = early + late;
                    a.delay = (float(a.step) * early + float(k) * late) / a.amount;
                }
            }
        }
        return arrivals;
    }
};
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

// A small impulse (where the soft limit is still linear) comes back from every line it was
// injected into after period x interval x stretch samples, carrying that line's share of
// the input; the lines that took nothing stay silent until an echo has been through another
// line; each side's output first hears the earliest of its own lines.
TEST_F(ChamberTest, AnImpulseReturnsFromEachLineAfterItsLengthWithItsShareOfTheInput) {
    const StereoSample impulses[] = {{0.01f, 0.0f}, {0.0f, 0.01f}, {0.01f, -0.005f}};
    constexpr int kSteps = 400;
    for (const StereoSample& in : impulses) {
        SCOPED_TRACE("impulse " + std::to_string(in.left) + ", " + std::to_string(in.right));
        chamber->prepare(48000.0);
        settings = ChamberSettings{};
        settleLengths();
        StereoSample firstOut{-1.0f, -1.0f};
        const std::vector<Arrival> arrivals =
            followImpulse(in.left, in.right, kSmoothBrightness, kSteps, &firstOut);

        int firstDirect = kSteps, firstLeft = kSteps, firstRight = kSteps;
        for (int i = 0; i < 8; ++i) {
            const float share = in.left * kEdges[i].fromLeft + in.right * kEdges[i].fromRight;
            if (share == 0.0f) continue;
            const float length = designLength(i);
            EXPECT_EQ(arrivals[i].step, int(std::floor(length))) << "line " << i;
            EXPECT_NEAR(arrivals[i].delay, length, lengthTolerance(length)) << "line " << i;
            EXPECT_NEAR(arrivals[i].amount, share, std::fabs(share) * 1e-4f) << "line " << i;
            firstDirect = std::min(firstDirect, arrivals[i].step);
            int& firstOnSide = kEdges[i].heardLeft ? firstLeft : firstRight;
            firstOnSide = std::min(firstOnSide, arrivals[i].step);
        }
        for (int i = 0; i < 8; ++i) {
            if (in.left * kEdges[i].fromLeft + in.right * kEdges[i].fromRight != 0.0f) continue;
            EXPECT_GE(arrivals[i].step, firstDirect + int(designLength(i)) - 1) << "line " << i;
        }
        EXPECT_EQ(firstOut.left, float(firstLeft));
        EXPECT_EQ(firstOut.right, float(firstRight));
    }
}

TEST_F(ChamberTest, EqualInputsLeaveLinesThreeAndSixSilentUntilTheFirstEcho) {
    chamber->prepare(48000.0);
    settleLengths();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    // Lines 3 and 6 take nothing from the input; the feedback first writes into them when the
    // earliest of the other lines hands its impulse on.
    float earliest = designLength(0);
    for (int i : {1, 2, 4, 5, 7})
        earliest = std::min(earliest, designLength(i));
    const int beforeFirstEcho = int(earliest) - 1;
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
        settleLengths(c.expected > 4000.0f ? 12000 : 8000);
        // An impulse that reaches every line directly.
        const std::vector<Arrival> arrivals =
            followImpulse(0.01f, -0.005f, kSmoothBrightness, int(c.expected) + 3);
        EXPECT_NEAR(arrivals[c.line].delay, c.expected, lengthTolerance(c.expected)) << c.what;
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

// With one line holding a small steady value and the others empty, the first write into
// every line is that value fed back through the 8x8 Hadamard matrix (entry (i, j) is -1 to the
// number of bits i and j share), scaled by 1/sqrt(8) and the feedback gain of Decay 1.
TEST_F(ChamberTest, FeedbackMixesThroughTheHadamardMatrix) {
    settings.decay = 1.0f;
    constexpr float kHeld = 0.01f;
    // The first read of the held value through the damping low-pass and the DC blocker.
    const float o = kHeld * kSmoothBrightness;
    const float magnitude = o * 0.925f / std::sqrt(8.0f);
    for (int full = 0; full < 8; ++full) {
        chamber->prepare(48000.0);
        std::fill(chamber->lines[full], chamber->lines[full] + WaveguideChamber::kLineLength,
                  kHeld);
        const StereoSample out = step(0.0f, 0.0f);
        for (int i = 0; i < 8; ++i) {
            const int sharedBits = __builtin_popcount(unsigned(i & full));
            const float expected = sharedBits % 2 ? -magnitude : magnitude;
            EXPECT_NEAR(chamber->lines[i][0], expected, magnitude * 1e-4f)
                << "full " << full << " line " << i;
        }
        const bool left = kEdges[full].heardLeft;
        EXPECT_NEAR(left ? out.left : out.right, o * 0.42f, 1e-7f) << full;
        EXPECT_EQ(left ? out.right : out.left, 0.0f) << full;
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

// Loud noise at full decay drives the lines into their soft limit, which bounds what the
// network holds; it does not make the network stable. That comes from the feedback gain below
// one: once the input stops, the ring dies away instead of sitting at the limit.
TEST_F(ChamberTest, LoudNoiseAtFullDecayStaysBoundedAndDiesAwayWhenItStops) {
    // Four lines at 0.42 feed each output; a DC blocker can at most double a line's value.
    const float outputBound = 4.0f * 0.42f * 2.0f * kCeiling;
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    for (ShapeMode mode : {ShapeMode::Prism, ShapeMode::Smooth}) {
        SCOPED_TRACE("mode " + std::to_string(shapeModeIndex(mode)));
        chamber->prepare(48000.0);
        settings = ChamberSettings{};
        settings.decay = 1.0f;
        settings.mode = mode;
        settings.tune = mode == ShapeMode::Prism ? 36.0f : 72.0f;
        settings.stereo = 0.7f;
        auto moveEdges = [this](int n) { // keep the edges moving
            settings.angle = static_cast<float>(n) * 2e-4f;
            settings.sides = 3.0f + 9.0f * (0.5f + 0.5f * std::sin(static_cast<float>(n) * 1e-5f));
        };
        float peak = 0.0f, held = 0.0f;
        constexpr int kNoise = 48000 * 4;
        for (int n = 0; n < kNoise; ++n) {
            moveEdges(n);
            const StereoSample out = step(dist(rng), dist(rng));
            peak = std::max({peak, std::fabs(out.left), std::fabs(out.right)});
        }
        for (const auto& line : chamber->lines)
            for (float x : line)
                held = std::max(held, std::fabs(x));
        EXPECT_LE(peak, outputBound);
        EXPECT_GT(peak, 0.5f);
        EXPECT_GT(held, 1.0f) << "the noise never reached the soft limit";

        // Then silence: the energy of each half second falls, to a millionth within three
        // seconds.
        double first = 0.0, last = 0.0;
        for (int window = 0; window < 6; ++window) {
            double energy = 0.0;
            for (int n = 0; n < 24000; ++n) {
                moveEdges(kNoise + window * 24000 + n);
                const StereoSample out = step(0.0f, 0.0f);
                energy += double(out.left) * out.left + double(out.right) * out.right;
            }
            if (window == 0) first = energy;
            EXPECT_LT(energy, window == 0 ? 1e30 : last) << "window " << window;
            last = energy;
        }
        EXPECT_GT(first, 1.0);
        EXPECT_LT(last, first * 1e-6);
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
