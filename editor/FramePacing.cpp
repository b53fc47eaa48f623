#include "editor/FramePacing.h"
#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// True when a point moved by a device pixel or more on either axis.
bool movesAPixel(const WellPoint* a, const WellPoint* b, int32_t n, float scale) {
    for (int32_t i = 0; i < n; ++i)
        if (!(std::fabs(a[i].x - b[i].x) * scale < 1.0f) ||
            !(std::fabs(a[i].y - b[i].y) * scale < 1.0f))
            return true;
    return false;
}

bool contentsDiffer(const WellPicture& a, const WellPicture& b, float scale) {
    const WellGeometry& g = a.geometry;
    const WellGeometry& h = b.geometry;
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

WellChange wellPictureChange(const WellPicture& shown, const WellPicture& next, float scale) {
    WellChange change;
    change.contents = contentsDiffer(shown, next, scale);
    change.readout = std::wcscmp(shown.readout, next.readout) != 0 ||
                     shown.geometry.colours.line != next.geometry.colours.line;
    return change;
}

WellChange WellPacing::changeFor(const ParameterSet& params, const LiveSnapshot& snapshot,
                                 bool dragging, float scale) const {
    if (!haveShown_) return {true, true};
    WellPicture next;
    makeWellPicture(params, snapshot, dragging, next);
    return wellPictureChange(shown_, next, scale);
}

const LiveSnapshot& WellPacing::snapshotToDraw(const ParameterSet& params,
                                               const LiveSnapshot& snapshot, bool dragging,
                                               float scale) {
    WellPicture next;
    makeWellPicture(params, snapshot, dragging, next);
    if (!haveShown_ || wellPictureChange(shown_, next, scale).any()) {
        shown_ = next;
        shownSnapshot_ = snapshot;
        haveShown_ = true;
    }
    return shownSnapshot_;
}

TickRepaint decideTickRepaint(const TickFacts& facts) {
    TickRepaint r;
    if (facts.redrawPending || facts.instanceChanged || facts.dragging || facts.entryShown) {
        r.whole = true;
        return r;
    }
    // A new readout comes with a new snapshot, which the contents are drawn from too.
    if (!facts.wellShown) return r;
    if (facts.well.any()) r.areas[r.count++] = kWellContentsArea;
    if (facts.well.readout) r.areas[r.count++] = kWellReadoutArea;
    return r;
}

DeviceRect owedWellBounds(const PaintOwed& owed, float scale, int32_t width, int32_t height) {
    if (!owed.well) return {0, 0, 0, 0};
    DeviceRect r = deviceRectOf(kWellContentsArea, scale, width, height);
    if (owed.readout) {
        const DeviceRect o = deviceRectOf(kWellReadoutArea, scale, width, height);
        r = {std::min(r.x0, o.x0), std::min(r.y0, o.y0), std::max(r.x1, o.x1),
             std::max(r.y1, o.y1)};
    }
    return r;
}

PaintScope decidePaintScope(const PaintFacts& facts) {
    const bool wellAlone = facts.pictureComplete && facts.steady && !facts.wholeOwed &&
                           facts.wellOwed && facts.invalidWithinWell;
    return wellAlone ? PaintScope::WellOnly : PaintScope::Whole;
}
