/*
 * Draws the polygon well through the flat GDI+ functions. The fixed parts come first, because the
 * disc and the readout box are opaque and would cover the rest. The moving contents and the
 * readout follow, each through a tile whose key holds the state it shows, so an unchanged one can
 * be copied instead of drawn. The contents are computed once per drawing and painted from back to
 * front. Pens, brushes and paths sit in owning wrappers, and a shape whose pen or brush can't be
 * made is skipped.
 */
#include "drawing/DrawingKit.h"
#include "editor/PolygonWell.h"
#include "editor/WellGeometry.h"
#include <cmath>

using namespace Gdiplus::DllExports;

namespace {
constexpr Argb kWellHintGrey = 0xFF8E9298;

// Both arrays must hold at least n points.
void toPoints(const WellPoint* from, Gdiplus::PointF* to, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        to[i] = Gdiplus::PointF(from[i].x, from[i].y);
}

// GdipDrawPolygon joins the last point to the first, so the contours need no repeated end point.
void outlinePolygon(GpGraphics* g, const Gdiplus::PointF* points, int32_t n, Argb colour,
                    float width, bool dashed = false) {
    OwnedPen pen = makePen(colour, width);
    if (!pen) return;
    // GDI+ measures dashes in pen widths, three for the dash and one for the gap: at width 1.4
    // that is 4.2 and 1.4.
    if (dashed) GdipSetPenDashStyle(pen, Gdiplus::DashStyleDash);
    GdipDrawPolygon(g, pen, points, n);
}

void drawDisc(GpGraphics* g) {
    const LayoutRect& b = kWellBezel;
    OwnedBrush bezel = makeLinearBrush(189, 106, 561, 478, 0xFF040506, 0xFF383B40);
    if (bezel) GdipFillEllipse(g, bezel, b.x, b.y, b.w, b.h);
    // The opaque disc goes over the bezel, so the gradient stays visible only where the bezel
    // reaches beyond it.
    fillEllipse(g, kWellDisc.x, kWellDisc.y, kWellDisc.w, kWellDisc.h, 0xFF090A0C);

    for (float r : kWellGridRadii)
        strokeEllipse(g, kWellCentreX - r, kWellCentreY - r, 2 * r, 2 * r, 0x2A868A91, 1.0f);
    OwnedPen spoke = makePen(0x1C90949B, 1.0f);
    // Step k = 3 is 90 degrees, which points straight down because y grows downwards. The pen is
    // tested in the loop condition, so without one no spoke is drawn.
    for (int32_t k = 0; spoke && k < kWellSpokeCount; ++k) {
        const float a = float(k) * 0.5235988f; // 30 degrees
        const float c = std::cos(a), s = std::sin(a);
        GdipDrawLine(g, spoke, kWellCentreX + kWellSpokeInner * c,
                     kWellCentreY + kWellSpokeInner * s, kWellCentreX + kWellSpokeOuter * c,
                     kWellCentreY + kWellSpokeOuter * s);
    }
}

// The body: a soft glow of the line colour, brighter in the middle.
void fillBody(GpGraphics* g, const Gdiplus::PointF* points, Argb line) {
    // Each raw pointer goes to its owner right after creation, so the early returns leak nothing.
    // rawBrush is still used below because the gradient setters need the path gradient type.
    GpPath* rawPath = nullptr;
    GdipCreatePath(Gdiplus::FillModeAlternate, &rawPath);
    OwnedPath path(rawPath);
    if (!path) return;
    GdipAddPathPolygon(path, points, kWellContourPoints);
    Gdiplus::GpPathGradient* rawBrush = nullptr;
    GdipCreatePathGradientFromPath(path, &rawBrush);
    OwnedBrush brush(rawBrush);
    if (!brush) return;
    GdipSetPathGradientCenterColor(rawBrush, withAlpha(line, 0x2A));
    Gdiplus::ARGB surround = withAlpha(line, 0x0A);
    // The count is passed by pointer because GDI+ also writes to it. One colour serves the whole
    // outline, so the fill fades from alpha 42 in the middle to 10 at the edge.
    INT count = 1;
    GdipSetPathGradientSurroundColorsWithCount(rawBrush, &surround, &count);
    GdipFillPath(g, brush, path);
}

// The side count comes from the live snapshot and the note from the parameters, so the two can
// change independently.
void drawHubTexts(GpGraphics* g, const ParameterSet& params, const LiveSnapshot& snapshot,
                  Argb line) {
    wchar_t sides[kWellNumberTextSize], note[kWellNumberTextSize];
    formatWellSides(snapshot, sides);
    formatWellNote(params, note);
    drawTextCentred(g, sides, {kUiFamily, 22.0f, true, 0xFFE8EBF0}, kWellSidesText.x,
                    kWellSidesText.y, kWellSidesText.w, kWellSidesText.h);
    drawTextCentred(g, L"VERTICES", {kMonoFamily, 8.8f, false, line}, kWellVerticesText.x,
                    kWellVerticesText.y, kWellVerticesText.w, kWellVerticesText.h);
    drawTextCentred(g, note, {kMonoFamily, 8.8f, false, kWellHintGrey}, kWellNoteText.x,
                    kWellNoteText.y, kWellNoteText.w, kWellNoteText.h);
}

// The readout changes only with the star depth in whole percent and the spin rate.
void drawReadout(GpGraphics* g, const ParameterSet& params, const LiveSnapshot& snapshot,
                 Argb line) {
    wchar_t readout[kWellReadoutTextSize];
    formatWellReadout(params, snapshot, readout);
    const LayoutRect& box = kWellReadoutBox;
    // Whatever the drawing below reads and can change must be in the key, or old pixels would be
    // copied. Here that is the colour and the text; the box is constant.
    TileKey key;
    key.add(line);
    key.addText(readout);
    drawThroughTile(g, kWellReadoutTileSlot, key, kWellReadoutArea, [&] {
        drawTextCentred(g, readout, {kMonoFamily, 9.0f, true, line}, box.x, box.y, box.w, box.h);
    });
}

// Body, contours, markers, hub and its texts: everything inside kWellContentsArea.
void drawContents(GpGraphics* g, const ParameterSet& params, const LiveSnapshot& snapshot,
                  bool dragging) {
    WellGeometry geometry;
    computeWellGeometry(params, snapshot, geometry);
    const Argb line = geometry.colours.line;
    const Argb second = geometry.colours.second;

    Gdiplus::PointF main[kWellContourPoints], ghost[kWellContourPoints];
    Gdiplus::PointF scope[kWellContourPoints];
    toPoints(geometry.main, main, kWellContourPoints);
    toPoints(geometry.ghost, ghost, kWellContourPoints);
    toPoints(geometry.scope, scope, kWellContourPoints);

    fillBody(g, main, line);
    if (geometry.showGhost)
        outlinePolygon(g, ghost, kWellContourPoints, withAlpha(second, 0x5F), 1.4f, true);
    if (geometry.showChamber) {
        OwnedPen star = makePen(withAlpha(second, uint32_t(geometry.chamberAlpha)), 1.1f);
        for (int32_t k = 0; star && k < kWellChamberPoints; ++k) {
            const WellPoint& a = geometry.chamber[k];
            // Joins each point to the third one after it, which makes a star instead of an
            // outline. The remainder wraps the end round, so the last point joins point 2.
            const WellPoint& b = geometry.chamber[(k + 3) % kWellChamberPoints];
            GdipDrawLine(g, star, a.x, a.y, b.x, b.y);
        }
    }
    // Each contour is stroked twice over the same points, wide and translucent for the glow, then
    // thin for the line; swapped, the glow would tint the line.
    outlinePolygon(g, scope, kWellContourPoints, withAlpha(second, 0x3E), 4.2f);
    outlinePolygon(g, scope, kWellContourPoints, 0xD7E8F8FF, 1.4f);
    outlinePolygon(g, main, kWellContourPoints, withAlpha(line, dragging ? 0x6E : 0x42), 6.5f);
    outlinePolygon(g, main, kWellContourPoints, line, 2.2f);

    for (int32_t i = 0; i < geometry.markerCount; ++i) {
        const WellPoint& m = geometry.markers[i];
        // Ellipses are given by their bounding box, so radius 5.5 becomes an offset of 5.5 and a
        // size of 11.
        fillEllipse(g, m.x - 5.5f, m.y - 5.5f, 11.0f, 11.0f, withAlpha(line, 0x5F));
        fillEllipse(g, m.x - 2.4f, m.y - 2.4f, 4.8f, 4.8f, 0xFFF4FAFF);
    }

    const LayoutRect& hub = kWellHub;
    // At alpha 235 of 255 the hub nearly hides the contours beneath it, which keeps its texts
    // readable.
    fillEllipse(g, hub.x, hub.y, hub.w, hub.h, 0xEB0C0D0F);
    strokeEllipse(g, hub.x, hub.y, hub.w, hub.h, 0xB93E4148, 1.0f);

    drawHubTexts(g, params, snapshot, line);
}
} // namespace

