/*
 * Checks the pure arithmetic behind the well's picture against radii, angles, colours and texts
 * worked out by hand. A test fills a parameter set and a live snapshot, runs computeWellGeometry
 * once, then reads the resulting point arrays as distances and angles around the well's centre.
 * The contours are also held to the scalar contour function with exact equality. The last test
 * flattens the geometry and the hub's texts into one list of numbers and compares changes in that
 * list with changes in the tile key.
 */
#include "dsp/PolygonContour.h"
#include "editor/WellGeometry.h"
#include "plugin/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
constexpr float kPi = 3.14159265f;

float radiusOf(WellPoint p) {
    return std::hypot(p.x - kWellCentreX, p.y - kWellCentreY);
}
// The result jumps from pi to -pi on the left side, so callers compare angles through
// std::remainder or use them only inside a periodic function. Screen y grows downward, which makes
// -pi/2 straight up.
float angleOf(WellPoint p) {
    return std::atan2(p.y - kWellCentreY, p.x - kWellCentreX);
}

// Holds the inputs and the result together. Set params and snapshot first, then call compute();
// the reference it returns points into this object, so the Well must outlive it, and a second call
// overwrites the same geometry.
struct Well {
    ParameterSet params;
    LiveSnapshot snapshot;
    WellGeometry geometry{};
    Well(float sides, float star, float angle = 0.0f) {
        snapshot.sides = sides;
        snapshot.star = star;
        snapshot.angle = angle;
    }
    const WellGeometry& compute() {
        computeWellGeometry(params, snapshot, geometry);
        return geometry;
    }
};
} // namespace

TEST(WellGeometry, UnknownShapeModeTakesTheSmoothColours) {
    // Line and second colours of the design, by stored value; 7 and -1 are no mode.
    const struct {
        int32_t stored;
        uint32_t line, second;
    } cases[] = {{0, 0xFFD8DCE2, 0xFFD88A38}, {1, 0xFFE08A38, 0xFFE6B870},
                 {2, 0xFFA6B6C6, 0xFFDEE2E6}, {3, 0xFFCC844A, 0xFFB2AA9C},
                 {7, 0xFFD8DCE2, 0xFFD88A38}, {-1, 0xFFD8DCE2, 0xFFD88A38}};
    // The stored value goes in unchecked, so 7 and -1 reach the colour choice as they are and must
    // come out with the colours of mode 0.
    for (const auto& c : cases) {
        Well well(5.0f, 0.0f);
        well.params.ShapeMode = c.stored;
        const WellGeometry& g = well.compute();
        EXPECT_EQ(g.colours.line, c.line) << c.stored;
        EXPECT_EQ(g.colours.second, c.second) << c.stored;
    }
}

TEST(WellGeometry, PressAreaIsTheDisc) {
    EXPECT_TRUE(hitPolygonWell(375, 292));
    // The edge belongs to the disc: a distance of exactly 186 still hits, 186.1 does not.
    EXPECT_TRUE(hitPolygonWell(375 + 186, 292));
    EXPECT_TRUE(hitPolygonWell(375, 292 - 186));
    EXPECT_FALSE(hitPolygonWell(375 + 186.1f, 292));
    // Both offsets are below 186, but the distance is sqrt(132² + 132²), about 186.7, so a test on
    // the bounding box alone would wrongly accept this point.
    EXPECT_FALSE(hitPolygonWell(375 + 132, 292 + 132)); // the disc's bounding-box corner
}

