// The lane kernels of every build this processor runs (the baseline and, where present, the
// AVX2 and AVX-512 ones) against the C library, over the inputs the engine gives them.
#include "dsp/LaneKernels.h"
#include "dsp/PolygonContour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<const LaneKernels*> builds() {
    std::vector<const LaneKernels*> all = {&kBaselineLaneKernels};
    if (wideLaneKernels()) all.push_back(wideLaneKernels());
    if (avx512LaneKernels()) all.push_back(avx512LaneKernels());
    return all;
}

uint32_t bitsOf(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

float fromBits(uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Floats apart, counting across zero (0 for equal values, NaN with NaN).
int64_t ulpsApart(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    auto ordered = [](float x) {
        const int64_t b = bitsOf(x);
        return b & 0x80000000 ? -(b & 0x7fffffff) : b;
    };
    return std::llabs(ordered(a) - ordered(b));
}

// Every stride-th float from 0 to limit (about a million of them), each with both signs,
// padded to whole packs.
std::vector<float> sweep(float limit, uint32_t stride) {
    std::vector<float> xs;
    for (uint32_t b = 0; b <= bitsOf(limit); b += stride) {
        xs.push_back(fromBits(b));
        xs.push_back(-fromBits(b));
    }
    while (xs.size() % 8)
        xs.push_back(0.0f);
    return xs;
}

using ArrayFunction = void (*)(const float*, float*, int32_t);

// Runs fn over xs in pieces of at most 256 floats (the kernels' limit).
std::vector<float> evaluate(ArrayFunction fn, const std::vector<float>& xs) {
    std::vector<float> out(xs.size());
    for (size_t i = 0; i < xs.size(); i += 256)
        fn(xs.data() + i, out.data() + i, int32_t(std::min<size_t>(256, xs.size() - i)));
    return out;
}

} // namespace

TEST(LaneKernels, CosineAsLibraryHasTheLibrarysBitsOverItsRange) {
    std::vector<float> xs = sweep(1.6f, 1021);
    // The branch points of the library and of the decision, and what lies outside.
    for (float edge : {0.785f, 0.78539816f, 1.5f, 1.56f, 1.5707964f, 1.6f})
        for (int k = -40; k <= 40; ++k)
            xs.push_back(fromBits(uint32_t(int64_t(bitsOf(edge)) + k)));
    for (float special : {2.0f, -7.5f, 1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()})
        xs.push_back(special);
    while (xs.size() % 8)
        xs.push_back(0.0f);
    for (const LaneKernels* k : builds()) {
        const std::vector<float> out = evaluate(k->cosAsLibrary, xs);
        int64_t mismatches = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            const float expected = std::cos(xs[i]);
            if (bitsOf(out[i]) != bitsOf(expected) && !(std::isnan(out[i]) && std::isnan(expected)))
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << k->name << " over " << xs.size() << " inputs";
    }
}

TEST(LaneKernels, FastCosineStaysWithinItsBoundOfTheLibrary) {
    const std::vector<float> xs = sweep(1.5709f, 1019);
    for (const LaneKernels* k : builds()) {
        const std::vector<float> out = evaluate(k->cos, xs);
        float worst = 0.0f;
        for (size_t i = 0; i < xs.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - std::cos(xs[i])));
        // The bound leaves room for rounding the bounds and for another library; the
        // polynomial itself must keep its measured worst case.
        EXPECT_LE(worst, 1.3e-7f) << k->name;
        EXPECT_LT(worst, kFastCosineBound) << k->name;
    }
}

// Close to the library everywhere the engine uses them, and equal to it in the great
// majority of cases. tanh follows the library's formula with e^x - 1 in float, and both it
// and the library are up to 2 ulps from the exact value, so they can be 3 apart.
TEST(LaneKernels, SineTanhAndAtan2FollowTheLibrary) {
    std::mt19937 random(11);
    using Kernel = ArrayFunction LaneKernels::*;
    struct Case {
        const char* name;
        Kernel kernel;
        float (*library)(float);
        float lowest, highest;
        int64_t mostUlps;
        double leastAgreement;
    };
    auto sinf = [](float x) { return std::sin(x); };
    auto tanhf = [](float x) { return std::tanh(x); };
    const Case cases[] = {
        {"sin", &LaneKernels::sin, sinf, 0.0f, 4.7f, 1, 0.95}, // the StarFold fold reaches 3.78
        // the shaper's limit and the chamber's ceiling
        {"tanh", &LaneKernels::tanh, tanhf, -12.0f, 12.0f, 3, 0.9},
        // near zero, where e^x - 1 cancels
        {"tanh near 0", &LaneKernels::tanh, tanhf, -0.01f, 0.01f, 2, 0.9},
    };
    for (const LaneKernels* k : builds()) {
        for (const Case& c : cases) {
            std::uniform_real_distribution<float> uniform(c.lowest, c.highest);
            std::vector<float> xs(100000);
            for (float& x : xs)
                x = uniform(random);
            const std::vector<float> out = evaluate(k->*c.kernel, xs);
            int64_t agree = 0;
            for (size_t i = 0; i < xs.size(); ++i) {
                const float expected = c.library(xs[i]);
                ASSERT_LE(ulpsApart(out[i], expected), c.mostUlps)
                    << k->name << " " << c.name << "(" << xs[i] << ")";
                agree += out[i] == expected;
            }
            EXPECT_GE(double(agree) / xs.size(), c.leastAgreement) << k->name << " " << c.name;
        }

        // atan2 of splitter outputs: any signs, magnitudes over many octaves, and the
        // library's special cases.
        std::vector<float> ys, xs;
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), octave(-30.0f, 3.0f);
        for (int i = 0; i < 100000; ++i) {
            const float scale = std::exp2(octave(random));
            ys.push_back(unit(random) * scale);
            xs.push_back(unit(random) * scale);
        }
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float specials[][2] = {{0.0f, -1.0f},  {-0.0f, -1.0f}, {-0.0f, 1.0f},
                                     {0.0f, 0.0f},   {-0.0f, -0.0f}, {1.0f, 0.0f},
                                     {-1.0f, -0.0f}, {inf, 2.0f},    {2.0f, -inf},
                                     {nan, 1.0f},    {1.0f, nan},    {1e-30f, -1e30f}};
        for (const auto& s : specials) {
            ys.push_back(s[0]);
            xs.push_back(s[1]);
        }
        while (xs.size() % 8) {
            ys.push_back(1.0f);
            xs.push_back(1.0f);
        }
        std::vector<float> out(xs.size());
        for (size_t i = 0; i < xs.size(); i += 256)
            k->atan2(ys.data() + i, xs.data() + i, out.data() + i,
                     int32_t(std::min<size_t>(256, xs.size() - i)));
        int64_t agree = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            const float expected = std::atan2(ys[i], xs[i]);
            ASSERT_LE(ulpsApart(out[i], expected), 1)
                << k->name << " atan2(" << ys[i] << ", " << xs[i] << ")";
            if (expected == 0.0f) {
                EXPECT_EQ(std::signbit(out[i]), std::signbit(expected));
            }
            agree += bitsOf(out[i]) == bitsOf(expected);
        }
        EXPECT_GE(double(agree) / xs.size(), 0.9) << k->name << " atan2";
    }
}

