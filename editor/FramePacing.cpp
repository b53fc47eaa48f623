/*
 * Decides whether the well has to be drawn again and how much of the window goes with it.
 * Parameters and a live snapshot become a WellPicture, which is compared with the one last shown;
 * points that moved less than a device pixel do not count. changeFor asks without altering what
 * counts as shown, while snapshotToDraw settles the question and remembers the outcome, so it
 * belongs to a real paint. The free functions at the end turn the answer into areas and into a
 * choice between the well and the whole window.
 */
#include "editor/FramePacing.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

// True when a point moved by a device pixel or more on either axis.
bool movesAPixel(const WellPoint* a, const WellPoint* b, int32_t n, float scale) {
    // Written as a negated less-than so that a NaN coordinate counts as a move. At scale 2 a shift
    // of 0.4 gives 0.8 and is ignored, while 0.5 gives 1.0 and counts.
    for (int32_t i = 0; i < n; ++i)
        if (!(std::fabs(a[i].x - b[i].x) * scale < 1.0f) ||
            !(std::fabs(a[i].y - b[i].y) * scale < 1.0f))
            return true;
    return false;
}

bool contentsDiffer(const WellPicture& a, const WellPicture& b, float scale) {
    const WellGeometry& g = a.geometry;
    const WellGeometry& h = b.geometry;
    // Flags and counts are compared first: past this point both pictures show the same parts and
    // have equally many markers, so the point arrays can be compared one to one. A hidden ghost or
    // chamber is left out.
    if (g.colours.line != h.colours.line || g.colours.second != h.colours.second ||
        g.showGhost != h.showGhost || g.showChamber != h.showChamber ||
        g.markerCount != h.markerCount || a.dragging != b.dragging ||
        (g.showChamber && g.chamberAlpha != h.chamberAlpha))
        return true;
    if (std::wcscmp(a.sides, b.sides) != 0 || std::wcscmp(a.note, b.note) != 0) return true;
    return movesAPixel(g.main, h.main, kWellContourPoints, scale) ||
           movesAPixel(g.scope, h.scope, kWellContourPoints, scale) ||
           (g.showGhost && movesAPixel(g.ghost, h.ghost, kWellContourPoints, scale)) ||
           (g.showChamber && movesAPixel(g.chamber, h.chamber, kWellChamberPoints, scale)) ||
           movesAPixel(g.markers, h.markers, g.markerCount, scale);
}

} // namespace

void makeWellPicture(const ParameterSet& params, const LiveSnapshot& snapshot, bool dragging,
                     WellPicture& out) {
    computeWellGeometry(params, snapshot, out.geometry);
    formatWellSides(snapshot, out.sides);
    formatWellNote(params, out.note);
    formatWellReadout(params, snapshot, out.readout);
    out.dragging = dragging;
}

LayoutRect wellPictureBounds(const WellPicture& picture) {
    const WellGeometry& g = picture.geometry;
    float x0 = kWellHub.x, y0 = kWellHub.y, x1 = kWellHub.x + kWellHub.w;
    float y1 = kWellHub.y + kWellHub.h;
    auto add = [&](const WellPoint* p, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // The running bound is the first argument of std::min and std::max, so a NaN
            // coordinate loses the comparison and leaves the bound alone.
            x0 = std::min(x0, p[i].x);
            y0 = std::min(y0, p[i].y);
            x1 = std::max(x1, p[i].x);
            y1 = std::max(y1, p[i].y);
        }
    };
    add(g.main, kWellContourPoints);
    add(g.scope, kWellContourPoints);
    if (g.showGhost) add(g.ghost, kWellContourPoints);
    if (g.showChamber) add(g.chamber, kWellChamberPoints);
    add(g.markers, g.markerCount);
    // The markers' glow (5.5) is the widest reach; mitred corners of the 6.5 px glow reach up
    // to four half widths (6.5); a pixel of anti-aliasing beyond.
    constexpr float kReach = 8.0f;
    const LayoutRect& a = kWellContentsArea;
    const float left = std::max(a.x, x0 - kReach), top = std::max(a.y, y0 - kReach);
    const float right = std::min(a.x + a.w, x1 + kReach);
    const float bottom = std::min(a.y + a.h, y1 + kReach);
    if (!(right > left && bottom > top)) return a; // a torn picture: the whole area
    return {left, top, right - left, bottom - top};
}

WellChange wellPictureChange(const WellPicture& shown, const WellPicture& next, float scale) {
    WellChange change;
    const LayoutRect a = wellPictureBounds(shown), b = wellPictureBounds(next);
    // The area joins both bounds, so the old figure is covered where the new one no longer
    // reaches: 100 to 200 and 150 to 260 give 100 to 260.
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    change.area = {left, top, std::max(a.x + a.w, b.x + b.w) - left,
                   std::max(a.y + a.h, b.y + b.h) - top};
    change.contents = contentsDiffer(shown, next, scale);
    change.readout = std::wcscmp(shown.readout, next.readout) != 0 ||
                     shown.geometry.colours.line != next.geometry.colours.line;
    return change;
}

