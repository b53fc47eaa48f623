#include "PolygonContour.h"
#include "SoundConstants.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTwoPi = kTwoPiF;
constexpr float kPi = kPiF;
constexpr int32_t kMinSides = kFewestSides;
constexpr int32_t kMaxSides = kMostSides;
} // namespace

float polygonRadius(float angle, int32_t sides, float star) {
    return polygonRadiusAtOffset(polygonEdgeOffset(angle, sides), sides, star);
}

float polygonEdgeOffset(float angle, int32_t sides) {
    const int32_t n = std::clamp(sides, kMinSides, kMaxSides);
    const float sector = kTwoPi / static_cast<float>(n);
    float a = std::fmod(angle, sector);
    if (a < 0.0f) a += sector;
    return a - sector * 0.5f;
}

float polygonRadiusAtOffset(float f, int32_t sides, float star) {
    const int32_t n = std::clamp(sides, kMinSides, kMaxSides);
    const float sector = kTwoPi / static_cast<float>(n);
    const float cosPinch = star > kStarThreshold ? std::cos(f * kPi / sector) : 0.0f;
    return polygonRadiusFromCosines(std::cos(f), cosPinch, sides, star);
}

float polygonRadiusFromCosines(float cosOffset, float cosPinch, int32_t sides, float star) {
    const int32_t n = std::clamp(sides, kMinSides, kMaxSides);
    const float sector = kTwoPi / static_cast<float>(n);

    // Distance from the centre to the edge of the n-gon inscribed in the unit circle.
    float r = std::cos(sector * 0.5f) / std::max(cosOffset, kContourFloor);
    r = std::min(r, 1.0f);
    if (star <= kStarThreshold) return r;

    // Pinch the edge midpoints inward while the vertices stay put: an n-pointed star
    // (cosPinch is 1 at an edge midpoint, 0 at a vertex).
    const float m = cosPinch;
    return std::max((1.0f - m * m * star * kStarPinch) * r, kContourFloor);
}

float morphedPolygonRadius(float angle, float sides, float star) {
    const float x = std::clamp(sides, static_cast<float>(kMinSides), static_cast<float>(kMaxSides));
    const int32_t n = static_cast<int32_t>(std::floor(x));
    const float t = x - static_cast<float>(n);

    const float r0 = polygonRadius(angle, n, star);
    if (t < kWholeSidesThreshold) return r0;
    const int32_t nNext = std::min(n + 1, kMaxSides);
    if (nNext == n) return r0;

    // Smoothstep between the neighbouring whole counts, so a sweep of Sides never kinks.
    const float r1 = polygonRadius(angle, nNext, star);
    return r0 + (r1 - r0) * (t * t) * (3.0f - 2.0f * t);
}
