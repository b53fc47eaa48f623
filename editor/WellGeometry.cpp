#include "editor/WellGeometry.h"
#include "dsp/LaneKernels.h"
#include "dsp/PolygonContour.h"
#include "dsp/PolygonLanes.h"
#include "dsp/SoundConstants.h"
#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
// Must stay 2 pi over kWellContourPoints, as the next must for kWellChamberPoints, or the points
// no longer go round exactly once.
constexpr float kContourStep = 0.049087387f; // 2 pi / 128
constexpr float kChamberStep = 0.7853982f;   // 2 pi / 8

// The engine's published values are read without a lock; a torn or unset value must not
// turn the whole picture into NaN.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

WellPoint pointAt(float radius, float angle) {
    return {kWellCentreX + radius * std::cos(angle), kWellCentreY + radius * std::sin(angle)};
}

// The contour's sample angles are fixed: their cosines and sines are taken once (the same
// values pointAt would take each time).
struct ContourDirections {
    float cosine[kWellContourPoints], sine[kWellContourPoints];
    ContourDirections() {
        for (int32_t j = 0; j < kWellContourPoints; ++j) {
            const float a = float(j) * kContourStep - kHalfPi;
            cosine[j] = std::cos(a);
            sine[j] = std::sin(a);
        }
    }
};
const ContourDirections kDirections;

WellPoint contourPointAt(float radius, int32_t j) {
    return {kWellCentreX + radius * kDirections.cosine[j],
            kWellCentreY + radius * kDirections.sine[j]};
}

// The shaper's contour in bulk, as its fast stages evaluate it: the lane kernels of the
// widest instruction set this processor has, in their library-exact form, give each radius
// bit for bit as morphedPolygonRadius would, at a fraction of the cost of its three cosines
// and remainder a direction (the C library's cosine is slow on some systems).
const LaneKernels& contourKernels() {
    static const LaneKernels* const kernels = avx512LaneKernels() ? avx512LaneKernels()
                                              : wideLaneKernels() ? wideLaneKernels()
                                                                  : &kBaselineLaneKernels;
    return *kernels;
}

// morphedPolygonRadius(angles[i], sides, star) for n directions (a multiple of four).
void morphedRadii(const float* angles, int32_t n, float sides, float star, float* out) {
    const SideMorph morph = sideMorph(sides);
    const int32_t packsPerBatch =
        morph.blends ? RadiusBatch::kCapacity / 2 : RadiusBatch::kCapacity;
    RadiusBatch batch;
    for (int32_t first = 0; first < n; first += 4 * packsPerBatch) {
        const int32_t packs = std::min(packsPerBatch, (n - first) / 4);
        batch.count = 0;
        for (int32_t p = 0; p < packs; ++p) {
            const fastmath::F4 directions = fastmath::load(angles + first + 4 * p);
            batch.add(directions, morph.lower, star);
            if (morph.blends) batch.add(directions, morph.upper, star);
        }
        contourKernels().radiiAsLibrary(batch);
        const int32_t perPack = morph.blends ? 2 : 1;
        for (int32_t p = 0; p < packs; ++p) {
            const fastmath::F4 lower = batch.result(perPack * p);
            const fastmath::F4 upper = morph.blends ? batch.result(perPack * p + 1) : lower;
            fastmath::store(out + first + 4 * p, blendRadii(lower, upper, morph));
        }
    }
}
} // namespace

const wchar_t* const kWellHint =
    L"DRAG HORIZONTAL: MORPH SIDES   \u00B7   DRAG VERTICAL: STAR DEPTH   \u00B7   WHEEL: "
    L"ROTATE GEOMETRY";

bool hitPolygonWell(float x, float y) {
    const float dx = x - kWellCentreX, dy = y - kWellCentreY;
    return dx * dx + dy * dy <= kWellDiscRadius * kWellDiscRadius;
}

WellColours wellColoursForShapeMode(ShapeMode shapeMode) {
    // Rows are looked up by shapeModeIndex, so their order has to follow the mode numbering.
    static const WellColours kColours[kShapeModeCount] = {
        {0xFFD8DCE2, 0xFFD88A38}, // smooth
        {0xFFE08A38, 0xFFE6B870}, // star fold
        {0xFFA6B6C6, 0xFFDEE2E6}, // glass prism
        {0xFFCC844A, 0xFFB2AA9C}, // wood body
    };
    return kColours[shapeModeIndex(shapeMode)];
}

ShapeMode wellShapeMode(int32_t stored) {
    return stored >= 0 && stored < kShapeModeCount ? shapeModeOf(stored) : ShapeMode::Smooth;
}

