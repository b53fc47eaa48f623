#include "editor/PolygonWell.h"
#include "drawing/DrawingKit.h"
#include "drawing/PixelCanvas.h"
#include "drawing/TextMasks.h"
#include "editor/EditorLayout.h"
#include "editor/WellGeometry.h"
#include <cmath>

namespace {
constexpr Argb kWellHintGrey = 0xFF8E9298;

void toPoints(const WellPoint* from, CanvasPoint* to, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        to[i] = {from[i].x, from[i].y};
}

void drawDisc(Canvas& canvas) {
    const LayoutRect& b = kWellBezel;
    // Dark at the disc's top-left corner, light at its bottom-right.
    const LayoutRect& d = kWellDisc;
    canvas.fillEllipse(b.x, b.y, b.w, b.h,
                       CanvasPaint::linear(d.x, d.y, d.x + d.w, d.y + d.h, 0xFF040506, 0xFF383B40));
    fillEllipse(canvas, kWellDisc.x, kWellDisc.y, kWellDisc.w, kWellDisc.h, 0xFF090A0C);

    for (float r : kWellGridRadii)
        strokeEllipse(canvas, kWellCentreX - r, kWellCentreY - r, 2 * r, 2 * r, 0x2A868A91, 1.0f);
    const CanvasPen spoke = solidPen(0x1C90949B, 1.0f);
    for (int32_t k = 0; k < kWellSpokeCount; ++k) {
        const float a = float(k) * 0.5235988f; // 30 degrees
        const float c = std::cos(a), s = std::sin(a);
        canvas.strokeLine(kWellCentreX + kWellSpokeInner * c, kWellCentreY + kWellSpokeInner * s,
                          kWellCentreX + kWellSpokeOuter * c, kWellCentreY + kWellSpokeOuter * s,
                          spoke);
    }
}

// The hub's three texts, through their masks: the side count changes with the live values.
void drawHubTexts(Canvas& canvas, PixelCanvas& c, float scale, const ParameterSet& params,
                  const LiveSnapshot& snapshot, Argb line) {
    wchar_t sides[kWellNumberTextSize], note[kWellNumberTextSize];
    formatWellSides(snapshot, sides);
    formatWellNote(params, note);
    auto text = [&](const wchar_t* t, const TextStyle& style, const LayoutRect& r) {
        drawTextCentredThroughMask(canvas, c, scale, t, style, r.x, r.y, r.w, r.h);
    };
    text(sides, {kUiFamily, 22.0f, true, 0xFFE8EBF0}, kWellSidesText);
    text(L"VERTICES", {kMonoFamily, 8.8f, false, line}, kWellVerticesText);
    text(note, {kMonoFamily, 8.8f, false, kWellHintGrey}, kWellNoteText);
}

// The moving shapes go straight into the paint's pixels (drawing/PixelCanvas.h); under a
// software GDI+ each of its calls would cost more than these pixels, and the well draws about
// thirty of them on every frame while audio plays.
thread_local PixelCanvas tWellCanvas;

// The readout changes only with the star depth in whole percent and the spin rate.
void drawReadout(Canvas& canvas, const ParameterSet& params, const LiveSnapshot& snapshot,
                 Argb line) {
    wchar_t readout[kWellReadoutTextSize];
    formatWellReadout(params, snapshot, readout);
    const LayoutRect& box = kWellReadoutBox;
    TileKey key;
    key.add(line);
    key.addText(readout);
    drawThroughTile(canvas, kWellReadoutTileSlot, key, kWellReadoutArea, [&] {
        PaintTiles* tiles = paintTilesInUse();
        if (!tiles || !tiles->pixels()) return;
        PixelCanvas& c = tWellCanvas;
        c.bind(tiles->pixels(), tiles->width(), tiles->height(), tiles->scale(),
               deviceRectOf(kWellReadoutArea, tiles->scale(), tiles->width(), tiles->height()));
        drawTextCentredThroughMask(canvas, c, tiles->scale(), readout,
                                   {kMonoFamily, 9.0f, true, line}, box.x, box.y, box.w, box.h);
    });
}

// Body, contours, markers, hub and its texts: everything inside kWellContentsArea, into the
// pixels of the paint's tiles (nothing of the contents is drawn without them).
void drawContents(Canvas& canvas, const ParameterSet& params, const LiveSnapshot& snapshot,
                  bool dragging, const WellGeometry* computed) {
    PaintTiles* tiles = paintTilesInUse();
    if (!tiles || !tiles->pixels()) return;
    WellGeometry made;
    if (!computed) computeWellGeometry(params, snapshot, made);
    const WellGeometry& geometry = computed ? *computed : made;
    const Argb line = geometry.colours.line;
    const Argb second = geometry.colours.second;

    CanvasPoint main[kWellContourPoints], ghost[kWellContourPoints], scope[kWellContourPoints];
    toPoints(geometry.main, main, kWellContourPoints);
    toPoints(geometry.ghost, ghost, kWellContourPoints);
    toPoints(geometry.scope, scope, kWellContourPoints);

    canvas.flush(); // what the canvas drew before is in the pixels
    PixelCanvas& c = tWellCanvas;
    c.bind(tiles->pixels(), tiles->width(), tiles->height(), tiles->scale(),
           deviceRectOf(kWellContentsArea, tiles->scale(), tiles->width(), tiles->height()));
    // The body: a soft glow of the line colour, brighter in the middle.
    c.fillStarGradient(main, kWellContourPoints, kWellCentreX, kWellCentreY, withAlpha(line, 0x2A),
                       withAlpha(line, 0x0A));
    if (geometry.showGhost) // dashes of three pen widths, gaps of one
        c.strokeClosedDashed(ghost, kWellContourPoints, 1.4f, 4.2f, 1.4f, withAlpha(second, 0x5F));
    if (geometry.showChamber) {
        const Argb star = withAlpha(second, uint32_t(geometry.chamberAlpha));
        for (int32_t k = 0; k < kWellChamberPoints; ++k) {
            const WellPoint& a = geometry.chamber[k];
            const WellPoint& b = geometry.chamber[(k + 3) % kWellChamberPoints];
            c.strokeLine({a.x, a.y}, {b.x, b.y}, 1.1f, star);
        }
    }
    // Each contour's line over its glow.
    c.strokeClosed(scope, kWellContourPoints, 4.2f, withAlpha(second, 0x3E));
    c.strokeClosed(scope, kWellContourPoints, 1.4f, 0xD7E8F8FF);
    c.strokeClosed(main, kWellContourPoints, 6.5f, withAlpha(line, dragging ? 0x6E : 0x42));
    c.strokeClosed(main, kWellContourPoints, 2.2f, line);

    for (int32_t i = 0; i < geometry.markerCount; ++i) {
        const WellPoint& m = geometry.markers[i];
        c.fillCircle(m.x, m.y, 5.5f, withAlpha(line, 0x5F));
        c.fillCircle(m.x, m.y, 2.4f, 0xFFF4FAFF);
    }

    const LayoutRect& hub = kWellHub;
    const float hubX = rectCentreX(hub), hubY = rectCentreY(hub), hubR = hub.w / 2;
    c.fillCircle(hubX, hubY, hubR, 0xEB0C0D0F);
    c.strokeCircle(hubX, hubY, hubR, 1.0f, 0xB93E4148);

    drawHubTexts(canvas, c, tiles->scale(), params, snapshot, line);
}
} // namespace

