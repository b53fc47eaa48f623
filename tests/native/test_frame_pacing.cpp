#include "editor/FramePacing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Frame {
    ParameterSet params;
    LiveSnapshot snapshot;
    Frame() {
        snapshot.sides = 5.0f;
        snapshot.star = 0.25f;
        snapshot.envelope = 0.5f;
        for (int32_t i = 0; i < LiveSnapshot::kScopeSize; ++i)
            snapshot.scope[i] = 0.3f * std::sin(0.4f * float(i));
    }
};

// The contour's outermost points sit about 150 px from the centre: a turn of `px` / 150
// radians moves them by about `px` pixels.
constexpr float kRadiansPerPixel = 1.0f / 150.0f;

} // namespace

// A tick that moves nothing by a device pixel asks for nothing; the same turn at 200 % moves
// the contour by more than a device pixel; texts and the drag glow change the picture
// whatever the points do.
TEST(FramePacing, WellChangesOnlyWhatMovesAPixel) {
    const struct {
        const char* what;
        void (*change)(Frame&);
        float scale;
        bool contents, readout;
    } cases[] = {
        {"nothing", [](Frame&) {}, 1.0f, false, false},
        {"a fifth of a pixel's turn", [](Frame& f) { f.snapshot.angle += 0.2f * kRadiansPerPixel; },
         1.0f, false, false},
        {"the same turn at 200 %", [](Frame& f) { f.snapshot.angle += 0.6f * kRadiansPerPixel; },
         2.0f, true, false},
        {"three pixels' turn", [](Frame& f) { f.snapshot.angle += 3.0f * kRadiansPerPixel; }, 1.0f,
         true, false},
        {"scope moves a tenth of a pixel", [](Frame& f) { f.snapshot.scope[7] += 0.1f / 28.0f; },
         1.0f, false, false},
        {"scope moves two pixels", [](Frame& f) { f.snapshot.scope[7] += 2.0f / 28.0f; }, 1.0f,
         true, false},
        {"side count text 5.00 -> 5.01", [](Frame& f) { f.snapshot.sides = 5.006f; }, 1.0f, true,
         false},
        {"star 25 % -> 26 %", [](Frame& f) { f.snapshot.star = 0.256f; }, 1.0f, false, true},
        {"spin rate in the readout", [](Frame& f) { f.params.SpinHz += 0.5f; }, 1.0f, false, true},
        {"shape mode colours", [](Frame& f) { f.params.ShapeMode = 1; }, 1.0f, true, true},
    };
    for (const auto& c : cases) {
        Frame shown, next;
        c.change(next);
        WellPacing pacing;
        pacing.snapshotToDraw(shown.params, shown.snapshot, false, c.scale);
        const WellChange change = pacing.changeFor(next.params, next.snapshot, false, c.scale);
        EXPECT_EQ(change.contents, c.contents) << c.what;
        EXPECT_EQ(change.readout, c.readout) << c.what;
    }
    Frame f;
    WellPacing pacing;
    pacing.snapshotToDraw(f.params, f.snapshot, false, 1.0f);
    EXPECT_TRUE(pacing.changeFor(f.params, f.snapshot, true, 1.0f).contents) << "drag glow";
}

// Each new snapshot is measured against the one on screen, not against the last tick's: a
// slow turn of a fifth of a pixel a tick is drawn once it adds up to a pixel, and until then
// every paint draws the shown values (so the well's tile is copied).
TEST(FramePacing, SlowDriftIsDrawnOnceItAddsUpToAPixel) {
    Frame f;
    WellPacing pacing;
    const float first = pacing.snapshotToDraw(f.params, f.snapshot, false, 1.0f).angle;
    int32_t drawn = 0, ticks = 0;
    float lastDrawnAngle = first;
    for (; ticks < 30; ++ticks) {
        f.snapshot.angle += 0.2f * kRadiansPerPixel;
        const bool moves = pacing.changeFor(f.params, f.snapshot, false, 1.0f).any();
        const float angle = pacing.snapshotToDraw(f.params, f.snapshot, false, 1.0f).angle;
        EXPECT_EQ(moves, angle != lastDrawnAngle) << "tick " << ticks;
        if (moves) {
            EXPECT_EQ(angle, f.snapshot.angle);
            ++drawn;
        } else {
            EXPECT_EQ(angle, lastDrawnAngle);
        }
        lastDrawnAngle = angle;
    }
    // Thirty ticks turn the outer points by six pixels: drawn about every fifth tick.
    EXPECT_GE(drawn, 4);
    EXPECT_LE(drawn, 8);
}

TEST(FramePacing, TickAsksForTheWholeWindowOnlyForInputChangesAndPopups) {
    const WellChange none, moved{true, false}, readout{true, true};
    const struct {
        TickFacts facts;
        bool whole;
        int32_t areas;
    } cases[] = {
        {{false, false, false, false, true, none}, false, 0},
        {{false, false, false, false, true, moved}, false, 1},
        {{false, false, false, false, true, readout}, false, 2},
        {{false, false, false, false, false, moved}, false, 0}, // hidden editor
        {{true, false, false, false, true, none}, true, 0},
        {{false, true, false, false, true, moved}, true, 0},
        {{false, false, true, false, true, none}, true, 0},
        {{false, false, false, true, true, none}, true, 0},
    };
    for (const auto& c : cases) {
        const TickRepaint r = decideTickRepaint(c.facts);
        EXPECT_EQ(r.whole, c.whole);
        ASSERT_EQ(r.count, c.areas);
        if (r.count > 0) {
            EXPECT_EQ(r.areas[0].x, kWellContentsArea.x);
        }
        if (r.count > 1) {
            EXPECT_EQ(r.areas[1].x, kWellReadoutArea.x);
        }
    }
}