TEST(WellGeometry, ContourHasAVertexAtTheAngleAndFollowsTheSideCount) {
    // Point 32 points right, along the polygon's reference vertex; point 96 points left,
    // which is the middle of an edge for a triangle (radius 1/2) but a vertex again for
    // twelve sides.
    struct Case {
        float sides, leftRadius;
    };
    for (const Case& c : {Case{3.0f, 0.5f}, Case{12.0f, 1.0f}, Case{4.0f, 1.0f}}) {
        Well well(c.sides, 0.0f);
        const WellGeometry& g = well.compute();
        EXPECT_NEAR(g.baseRadius, 146.64f, 1e-3f);
        EXPECT_NEAR(g.main[32].x, 375.0f + 146.64f, 1e-3f);
        EXPECT_NEAR(g.main[32].y, 292.0f, 1e-3f);
        // For the triangle this is 375 - 73.32 = 301.68; for four and twelve sides it is 375 -
        // 146.64 = 228.36.
        EXPECT_NEAR(g.main[96].x, 375.0f - 146.64f * c.leftRadius, 1e-2f) << c.sides;
        EXPECT_NEAR(g.main[96].y, 292.0f, 1e-3f);
        for (int32_t j = 0; j < kWellContourPoints; ++j) {
            const float a = float(j) * 2.0f * kPi / 128.0f - kPi / 2.0f; // from straight up
            // The remainder folds whole turns away. Point 127 has a = 4.66 while atan2 reports
            // about -1.62; they differ by one turn and must count as equal.
            EXPECT_NEAR(std::remainder(angleOf(g.main[j]) - a, 2 * kPi), 0.0f, 1e-4f);
            // Without signal the scope contour lies on the main one.
            EXPECT_NEAR(g.scope[j].x, g.main[j].x, 1e-3f);
            EXPECT_NEAR(g.scope[j].y, g.main[j].y, 1e-3f);
        }
    }
}

TEST(WellGeometry, ContoursAreTheShapersContourFunctionBitForBit) {
    // The well evaluates the contour in bulk; every radius must be the one the scalar contour
    // function gives, whole and fractional side counts (at and beside the blend's threshold),
    // flat and pinched, turned either way and by many turns.
    const float sides[] = {3.0f, 4.5f, 5.0009f, 5.001f, 7.37f, 11.99f, 12.0f, 2.0f, 14.0f};
    const float stars[] = {0.0f, 0.001f, 0.0011f, 0.35f, 1.0f, 1.7f};
    const float angles[] = {0.0f, 0.3f, -2.1f, 6.28f, 40.0f, 3.0e6f};
    for (float n : sides)
        for (float t : stars)
            for (float rho : angles) {
                // A fresh Well for each combination, so nothing from the previous one can carry
                // over.
                Well well(n, t, rho);
                well.params.Stereo = 0.37f;
                well.snapshot.envelope = 0.6f;
                const WellGeometry& g = well.compute();
                // The ghost's turn is the contour's angle plus Stereo times a quarter turn, here
                // 0.37 * 1.5708 = 0.581 on top of rho.
                const float sigma = 0.37f * (kPi / 2.0f) + rho;
                for (int32_t j = 0; j < kWellContourPoints; ++j) {
                    // The step is 2 pi / 128 and the start -pi/2, written as float literals. The
                    // comparisons below are exact, so a constant or an order of operations that
                    // rounds differently would fail them.
                    const float a = float(j) * 0.049087387f - 1.5707964f;
                    // Turning the contour leaves the points at their fixed angles a and looks the
                    // radius up at a - rho instead. The base radius is taken from the result, so
                    // this test does not judge the envelope's effect on it.
                    const float main = morphedPolygonRadius(a - rho, n, t) * g.baseRadius;
                    const float ghost = morphedPolygonRadius(a - sigma, n, t) * g.baseRadius;
                    ASSERT_EQ(g.main[j].x, kWellCentreX + main * std::cos(a))
                        << n << " sides, star " << t << ", angle " << rho << ", point " << j;
                    ASSERT_EQ(g.main[j].y, kWellCentreY + main * std::sin(a));
                    ASSERT_EQ(g.ghost[j].x, kWellCentreX + ghost * std::cos(a));
                    ASSERT_EQ(g.ghost[j].y, kWellCentreY + ghost * std::sin(a));
                }
                for (int32_t k = 0; k < kWellChamberPoints; ++k) {
                    // The chamber star works the other way round: the radius is looked up at the
                    // unturned angle, in steps of pi/4, and rho is added only when the point is
                    // placed. Its tips therefore travel with the contour.
                    const float reference = float(k) * 0.7853982f - 1.5707964f;
                    const float r = morphedPolygonRadius(reference, n, t) * g.baseRadius;
                    ASSERT_EQ(g.chamber[k].x, kWellCentreX + r * std::cos(reference + rho));
                    ASSERT_EQ(g.chamber[k].y, kWellCentreY + r * std::sin(reference + rho));
                }
            }
}