namespace {

// Directions all over the engine's range and beyond it, some on and beside sector
// boundaries, for every side count and a spread of star depths.
RadiusBatch testBatch(std::mt19937& random) {
    std::uniform_real_distribution<float> angle(-6.0f, 26.0f), star(0.0f, 1.0f);
    RadiusBatch b;
    for (int32_t e = 0; e < RadiusBatch::kCapacity - 1; ++e) {
        const int32_t sides = 3 + e % 10;
        const float sector = 6.2831855f / float(sides);
        alignas(16) float a[4];
        for (float& x : a)
            x = angle(random);
        if (e % 3 == 0) { // exactly on a vertex, and one float either side of one
            a[1] = float(int(a[1] / sector)) * sector;
            a[2] = std::nextafter(a[1], 100.0f);
            a[3] = -std::nextafter(a[1], -100.0f);
        }
        if (e % 7 == 0) a[0] = e % 2 ? 3.0e6f : std::numeric_limits<float>::quiet_NaN();
        const float depths[] = {0.0f, 0.001f, 0.0011f, star(random), 1.0f};
        b.add(fastmath::load(a), sides, depths[e % 5]);
    }
    return b;
}

} // namespace

TEST(LaneKernels, LibraryRadiiArePolygonRadiusBitForBit) {
    std::mt19937 random(5);
    for (const LaneKernels* k : builds()) {
        for (int round = 0; round < 300; ++round) {
            RadiusBatch b = testBatch(random);
            k->radiiAsLibrary(b);
            for (int32_t lane = 0; lane < 4 * b.count; ++lane) {
                const float expected =
                    polygonRadius(b.angle[lane], b.sides[lane / 4], b.star[lane / 4]);
                ASSERT_EQ(bitsOf(b.radius[lane]), bitsOf(expected))
                    << k->name << ": angle " << b.angle[lane] << ", " << b.sides[lane / 4]
                    << " sides, star " << b.star[lane / 4];
            }
        }
    }
}

TEST(LaneKernels, RadiusBoundsHoldTheExactRadiusAndMostlyPinIt) {
    std::mt19937 random(6);
    for (const LaneKernels* k : builds()) {
        int64_t lanes = 0, pinned = 0;
        for (int round = 0; round < 300; ++round) {
            RadiusBatch b = testBatch(random);
            k->boundRadii(b);
            for (int32_t lane = 0; lane < 4 * b.count; ++lane) {
                const float angle = b.angle[lane];
                const int32_t sides = b.sides[lane / 4];
                if (std::isnan(b.offset[lane])) { // left to the scalar contour
                    EXPECT_TRUE(std::isnan(b.low[lane]) && std::isnan(b.high[lane]));
                    EXPECT_TRUE(std::isnan(angle) || std::fabs(angle) > 1e5f) << angle;
                    continue;
                }
                const float exact = polygonRadius(angle, sides, b.star[lane / 4]);
                ASSERT_EQ(bitsOf(b.offset[lane]), bitsOf(polygonEdgeOffset(angle, sides)))
                    << k->name << ": angle " << angle << ", " << sides << " sides";
                ASSERT_TRUE(b.low[lane] <= exact && exact <= b.high[lane])
                    << k->name << ": angle " << angle << ", " << sides << " sides: " << exact
                    << " outside " << b.low[lane] << ".." << b.high[lane];
                ++lanes;
                pinned += b.low[lane] == b.high[lane];
            }
        }
        EXPECT_GT(double(pinned) / lanes, 0.85) << k->name;
    }
}

TEST(LaneKernels, FastRadiiStayCloseToPolygonRadius) {
    std::mt19937 random(7);
    for (const LaneKernels* k : builds()) {
        for (int round = 0; round < 100; ++round) {
            RadiusBatch b = testBatch(random);
            k->radii(b);
            for (int32_t lane = 0; lane < 4 * b.count; ++lane) {
                const float expected =
                    polygonRadius(b.angle[lane], b.sides[lane / 4], b.star[lane / 4]);
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(b.radius[lane]));
                    continue;
                }
                ASSERT_NEAR(b.radius[lane], expected, 1e-6f)
                    << k->name << ": angle " << b.angle[lane];
            }
        }
    }
}
