// The kit on a bare GDI+ graphics: each call through a canvas over it.
#include "drawing/DrawingKitGdiplus.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// The colour is wrapped as a CanvasPaint first, so solid and linear brushes both come out of
// makeGdiplusBrush.
OwnedBrush makeSolidBrush(Argb colour) {
    return makeGdiplusBrush(CanvasPaint::solid(colour));
}

OwnedBrush makeLinearBrush(float x1, float y1, float x2, float y2, Argb from, Argb to) {
    return makeGdiplusBrush(CanvasPaint::linear(x1, y1, x2, y2, from, to));
}

OwnedPen makePen(Argb colour, float width, bool roundCaps) {
    return makeGdiplusPen(solidPen(colour, width, roundCaps));
}

// A null brush, such as one left by a failed creation, gives an empty pen. The width is in world
// units, so it scales with the graphics' transform.
OwnedPen makeBrushPen(GpBrush* brush, float width) {
    GpPen* pen = nullptr;
    if (!brush || GdipCreatePen2(brush, width, UnitWorld, &pen) != Ok) pen = nullptr;
    return OwnedPen(pen);
}

void fillRect(GpGraphics* g, float x, float y, float w, float h, Argb colour) {
    GdiplusCanvas c(g);
    // The canvas as first argument selects the canvas overload; passing g here would call this
    // same function again without end.
    fillRect(c, x, y, w, h, colour);
}

void fillEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour) {
    GdiplusCanvas c(g);
    fillEllipse(c, x, y, w, h, colour);
}

void strokeEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour, float width) {
    GdiplusCanvas c(g);
    strokeEllipse(c, x, y, w, h, colour, width);
}

void drawLine(GpGraphics* g, float x1, float y1, float x2, float y2, Argb colour, float width) {
    GdiplusCanvas c(g);
    drawLine(c, x1, y1, x2, y2, colour, width);
}

void drawTextAt(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y) {
    // The temporary canvas lives until the end of this statement, which covers the whole call.
    GdiplusCanvas(g).drawText(text, style, x, y);
}

void drawTextIn(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y,
                float w, float h, TextBox box) {
    GdiplusCanvas(g).drawTextIn(text, style, x, y, w, h, box);
}

// Works on the path directly, since the caller brings ready GDI+ objects. Either fill or outline
// may be null and is then skipped.
void drawRoundedRect(GpGraphics* g, float x, float y, float w, float h, float radius, GpBrush* fill,
                     GpPen* outline) {
    GpPath* raw = nullptr;
    if (GdipCreatePath(FillModeAlternate, &raw) != Ok) return;
    OwnedPath path(raw);
    // The corner arcs' diameter, capped by the shorter side so that neighbouring arcs cannot
    // overlap: 88 x 21 with radius 4 gives 8, with radius 20 it gives 21 and the ends become half
    // circles.
    const float d = std::min(std::min(2.0f * radius, w), h);
    // Also taken for a zero or negative radius, where an arc would have no size.
    if (d <= 0.5f) {
        GdipAddPathRectangle(path, x, y, w, h);
    } else {
        // Clockwise from the left end of the top edge. GDI+ joins each arc to the one before with
        // a straight line, and closing the figure adds the left side.
        GdipAddPathArc(path, x, y, d, d, 180, 90);
        GdipAddPathArc(path, x + w - d, y, d, d, 270, 90);
        GdipAddPathArc(path, x + w - d, y + h - d, d, d, 0, 90);
        GdipAddPathArc(path, x, y + h - d, d, d, 90, 90);
        GdipClosePathFigure(path);
    }
    if (fill) GdipFillPath(g, fill, path);
    // After the fill, so that the outline's inner half stays visible over it.
    if (outline) GdipDrawPath(g, outline, path);
}

void drawButtonThroughTile(GpGraphics* g, int32_t slot, float x, float y, float w, float h,
                           const wchar_t* label, bool active, bool hover, Argb accent,
                           float fontSizePx) {
    GdiplusCanvas c(g);
    drawButtonThroughTile(c, slot, x, y, w, h, label, active, hover, accent, fontSizePx);
}

void drawButton(GpGraphics* g, float x, float y, float w, float h, const wchar_t* label,
                bool active, bool hover, Argb accent, float fontSizePx) {
    GdiplusCanvas c(g);
    drawButton(c, x, y, w, h, label, active, hover, accent, fontSizePx);
}

void drawSectionPanel(GpGraphics* g, float x, float y, float w, float h, const wchar_t* title) {
    GdiplusCanvas c(g);
    drawSectionPanel(c, x, y, w, h, title);
}

void drawScrew(GpGraphics* g, float cx, float cy) {
    GdiplusCanvas c(g);
    drawScrew(c, cx, cy);
}

void drawValueEntryPopup(GpGraphics* g, float cx, float cy, float r, const std::string& typed) {
    GdiplusCanvas c(g);
    drawValueEntryPopup(c, cx, cy, r, typed);
}