TEST(WellGeometry, EnvelopeSwellsAndScopePushesOutWithinItsLimits) {
    Well well(6.0f, 0.0f);
    well.snapshot.envelope = 1.0f;
    well.snapshot.scope[0] = 10.0f;  // points 0 and 1 pushed far out
    well.snapshot.scope[1] = -10.0f; // points 2 and 3 pulled far in
    well.snapshot.scope[2] = 0.5f;
    const WellGeometry& g = well.compute();
    EXPECT_NEAR(g.baseRadius, 156.0f, 1e-3f);
    // 180 is the outer limit. Half a unit moves a point by 14, so a value of 10 would otherwise
    // carry it far beyond.
    EXPECT_NEAR(radiusOf(g.scope[0]), 180.0f, 1e-3f);
    EXPECT_NEAR(radiusOf(g.scope[1]), 180.0f, 1e-3f);
    // The pull of -10 is larger than the radius itself; the lower limit of 34 keeps the point from
    // crossing the centre.
    EXPECT_NEAR(radiusOf(g.scope[2]), 34.0f, 1e-3f);
    // Scope value 2 drives points 4 and 5. The offset adds to the contour's own radius at that
    // point, not to the base radius.
    EXPECT_NEAR(radiusOf(g.scope[4]), radiusOf(g.main[4]) + 14.0f, 1e-3f);
}

TEST(WellGeometry, GhostTurnsByTheStereoWidthAndChamberTipsSitOnTheContour) {
    Well turned(5.0f, 0.4f, 0.3f);
    turned.params.Stereo = 1.0f; // a quarter turn: the ghost at a is the main contour at a - pi/2
    const WellGeometry& g = turned.compute();
    EXPECT_TRUE(g.showGhost);
    // A quarter turn is 32 of the 128 points. Starting at 32 keeps j - 32 from going negative.
    for (int32_t j = 32; j < kWellContourPoints; ++j)
        EXPECT_NEAR(radiusOf(g.ghost[j]), radiusOf(g.main[j - 32]), 1e-2f) << j;

    // The angle stays 0 because a turned chamber tip would generally fall between contour points.
    // Upright, tip k lies at k * pi/4, which is point 16 * k: tip 3 meets point 48.
    Well upright(5.0f, 0.4f);
    upright.params.Chamber = 1.0f;
    const WellGeometry& u = upright.compute();
    EXPECT_TRUE(u.showChamber);
    for (int32_t k = 0; k < kWellChamberPoints; ++k) {
        EXPECT_NEAR(u.chamber[k].x, u.main[16 * k].x, 1e-2f) << k;
        EXPECT_NEAR(u.chamber[k].y, u.main[16 * k].y, 1e-2f) << k;
    }
}

TEST(WellGeometry, GhostAndChamberStarShowAboveTwoPercentWithTheirAlpha) {
    struct Case {
        float amount;
        bool shown;
        int32_t alpha;
    };
    // The threshold is strict, so 0.02 itself stays hidden. The alphas fit 30 + 115 * amount
    // without its fraction: 0.03 gives 33.45 and so 33. Alpha is filled in even while the star is
    // hidden.
    for (const Case& c : {Case{0.02f, false, 32}, Case{0.03f, true, 33}, Case{1.0f, true, 145},
                          Case{0.0f, false, 30}}) {
        Well well(5.0f, 0.25f);
        well.params.Stereo = c.amount;
        well.params.Chamber = c.amount;
        const WellGeometry& g = well.compute();
        EXPECT_EQ(g.showGhost, c.shown) << c.amount;
        EXPECT_EQ(g.showChamber, c.shown) << c.amount;
        EXPECT_EQ(g.chamberAlpha, c.alpha) << c.amount;
    }
}

TEST(WellGeometry, MarkersFollowTheUnroundedSideCount) {
    Well well(4.5f, 0.0f, 0.2f);
    const WellGeometry& g = well.compute();
    // 4.5 rounds up to five markers, but their spacing comes from the unrounded count: 360 / 4.5 =
    // 80 degrees. They stand at 0, 80, 160, 240 and 320 degrees plus the angle, which leaves a gap
    // of only 40 before the first.
    ASSERT_EQ(g.markerCount, 5);
    for (int32_t i = 0; i < g.markerCount; ++i) {
        EXPECT_NEAR(radiusOf(g.markers[i]), 146.64f, 1e-3f);
        const float a = float(i) * 80.0f * kPi / 180.0f + 0.2f;
        EXPECT_NEAR(std::remainder(angleOf(g.markers[i]) - a, 2 * kPi), 0.0f, 1e-4f) << i;
    }
    Well many(12.4f, 0.0f);
    EXPECT_EQ(many.compute().markerCount, 12);
}