void drawPolygonWellFixedParts(GpGraphics* g) {
    if (!g) return;
    drawDisc(g);
    const LayoutRect& box = kWellReadoutBox;
    OwnedBrush boxFill = makeSolidBrush(0xFF0B0C0E);
    OwnedPen boxLine = makePen(0xAF34363C, 1.0f);
    drawRoundedRect(g, box.x, box.y, box.w, box.h, 4.5f, boxFill, boxLine);
    drawTextCentred(g, kWellHint, {kUiFamily, 8.8f, false, kWellHintGrey}, kWellHintText.x,
                    kWellHintText.y, kWellHintText.w, kWellHintText.h);
}

void drawPolygonWell(GpGraphics* g, const ParameterSet& params, const LiveSnapshot& snapshot,
                     bool dragging) {
    drawPolygonWellFixedParts(g);
    drawPolygonWellContents(g, params, snapshot, dragging);
}

void drawPolygonWellContents(GpGraphics* g, const ParameterSet& params,
                             const LiveSnapshot& snapshot, bool dragging) {
    if (!g) return;
    // Kept as a tile: while no audio plays nothing in it moves, and a paint copies it.
    TileKey key;
    // The key takes `dragging` too, since it changes the glow of the main contour while the
    // parameters may stay the same.
    addWellContentsKey(key, params, snapshot, dragging);
    drawThroughTile(g, kWellContentsTileSlot, key, kWellContentsArea,
                    [&] { drawContents(g, params, snapshot, dragging); });
    // The line colour is worked out again from the shape mode, because the geometry that also
    // holds it exists only inside drawContents, which doesn't run when the tile is copied.
    drawReadout(g, params, snapshot, wellColoursForShapeMode(wellShapeMode(params.ShapeMode)).line);
}
