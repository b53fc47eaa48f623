#pragma once
// The drawing kit: the few composite primitives every editor section is drawn with
// (rounded rectangles, buttons, section panels, screws, the value-entry popup) and the
// one-colour shorthands, all on the canvas (drawing/Canvas.h).
//
// Everything is in logical pixels of the 1240 x 760 editor space; colours are ARGB
// written 0xAARRGGBB.
#include "drawing/Canvas.h"
#include "drawing/PaintTiles.h"
#include <cstdint>
#include <string>

// ---- one-colour shapes ----

inline void fillRect(Canvas& c, float x, float y, float w, float h, Argb colour) {
    c.fillRect(x, y, w, h, CanvasPaint::solid(colour));
}
inline void fillEllipse(Canvas& c, float x, float y, float w, float h, Argb colour) {
    c.fillEllipse(x, y, w, h, CanvasPaint::solid(colour));
}
inline void strokeEllipse(Canvas& c, float x, float y, float w, float h, Argb colour, float width) {
    c.strokeEllipse(x, y, w, h, solidPen(colour, width));
}
inline void drawLine(Canvas& c, float x1, float y1, float x2, float y2, Argb colour, float width) {
    c.strokeLine(x1, y1, x2, y2, solidPen(colour, width));
}

// Centred both ways in the rectangle.
inline void drawTextCentred(Canvas& c, const wchar_t* text, const TextStyle& style, float x,
                            float y, float w, float h) {
    c.drawTextIn(text, style, x, y, w, h, {TextAlign::Centre, TextAlign::Centre, false});
}

// ---- the kit's composite primitives ----

// The outline of a rectangle with corners of radius `radius` (a pill when the radius passes
// half the height; a plain rectangle when a side is 0.5 px or less).
CanvasPath roundedRectPath(float x, float y, float w, float h, float radius);

// The rounded rectangle filled, then outlined; either may be null.
void drawRoundedRect(Canvas& c, float x, float y, float w, float h, float radius,
                     const CanvasPaint* fill, const CanvasPen* outline);

// Draws with `draw` unless the running paint kept slot's tile with the same key, which it
// copies instead; a fresh drawing is kept for the next paint.
// `settled`: the drawing is kept only the second time in a row it is made with the same key
// (PaintTiles::keepWhenSettled), for a section that moves on every paint.
template <class Draw>
void drawThroughTile(Canvas& c, int32_t slot, const TileKey& key, const LayoutRect& area,
                     Draw&& draw, bool settled = false) {
    PaintTiles* tiles = paintTilesInUse();
    if (tiles && tiles->copyIfSame(slot, key)) {
        c.pixelsWritten();
        return;
    }
    if (tiles) {
        tiles->restoreStatic(area);
        c.pixelsWritten();
    }
    draw();
    if (tiles) {
        c.flush();
        if (settled)
            tiles->keepWhenSettled(slot, key, area);
        else
            tiles->keep(slot, key, area);
    }
}

// A top-bar or panel button: face, outline, accent bar (active) or highlight, and the
// label centred on one line, cut with an ellipsis when too long.
void drawButton(Canvas& c, float x, float y, float w, float h, const wchar_t* label, bool active,
                bool hover, Argb accent, float fontSizePx);

// A button through its tile in `slot` (see drawButton): its area is the button and two
// pixels around it for the anti-aliased rim.
void drawButtonThroughTile(Canvas& c, int32_t slot, float x, float y, float w, float h,
                           const wchar_t* label, bool active, bool hover, Argb accent,
                           float fontSizePx);

// A raised panel with three screws and, when `title` is not empty, an amber marker and
// the title in its top-left corner.
void drawSectionPanel(Canvas& c, float x, float y, float w, float h, const wchar_t* title);

void drawScrew(Canvas& c, float cx, float cy);

// The typed value over the knob of centre (cx, cy) and radius r ("KEY: 12._"); draws
// nothing while nothing is typed.
void drawValueEntryPopup(Canvas& c, float cx, float cy, float r, const std::string& typed);