TEST(WellGeometry, MarkersOfAWholeSideCountSitOnTheContourVertices) {
    for (int32_t n = 3; n <= 12; ++n) {
        Well well(float(n), 0.6f, 0.7f);
        const WellGeometry& g = well.compute();
        ASSERT_EQ(g.markerCount, n);
        for (int32_t i = 0; i < n; ++i) {
            // Taking the angle off brings the marker back into the frame of the contour function,
            // whose first vertex is at 0. With the star at 0.6 the radius falls away between
            // vertices, so a value of 1 shows that the marker sits on one.
            const float relative = angleOf(g.markers[i]) - 0.7f;
            EXPECT_NEAR(morphedPolygonRadius(relative, float(n), 0.6f), 1.0f, 1e-4f)
                << n << " sides, marker " << i;
        }
    }
}

TEST(WellGeometry, TornOrMissingLiveValuesStillGiveAFinitePicture) {
    Well well(NAN, INFINITY, NAN);
    well.snapshot.envelope = NAN;
    // One bad scope value reaches two contour points, here 10 and 11.
    well.snapshot.scope[5] = NAN;
    const WellGeometry& g = well.compute();
    for (int32_t j = 0; j < kWellContourPoints; ++j) {
        EXPECT_TRUE(std::isfinite(g.main[j].x) && std::isfinite(g.main[j].y)) << j;
        EXPECT_TRUE(std::isfinite(g.scope[j].x) && std::isfinite(g.ghost[j].y)) << j;
    }
    for (int32_t i = 0; i < g.markerCount; ++i)
        EXPECT_TRUE(std::isfinite(g.markers[i].x));
}

TEST(WellGeometry, TextsNameTheNoteAndReadTheLiveStar) {
    struct Case {
        float tune;
        const wchar_t* note;
    };
    // Notes are held to C1 through C6, 24 to 84, so 100 reads C6 and 10 reads C1. A fractional
    // tune goes to the nearest note, and 61.5 goes up to 62, D4.
    for (const Case& c : {Case{60.0f, L"C4"}, Case{24.0f, L"C1"}, Case{84.0f, L"C6"},
                          Case{100.0f, L"C6"}, Case{61.5f, L"D4"}, Case{10.0f, L"C1"}}) {
        ParameterSet p;
        p.TuneMidi = c.tune;
        wchar_t text[kWellNumberTextSize];
        formatWellNote(p, text);
        EXPECT_EQ(std::wstring(text), c.note) << c.tune;
    }
    // The star comes from the snapshot and the spin from the parameters. 0.255 is shown as 26% and
    // 4.567 sides as 4.57, so both are rounded, not cut off.
    ParameterSet p;
    p.SpinHz = 0.15f;
    LiveSnapshot s;
    s.sides = 4.567f;
    s.star = 0.255f;
    wchar_t readout[kWellReadoutTextSize], sides[kWellNumberTextSize];
    formatWellReadout(p, s, readout);
    formatWellSides(s, sides);
    EXPECT_EQ(std::wstring(readout), L"STAR 26% \u00B7 SPIN 0.15 Hz");
    EXPECT_EQ(std::wstring(sides), L"4.57");
}