void drawPolygonWellFixedParts(Canvas& canvas) {
    drawDisc(canvas);
    const LayoutRect& box = kWellReadoutBox;
    const CanvasPaint boxFill = CanvasPaint::solid(0xFF0B0C0E);
    const CanvasPen boxLine = solidPen(0xAF34363C, 1.0f);
    drawRoundedRect(canvas, box.x, box.y, box.w, box.h, 4.5f, &boxFill, &boxLine);
    drawTextCentred(canvas, kWellHint, {kUiFamily, 8.8f, false, kWellHintGrey}, kWellHintText.x,
                    kWellHintText.y, kWellHintText.w, kWellHintText.h);
}

void drawPolygonWell(Canvas& canvas, const ParameterSet& params, const LiveSnapshot& snapshot,
                     bool dragging) {
    drawPolygonWellFixedParts(canvas);
    drawPolygonWellContents(canvas, params, snapshot, dragging);
}

void drawPolygonWellContents(Canvas& canvas, const ParameterSet& params,
                             const LiveSnapshot& snapshot, bool dragging,
                             const WellGeometry* geometry) {
    // Kept as a tile: while no audio plays nothing in it moves, and a paint copies it. It is
    // kept only once it stops moving: while audio plays it is drawn on every paint.
    TileKey key;
    addWellContentsKey(key, params, snapshot, dragging);
    drawThroughTile(
        canvas, kWellContentsTileSlot, key, kWellContentsArea,
        [&] { drawContents(canvas, params, snapshot, dragging, geometry); }, true);
    drawReadout(canvas, params, snapshot,
                wellColoursForShapeMode(wellShapeMode(params.ShapeMode)).line);
}
