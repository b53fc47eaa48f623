#pragma once
// The polygon contour in bulk: side-count constants made once, batches of contour
// evaluations (evaluated by LaneKernels), and the blend between whole side counts, all with
// the arithmetic of polygonRadius and morphedPolygonRadius.
#include "FastMath.h"
#include "SoundConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Values that depend only on the whole side count, made once at start-up with the same
// operations the scalar contour uses on every call.
struct SideConstants {
    float sector;        // 2 pi / n
    float halfSector;    // sector / 2
    float cosHalfSector; // cos(pi / n): the radius at an edge midpoint
    float inverseSector; // 1 / sector, only to estimate the whole number of sectors
    // sector split so that a multiple up to 63 of the high part is exact in float.
    float sectorHigh;
    float sectorLow;
};

// The fields of SideConstants after the first, by index.
enum SideField { kSector, kHalfSector, kCosHalfSector, kInverseSector, kSectorHigh, kSectorLow };
constexpr int kSideFields = 6;

// The same values four times over, ready to load into four lanes.
struct SideLanes {
    alignas(16) float values[kSideFields][4];
};

// Each field for every side count in one row of sixteen (indexed by the count; the unused
// entries hold zero), so that a wide build picks a pack's values from one register.
struct SideColumns {
    alignas(64) float values[kSideFields][16];
};

struct SideTable {
    SideConstants bySides[13]; // indexed by the side count; entries below 3 are unused
    SideLanes lanesBySides[13];
    SideColumns columns;
};
extern const SideTable kSideTable;

// Contour evaluations in bulk: entry k is the radius in the four directions
// angle[4k..4k+3] for the whole side count sides[k] (3..12) and star depth star[k].
// Evaluation fills radius; bounding fills low and high instead, between which
// polygonRadius's own value lies for certain, and offset, its exact edge offset (NaN where
// the fast remainder does not apply, and the bounds NaN too).
struct RadiusBatch {
    static constexpr int32_t kCapacity = 64;
    int32_t count = 0;
    alignas(32) float angle[4 * kCapacity];
    int32_t sides[kCapacity];
    float star[kCapacity];
    alignas(32) float radius[4 * kCapacity];
    alignas(32) float low[4 * kCapacity];
    alignas(32) float high[4 * kCapacity];
    alignas(32) float offset[4 * kCapacity];

    // Fills one entry; count is the caller's to set, so that a loop filling many entries
    // keeps its own index in a register.
    void put(int32_t entry, fastmath::F4 directions, int32_t n, float depth) {
        fastmath::store(angle + 4 * entry, directions);
        sides[entry] = n;
        star[entry] = depth;
    }
    int32_t add(fastmath::F4 directions, int32_t n, float depth) {
        put(count, directions, n, depth);
        return count++;
    }
    fastmath::F4 result(int32_t entry) const { return fastmath::load(radius + 4 * entry); }
};

// How morphedPolygonRadius blends the two whole side counts around a fractional one.
struct SideMorph {
    int32_t lower;
    int32_t upper;
    bool blends; // false: the lower count's radius alone
    float t2;    // t * t
    float curve; // 3 - 2t
};

inline SideMorph sideMorph(float sides) {
    const float x = std::clamp(sides, 3.0f, 12.0f);
    const int32_t n = static_cast<int32_t>(std::floor(x));
    const float t = x - static_cast<float>(n);
    const int32_t nNext = std::min(n + 1, 12);
    return {n, nNext, !(t < kWholeSidesThreshold) && nNext != n, t * t, 3.0f - 2.0f * t};
}

inline fastmath::F4 blendRadii(fastmath::F4 lower, fastmath::F4 upper, const SideMorph& m) {
    using namespace fastmath;
    return m.blends ? lower + (upper - lower) * splat(m.t2) * splat(m.curve) : lower;
}