namespace {
// Everything the well's contents draw, as numbers: the geometry (markers up to the count)
// and the hub's texts.
std::vector<float> drawnContents(const ParameterSet& params, const LiveSnapshot& snapshot) {
    WellGeometry g{};
    computeWellGeometry(params, snapshot, g);
    std::vector<float> v = {float(g.colours.line), float(g.colours.second), g.baseRadius,
                            float(g.showGhost),    float(g.showChamber),    float(g.chamberAlpha),
                            float(g.markerCount)};
    // Appends x and y of the first n points. The marker count is already in the list, so a
    // different count shows up there as well as in the length.
    auto points = [&v](const WellPoint* p, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            v.insert(v.end(), {p[i].x, p[i].y});
    };
    points(g.main, kWellContourPoints);
    points(g.ghost, kWellContourPoints);
    points(g.scope, kWellContourPoints);
    points(g.chamber, kWellChamberPoints);
    points(g.markers, g.markerCount);
    // Only the side count and the note are gathered here; the readout with star and spin is not
    // part of this list, so a change in that text alone does not count as a new drawing.
    wchar_t sides[kWellNumberTextSize], note[kWellNumberTextSize];
    formatWellSides(snapshot, sides);
    formatWellNote(params, note);
    for (const wchar_t* t : {sides, note})
        for (; *t; ++t)
            v.push_back(float(*t));
    return v;
}

TileKey contentsKey(const ParameterSet& params, const LiveSnapshot& snapshot, bool dragging) {
    TileKey key;
    addWellContentsKey(key, params, snapshot, dragging);
    return key;
}
} // namespace

// The paint copies the well's contents from their tile while the key is the same: a value
// the contents are drawn from but the key leaves out would leave an old picture on screen,
// and a key too long to keep would draw the well on every paint.
TEST(WellContentsKey, ChangesExactlyWithWhatTheContentsDraw) {
    const ParameterSet base = kDefaultParameters;
    LiveSnapshot live;
    live.envelope = 0.4f;
    // A wave instead of silence keeps the scope contour apart from the main one, so the
    // comparisons run on a picture in which the scope takes part.
    for (int32_t j = 0; j < LiveSnapshot::kScopeSize; ++j)
        live.scope[j] = 0.3f * std::sin(0.4f * float(j));
    const TileKey baseKey = contentsKey(base, live, false);
    ASSERT_FALSE(baseKey.overflow);
    // Two keys built separately from equal inputs must match, otherwise the tile would never be
    // reused.
    EXPECT_TRUE(baseKey == contentsKey(base, live, false));
    // The drag flag is not an input of drawnContents, so it is checked on its own here.
    EXPECT_FALSE(baseKey == contentsKey(base, live, true)); // the drag glow
    const std::vector<float> baseDrawn = drawnContents(base, live);

    // Each parameter at its ends and its middle: the key changes for a parameter exactly when
    // the drawing does.
    for (const ParameterRow& row : kParameterTable) {
        // Gathered over the three values, because one of them may equal the base value or draw the
        // same picture and then says nothing about the parameter.
        bool drawnChanged = false, keyChanged = false;
        for (float value : {row.low, row.high, 0.5f * (row.low + row.high)}) {
            ParameterSet p = base;
            setPlainValue(p, row, value);
            const bool drawn = drawnContents(p, live) != baseDrawn;
            const bool keyed = !(contentsKey(p, live, false) == baseKey);
            // For a single value only one direction is required: a new drawing needs a new key. A
            // new key for an unchanged drawing merely costs a repaint and is tolerated here,
            // provided another value of the same parameter does change the drawing.
            EXPECT_TRUE(keyed || !drawn) << row.name << " = " << value << " draws anew, same key";
            drawnChanged |= drawn;
            keyChanged |= keyed;
        }
        EXPECT_EQ(keyChanged, drawnChanged) << row.name;
    }

    // Each live value.
    struct LiveCase {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(LiveSnapshot&);
    } liveCases[] = {
        {"sides", [](LiveSnapshot& s) { s.sides = 6.5f; }},
        {"star", [](LiveSnapshot& s) { s.star = 0.6f; }},
        {"angle", [](LiveSnapshot& s) { s.angle = 0.3f; }},
        {"envelope", [](LiveSnapshot& s) { s.envelope = 0.9f; }},
        {"first scope value", [](LiveSnapshot& s) { s.scope[0] = 0.8f; }},
        {"last scope value", [](LiveSnapshot& s) { s.scope[LiveSnapshot::kScopeSize - 1] = 0.8f; }},
    };
    for (const LiveCase& c : liveCases) {
        LiveSnapshot s = live;
        c.change(s);
        // Makes sure the change is visible in the drawing first; otherwise the demand for a new
        // key would have no ground.
        ASSERT_NE(drawnContents(base, s), baseDrawn) << c.what;
        EXPECT_FALSE(contentsKey(base, s, false) == baseKey) << c.what;
    }
}
