#pragma once
// The kit on a bare GDI+ graphics, for the sections that still draw with GDI+ themselves:
// each call draws through a canvas over the graphics.
#include "drawing/CanvasGdiplus.h"
#include "drawing/DrawingKit.h"

OwnedBrush makeSolidBrush(Argb colour);
// A linear gradient between the two points, tiled beyond them.
OwnedBrush makeLinearBrush(float x1, float y1, float x2, float y2, Argb from, Argb to);
// A pen of `width` logical pixels; round start and end caps when `roundCaps`.
OwnedPen makePen(Argb colour, float width, bool roundCaps = false);
// A pen whose colour comes from a brush (the gradient rims of knobs and faces).
OwnedPen makeBrushPen(GpBrush* brush, float width);

void fillRect(GpGraphics* g, float x, float y, float w, float h, Argb colour);
void fillEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour);
void strokeEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour, float width);
void drawLine(GpGraphics* g, float x1, float y1, float x2, float y2, Argb colour, float width);
void drawTextAt(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y);
void drawTextIn(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y,
                float w, float h, TextBox box);
inline void drawTextCentred(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x,
                            float y, float w, float h) {
    drawTextIn(g, text, style, x, y, w, h, {TextAlign::Centre, TextAlign::Centre, false});
}
void drawRoundedRect(GpGraphics* g, float x, float y, float w, float h, float radius, GpBrush* fill,
                     GpPen* outline);

template <class Draw>
void drawThroughTile(GpGraphics* g, int32_t slot, const TileKey& key, const LayoutRect& area,
                     Draw&& draw) {
    GdiplusCanvas c(g);
    drawThroughTile(c, slot, key, area, draw);
}
void drawButtonThroughTile(GpGraphics* g, int32_t slot, float x, float y, float w, float h,
                           const wchar_t* label, bool active, bool hover, Argb accent,
                           float fontSizePx);
void drawButton(GpGraphics* g, float x, float y, float w, float h, const wchar_t* label,
                bool active, bool hover, Argb accent, float fontSizePx);
void drawSectionPanel(GpGraphics* g, float x, float y, float w, float h, const wchar_t* title);
void drawScrew(GpGraphics* g, float cx, float cy);
void drawValueEntryPopup(GpGraphics* g, float cx, float cy, float r, const std::string& typed);
