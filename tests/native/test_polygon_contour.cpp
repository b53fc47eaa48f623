/*
 * Checks polygonRadius, the distance from the centre to the edge of a regular polygon inscribed in
 * the unit circle, whose edges a star depth can pull inwards, and morphedPolygonRadius, which
 * blends two whole side counts. Fixed numbers pin the vertices and edge midpoints, and symmetry,
 * range and clamping cover the angles between. The morph test takes its expected values from
 * polygonRadius, so a failure there may start in the plain function.
 */
#include "dsp/PolygonContour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTol = 1e-5f;

// Vertices lie at multiples of 2 pi / n, so half a sector past the one at angle 0 is pi / n. The
// plain radius there is cos(pi / n), its smallest value: 0.5 for a triangle.
float edgeMidpoint(int sides) {
    return kPi / static_cast<float>(sides);
}
} // namespace

TEST(PolygonRadius, VerticesTouchTheUnitCircleForEverySideCount) {
    for (int n = 3; n <= 12; ++n) {
        for (float star : {0.0f, 0.5f, 1.0f}) {
            for (int k = 0; k < n; ++k) {
                const float vertex = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
                EXPECT_NEAR(polygonRadius(vertex, n, star), 1.0f, kTol)
                    << "n=" << n << " k=" << k << " star=" << star;
            }
        }
    }
}

TEST(PolygonRadius, EdgeMidpointIsPlainOrStarPinched) {
    struct Case {
        int sides;
        float star;
        float expected;
    };
    // The star depth scales the midpoint by 1 - 0.64 * star. A triangle at 0.7 gives 0.5 * 0.552 =
    // 0.276, still above the floor of 0.2.
    const Case cases[] = {
        {3, 0.0f, 0.5f},
        {4, 0.0f, 0.70710678f},
        {6, 0.0f, 0.86602540f},
        {12, 0.0f, 0.96592583f},
        {6, 0.5f, 0.86602540f * (1.0f - 0.32f)},
        {12, 1.0f, 0.96592583f * 0.36f},
        {4, 1.0f, 0.70710678f * 0.36f},
        {3, 1.0f, 0.2f}, // 0.5 * 0.36 = 0.18 is held at the floor
        {3, 0.7f, 0.5f * (1.0f - 0.448f)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(polygonRadius(edgeMidpoint(c.sides), c.sides, c.star), c.expected, kTol)
            << "n=" << c.sides << " star=" << c.star;
    }
}

TEST(PolygonRadius, StarDepthUpToThresholdGivesThePlainPolygon) {
    const float mid = edgeMidpoint(5);
    const float plain = polygonRadius(mid, 5, 0.0f);
    // Exact equality shows that the pinch is skipped up to and including 0.001: even a factor of 1
    // - 0.00064 would change the float.
    EXPECT_EQ(polygonRadius(mid, 5, 0.001f), plain);
    EXPECT_EQ(polygonRadius(mid, 5, -0.3f), plain);
    EXPECT_LT(polygonRadius(mid, 5, 0.0011f), plain);
}

TEST(PolygonRadius, IsPeriodicPerSectorAndMirrorSymmetric) {
    for (int n = 3; n <= 12; ++n) {
        const float sector = 2.0f * kPi / static_cast<float>(n);
        for (float theta = 0.05f; theta < 2.0f * kPi; theta += 0.37f) {
            const float r = polygonRadius(theta, n, 0.6f);
            EXPECT_NEAR(polygonRadius(theta + sector, n, 0.6f), r, 1e-4f) << n << " " << theta;
            EXPECT_NEAR(polygonRadius(theta - 2.0f * kPi, n, 0.6f), r, 1e-4f) << n << " " << theta;
            EXPECT_NEAR(polygonRadius(-theta, n, 0.6f), polygonRadius(2.0f * kPi - theta, n, 0.6f),
                        1e-4f)
                << n << " " << theta;
        }
    }
}

TEST(PolygonRadius, StaysWithinItsRangeEverywhere) {
    for (int n = 3; n <= 12; ++n) {
        for (float star : {0.0f, 0.3f, 1.0f}) {
            // Seven radians is more than a full turn, so both directions also cover the wrap.
            for (float theta = -7.0f; theta < 7.0f; theta += 0.013f) {
                const float r = polygonRadius(theta, n, star);
                EXPECT_GE(r, 0.2f);
                EXPECT_LE(r, 1.0f);
            }
        }
    }
}

TEST(PolygonRadius, SideCountIsClampedToThreeThroughTwelve) {
    for (float theta : {0.3f, 1.1f, -2.0f}) {
        EXPECT_EQ(polygonRadius(theta, 2, 0.4f), polygonRadius(theta, 3, 0.4f));
        EXPECT_EQ(polygonRadius(theta, -5, 0.4f), polygonRadius(theta, 3, 0.4f));
        EXPECT_EQ(polygonRadius(theta, 13, 0.4f), polygonRadius(theta, 12, 0.4f));
    }
}

TEST(MorphedPolygonRadius, BlendsWholeCountsBySmoothstep) {
    struct Case {
        float sides;
        int lower;
        int upper;
        float weight; // smoothstep of the fractional part
    };
    // For 4.25 the weight is 3 * 0.0625 - 2 * 0.015625 = 0.15625. Where both counts are equal the
    // weight drops out, so 12.7 must give the plain twelve-sided radius and 2.5 the triangle.
    const Case cases[] = {
        {4.0f, 4, 5, 0.0f},
        {4.5f, 4, 5, 0.5f},
        {4.25f, 4, 5, 0.15625f},
        {7.75f, 7, 8, 0.84375f},
        {11.5f, 11, 12, 0.5f},
        {4.0009f, 4, 5, 0.0f},
        {4.005f, 4, 5, 3.0f * 0.005f * 0.005f - 2.0f * 0.005f * 0.005f * 0.005f},
        {12.0f, 12, 12, 0.0f},
        {12.7f, 12, 12, 0.0f},
        {2.5f, 3, 3, 0.0f},
        {-1.0f, 3, 3, 0.0f},
    };
    for (const Case& c : cases) {
        for (float theta : {0.0f, 0.2f, 0.45f, 1.3f, -0.8f}) {
            const float r0 = polygonRadius(theta, c.lower, 0.3f);
            const float r1 = polygonRadius(theta, c.upper, 0.3f);
            EXPECT_NEAR(morphedPolygonRadius(theta, c.sides, 0.3f), r0 + (r1 - r0) * c.weight,
                        1e-6f)
                << "sides=" << c.sides << " theta=" << theta;
        }
    }
}