void computeWellGeometry(const ParameterSet& params, const LiveSnapshot& snapshot,
                         WellGeometry& out) {
    out.colours = wellColoursForShapeMode(wellShapeMode(params.ShapeMode));
    const float envelope = std::min(std::max(finiteOr(snapshot.envelope, 0.0f), 0.0f), 1.0f);
    const float w = (envelope * 0.06f + 0.94f) * kWellContourRadius;
    out.baseRadius = w;

    const ParameterRow& sides = kParameterTable[kSides];
    const float rawSides = finiteOr(snapshot.sides, sides.low);
    const float s = std::min(std::max(rawSides, sides.low), sides.high);
    const float t = finiteOr(snapshot.star, 0.0f);
    const float rho = finiteOr(snapshot.angle, 0.0f);
    const float sigma = finiteOr(params.Stereo, 0.0f) * kHalfPi + rho;

    // The main contour, the ghost and the chamber's tips in one evaluation.
    constexpr int32_t kGhostAt = kWellContourPoints, kChamberAt = 2 * kWellContourPoints;
    alignas(16) float angles[kChamberAt + kWellChamberPoints];
    alignas(16) float radii[kChamberAt + kWellChamberPoints];
    static_assert((kChamberAt + kWellChamberPoints) % 4 == 0, "whole packs of four directions");
    for (int32_t j = 0; j < kWellContourPoints; ++j) {
        const float a = float(j) * kContourStep - kHalfPi;
        angles[j] = a - rho;
        angles[kGhostAt + j] = a - sigma;
    }
    for (int32_t k = 0; k < kWellChamberPoints; ++k)
        angles[kChamberAt + k] = float(k) * kChamberStep - kHalfPi;
    morphedRadii(angles, kChamberAt + kWellChamberPoints, s, t, radii);

    for (int32_t j = 0; j < kWellContourPoints; ++j) {
        const float r1 = radii[j] * w;
        const float r3 = radii[kGhostAt + j] * w;
        const float scope = finiteOr(snapshot.scope[j / 2], 0.0f);
        const float r2 = std::min(std::max(scope * 28.0f + r1, 34.0f), 180.0f);
        out.main[j] = contourPointAt(r1, j);
        out.ghost[j] = contourPointAt(r3, j);
        out.scope[j] = contourPointAt(r2, j);
    }

    out.showGhost = params.Stereo > 0.02f;
    out.showChamber = params.Chamber > 0.02f;
    const float alpha = std::min(std::max(params.Chamber * 115.0f + 30.0f, 20.0f), 150.0f);
    out.chamberAlpha = std::isfinite(alpha) ? int32_t(alpha) : 20;
    for (int32_t k = 0; k < kWellChamberPoints; ++k) {
        out.chamber[k] = pointAt(radii[kChamberAt + k] * w, angles[kChamberAt + k] + rho);
    }

    // The markers sit on the base circle, spaced by the unrounded side count, so a
    // fractional count leaves a gap where the ring does not close. They start at the
    // contour's reference vertex (the angle rho), so for a whole count each marks a vertex.
    out.markerCount =
        std::min(std::max(roundHalfAway(rawSides), int32_t(sides.low)), kWellMaxMarkers);
    const float step = kTwoPi / (rawSides > 0.0f ? rawSides : s);
    for (int32_t i = 0; i < out.markerCount; ++i)
        out.markers[i] = pointAt(w, float(i) * step + rho);
}

// SpinHz is left out because just the readout shows it, and that box ends at y 94, above the
// contents area that starts at 102.
void addWellContentsKey(TileKey& key, const ParameterSet& params, const LiveSnapshot& snapshot,
                        bool dragging) {
    // The parameters computeWellGeometry and formatWellNote read.
    key.add(uint32_t(params.ShapeMode));
    key.addFloat(params.Stereo);
    key.addFloat(params.Chamber);
    key.addFloat(params.TuneMidi);
    key.addFloat(snapshot.sides);
    key.addFloat(snapshot.star);
    key.addFloat(snapshot.angle);
    key.addFloat(snapshot.envelope);
    for (float v : snapshot.scope)
        key.addFloat(v);
    key.add(dragging ? 1u : 0u);
}

void formatWellSides(const LiveSnapshot& snapshot, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kWellNumberTextSize, L"%.2f", double(snapshot.sides));
}

void formatWellNote(const ParameterSet& params, wchar_t* text) {
    if (!text) return;
    const int32_t n = rootNote(params.TuneMidi);
    // Note 57 takes name 57 % 12 = 9 and octave 57 / 12 - 1 = 3. The note must not be negative, or
    // the remainder would index before the table.
    std::swprintf(text, kWellNumberTextSize, L"%ls%d", kNoteNamesWide[n % 12], n / 12 - 1);
}

void formatWellReadout(const ParameterSet& params, const LiveSnapshot& snapshot, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kWellReadoutTextSize, L"STAR %d%% \u00B7 SPIN %.2f Hz",
                  roundHalfAway(snapshot.star * 100.0f), double(params.SpinHz));
}