TEST(FramePacing, PaintDrawsTheWellAloneOnlyOverAWholeSteadyPictureForTheTicks) {
    const struct {
        PaintFacts facts;
        PaintScope scope;
    } cases[] = {
        {{true, true, false, true, true}, PaintScope::WellOnly},
        {{true, true, false, true, false}, PaintScope::Whole}, // invalidated from outside too
        {{true, true, false, false, true}, PaintScope::Whole}, // no tick asked
        {{false, true, false, true, true}, PaintScope::Whole}, // no picture yet, or a new size
        {{true, false, false, true, true}, PaintScope::Whole}, // the browser lies over the well
        {{true, true, true, true, true}, PaintScope::Whole},   // an edit or the instance
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(decidePaintScope(c.facts)), int(c.scope));
    // What the ticks owe bounds the well's paint: its contents, and the readout once asked.
    PaintOwed owed;
    EXPECT_TRUE(owedWellBounds(owed, 1.0f, 1240, 760).empty());
    owed.add(decideTickRepaint({false, false, false, false, true, {true, false}}));
    const DeviceRect well = owedWellBounds(owed, 1.0f, 1240, 760);
    EXPECT_EQ(well.x0, 185);
    EXPECT_EQ(well.y0, 102);
    owed.add(decideTickRepaint({false, false, false, false, true, {true, true}}));
    const DeviceRect both = owedWellBounds(owed, 1.0f, 1240, 760);
    EXPECT_EQ(both.y0, 68);
    EXPECT_EQ(both.x1, 720);
}

// A tick draws the well straight into the window only where the paint it would ask for would
// draw the well alone; whatever else is owed goes through the window system's paint.
TEST(FramePacing, TickDrawsTheWellItselfOnlyWhenThePaintWouldDrawItAlone) {
    const TickRepaint none, well = decideTickRepaint({false, false, false, false, true, {true}}),
                            whole = decideTickRepaint({true, false, false, false, true, {}});
    const struct {
        const char* what;
        TickRepaint tick;
        PaintFacts facts; // complete, steady, whole owed (well owed, within: the tick's)
        bool drawsItself;
    } cases[] = {
        {"the well moved over a steady picture", well, {true, true, false, false, false}, true},
        {"nothing moved", none, {true, true, false, false, false}, false},
        {"an edit asked for the whole", whole, {true, true, true, false, false}, false},
        {"the whole owed from before", well, {true, true, true, false, false}, false},
        {"no picture yet, or a new size", well, {false, true, false, false, false}, false},
        {"the browser over the well", well, {true, false, false, false, false}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tickDrawsWell(c.tick, c.facts), c.drawsItself) << c.what;
}

// A tick asks only for where the shown picture lies and the next one will: every point of
// both, with the widest pen around it, and the hub; a small well asks for less than the area.
TEST(FramePacing, TickAreaHoldsBothPicturesAndNoMore) {
    Frame shown, next;
    shown.snapshot.envelope = 0.0f;
    shown.snapshot.star = 0.6f; // deep star: the contour stays well inside the disc
    for (float& v : shown.snapshot.scope)
        v = 0.0f;
    next = shown;
    next.snapshot.angle = 0.4f;
    WellPicture a, b;
    makeWellPicture(shown.params, shown.snapshot, false, a);
    makeWellPicture(next.params, next.snapshot, false, b);
    const WellChange change = wellPictureChange(a, b, 1.0f);
    ASSERT_TRUE(change.contents);
    const LayoutRect& r = change.area;
    for (const WellPicture* p : {&a, &b}) {
        const WellGeometry& g = p->geometry;
        for (int32_t j = 0; j < kWellContourPoints; ++j)
            for (const WellPoint& q : {g.main[j], g.scope[j], g.ghost[j]}) {
                EXPECT_GE(q.x - 3.25f, r.x);
                EXPECT_LE(q.x + 3.25f, r.x + r.w);
                EXPECT_GE(q.y - 3.25f, r.y);
                EXPECT_LE(q.y + 3.25f, r.y + r.h);
            }
        for (int32_t i = 0; i < g.markerCount; ++i) {
            EXPECT_GE(g.markers[i].x - 6.5f, r.x);
            EXPECT_LE(g.markers[i].y + 6.5f, r.y + r.h);
        }
    }
    EXPECT_LT(r.w * r.h, 0.9f * kWellContentsArea.w * kWellContentsArea.h);
    const TickRepaint tick = decideTickRepaint({false, false, false, false, true, change});
    ASSERT_EQ(tick.count, 1);
    EXPECT_EQ(tick.areas[0].w, r.w);
}

// The areas a tick invalidates hold every pixel the well's drawing can reach: the contour's
// outermost reach (the scope at 180 px) with its widest pen fits the contents area.
TEST(FramePacing, WellAreasHoldWhatTheWellDraws) {
    const float reach = 180.0f + 6.5f / 2.0f;
    EXPECT_LE(kWellContentsArea.x, kWellCentreX - reach);
    EXPECT_GE(kWellContentsArea.x + kWellContentsArea.w, kWellCentreX + reach);
    EXPECT_LE(kWellContentsArea.y, kWellCentreY - reach);
    EXPECT_GE(kWellContentsArea.y + kWellContentsArea.h, kWellCentreY + reach);
    const LayoutRect& box = kWellReadoutBox;
    const DeviceRect r = deviceRectOf(kWellReadoutArea, 1.5f, 2000, 2000);
    EXPECT_LE(r.x0, int32_t(std::floor((box.x - 1) * 1.5f)));
    EXPECT_GE(r.x1, int32_t(std::ceil((box.x + box.w + 1) * 1.5f)));
}