// These values decide whether a picture can be reused. A parameter the picture comes to depend on
// has to be added here and in same(), or a change of it would go unnoticed.
WellPacing::Inputs WellPacing::inputsOf(const ParameterSet& params, const LiveSnapshot& snapshot,
                                        bool dragging, float scale) {
    return {params.ShapeMode, params.Stereo, params.Chamber, params.TuneMidi,
            params.SpinHz,    scale,         dragging,       snapshot};
}

bool WellPacing::same(const Inputs& a, const Inputs& b) {
    // Bit for bit: a NaN offered twice is the same input.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    auto floats = [&](const float* x, const float* y, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (bits(x[i]) != bits(y[i])) return false;
        return true;
    };
    const float fa[] = {a.stereo,        a.chamber,        a.tuneMidi,
                        a.spinHz,        a.scale,          a.snapshot.sides,
                        a.snapshot.star, a.snapshot.angle, a.snapshot.envelope};
    const float fb[] = {b.stereo,        b.chamber,        b.tuneMidi,
                        b.spinHz,        b.scale,          b.snapshot.sides,
                        b.snapshot.star, b.snapshot.angle, b.snapshot.envelope};
    return a.shapeMode == b.shapeMode && a.dragging == b.dragging && floats(fa, fb, 9) &&
           floats(a.snapshot.scope, b.snapshot.scope, LiveSnapshot::kScopeSize);
}

WellChange WellPacing::changeFor(const ParameterSet& params, const LiveSnapshot& snapshot,
                                 bool dragging, float scale) {
    if (!haveShown_) return {true, true};
    const Inputs inputs = inputsOf(params, snapshot, dragging, scale);
    // snapshotToDraw leaves offeredChange_ empty, so inputs it has already settled cost no new
    // geometry and report no change.
    if (haveOffered_ && same(offered_, inputs)) return offeredChange_;
    makeWellPicture(params, snapshot, dragging, askedPicture_);
    // Kept so that a paint with the same inputs can take this picture over instead of computing it
    // again.
    asked_ = inputs;
    askedSnapshot_ = snapshot;
    haveAsked_ = true;
    return wellPictureChange(shown_, askedPicture_, scale);
}

// The result refers to a member, which a later call may overwrite.
const LiveSnapshot& WellPacing::snapshotToDraw(const ParameterSet& params,
                                               const LiveSnapshot& snapshot, bool dragging,
                                               float scale) {
    const Inputs inputs = inputsOf(params, snapshot, dragging, scale);
    if (haveShown_ && haveOffered_ && same(offered_, inputs)) return shownSnapshot_;
    WellPicture next;
    if (haveAsked_ && same(asked_, inputs))
        next = askedPicture_;
    else
        makeWellPicture(params, snapshot, dragging, next);
    offeredChange_ = haveShown_ ? wellPictureChange(shown_, next, scale) : WellChange{true, true};
    // Changes too small to show leave the shown picture in place, so slow drift adds up against
    // it: at scale 1, moves of 0.4 a call reach 0.4, 0.8, then 1.2, and the third is drawn.
    if (offeredChange_.any()) {
        shown_ = next;
        shownSnapshot_ = snapshot;
        haveShown_ = true;
    }
    // Offered again, these inputs are what is shown now: nothing would change.
    offered_ = inputs;
    haveOffered_ = true;
    offeredChange_ = WellChange();
    return shownSnapshot_;
}

TickRepaint decideTickRepaint(const TickFacts& facts) {
    TickRepaint r;
    // One of these is enough for the whole window, and no areas are listed then.
    if (facts.redrawPending || facts.instanceChanged || facts.dragging || facts.entryShown) {
        r.whole = true;
        return r;
    }
    // A new readout comes with a new snapshot, which the contents are drawn from too.
    if (!facts.wellShown) return r;
    if (facts.well.any()) r.areas[r.count++] = facts.well.area;
    if (facts.well.readout) r.areas[r.count++] = kWellReadoutArea;
    return r;
}

DeviceRect owedWellBounds(const PaintOwed& owed, float scale, int32_t width, int32_t height) {
    if (!owed.well) return {0, 0, 0, 0};
    DeviceRect r = deviceRectOf(kWellContentsArea, scale, width, height);
    // The box also takes in whatever lies between the two areas. A readout owed without the well
    // has already given the empty rectangle above.
    if (owed.readout) {
        const DeviceRect o = deviceRectOf(kWellReadoutArea, scale, width, height);
        r = {std::min(r.x0, o.x0), std::min(r.y0, o.y0), std::max(r.x1, o.x1),
             std::max(r.y1, o.y1)};
    }
    return r;
}

PaintScope decidePaintScope(const PaintFacts& facts) {
    // All five conditions have to hold; if one fails, the whole window is painted.
    const bool wellAlone = facts.pictureComplete && facts.steady && !facts.wholeOwed &&
                           facts.wellOwed && facts.invalidWithinWell;
    return wellAlone ? PaintScope::WellOnly : PaintScope::Whole;
}

bool tickDrawsWell(const TickRepaint& tick, const PaintFacts& facts) {
    if (tick.whole || tick.count == 0) return false;
    // Works on a copy with the tick's own request filled in and asks decidePaintScope, so the
    // forecast follows the same rule as the paint's choice.
    PaintFacts asked = facts;
    asked.wellOwed = true;
    asked.invalidWithinWell = true; // the tick itself asks for nothing else
    return decidePaintScope(asked) == PaintScope::WellOnly;
}
