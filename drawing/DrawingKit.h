#pragma once
// The drawing kit: the few primitives every editor section is drawn with (fonts, text,
// rounded rectangles, buttons, section panels, screws, the value-entry popup), on the
// flat GDI+ interface. Windows only: included by the *Win.cpp drawing units.
//
// Everything is in logical pixels of the 1240 x 760 editor space; colours are ARGB
// written 0xAARRGGBB. Every GDI+ object a call creates is deleted before it returns
// (the owning handles below make that the default).
#include <windows.h>
// gdiplus.h needs min/max in scope and the COM stream type.
#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include "drawing/PaintTiles.h"
#include <cstdint>
#include <string>

using Gdiplus::GpBitmap;
using Gdiplus::GpBrush;
using Gdiplus::GpFont;
using Gdiplus::GpGraphics;
using Gdiplus::GpImage;
using Gdiplus::GpPath;
using Gdiplus::GpPen;
using Gdiplus::GpStatus;
using Gdiplus::GpStringFormat;

using Argb = uint32_t;

// The colour's red, green and blue with another alpha byte.
constexpr Argb withAlpha(Argb colour, uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}

// The two families of the editor; a machine without them draws in the generic sans serif.
inline constexpr const wchar_t* kUiFamily = L"Segoe UI";
inline constexpr const wchar_t* kMonoFamily = L"Consolas";

// ---- owned GDI+ objects ----

// Holds one GDI+ object and deletes it when the scope ends; null when creation failed
// (every draw call below accepts a null object and then draws nothing with it).
template <class T, GpStatus(WINGDIPAPI* Delete)(T*)> class GpOwned {
  public:
    GpOwned() = default;
    explicit GpOwned(T* object) : object_(object) {}
    GpOwned(GpOwned&& other) noexcept : object_(other.release()) {}
    GpOwned& operator=(GpOwned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    GpOwned(const GpOwned&) = delete;
    GpOwned& operator=(const GpOwned&) = delete;
    ~GpOwned() { reset(); }

    T* get() const { return object_; }
    operator T*() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    T* release() {
        T* object = object_;
        object_ = nullptr;
        return object;
    }
    void reset(T* object = nullptr) {
        if (object_) Delete(object_);
        object_ = object;
    }

  private:
    T* object_ = nullptr;
};

using OwnedFont = GpOwned<GpFont, Gdiplus::DllExports::GdipDeleteFont>;
using OwnedBrush = GpOwned<GpBrush, Gdiplus::DllExports::GdipDeleteBrush>;
using OwnedPen = GpOwned<GpPen, Gdiplus::DllExports::GdipDeletePen>;
using OwnedPath = GpOwned<GpPath, Gdiplus::DllExports::GdipDeletePath>;
using OwnedFormat = GpOwned<GpStringFormat, Gdiplus::DllExports::GdipDeleteStringFormat>;
using OwnedGraphics = GpOwned<GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>;
using OwnedImage = GpOwned<GpImage, Gdiplus::DllExports::GdipDisposeImage>;

// ---- fonts, brushes, pens ----

// A font of `family` at `sizePx` pixels, regular or bold. A missing family falls back, once
// per process, to the generic sans serif (monospace for a monospaced name), else to the
// first installed of a short list (Tahoma, Arial, DejaVu Sans, Liberation Sans...); null
// only on a machine without any of them.
OwnedFont makeFont(const wchar_t* family, float sizePx, bool bold);

OwnedBrush makeSolidBrush(Argb colour);
// A linear gradient between the two points, tiled beyond them.
OwnedBrush makeLinearBrush(float x1, float y1, float x2, float y2, Argb from, Argb to);
// A pen of `width` logical pixels; round start and end caps when `roundCaps`.
OwnedPen makePen(Argb colour, float width, bool roundCaps = false);
// A pen whose colour comes from a brush (the gradient rims of knobs and faces).
OwnedPen makeBrushPen(GpBrush* brush, float width);

// ---- simple shapes ----

void fillRect(GpGraphics* g, float x, float y, float w, float h, Argb colour);
void fillEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour);
void strokeEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour, float width);
void drawLine(GpGraphics* g, float x1, float y1, float x2, float y2, Argb colour, float width);

// ---- text ----

struct TextStyle {
    const wchar_t* family;
    float sizePx;
    bool bold;
    Argb colour;
};

enum class TextAlign { Near, Centre, Far };

// How text sits in a layout rectangle. `oneLine` keeps it on one line and cuts it with
// an ellipsis when it is too long (buttons).
struct TextBox {
    TextAlign horizontal = TextAlign::Near;
    TextAlign vertical = TextAlign::Near;
    bool oneLine = false;
};

// Text anchored at a point: it starts at (x, y), top-left, on one line.
void drawTextAt(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y);
// Text inside the layout rectangle (x, y, w, h), placed as `box` says.
void drawTextIn(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y,
                float w, float h, TextBox box);
// Centred both ways in the rectangle.
inline void drawTextCentred(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x,
                            float y, float w, float h) {
    drawTextIn(g, text, style, x, y, w, h, {TextAlign::Centre, TextAlign::Centre, false});
}

class PixelCanvas;
// Centred text blended into the canvas's pixels from its coverage mask, rendered with
// drawTextCentred once per text, font, box and scale and kept (drawing/TextMasks.h): the same
// glyphs over pixels that change under them, at the cost of a copy.
void drawTextCentredThroughMask(PixelCanvas& canvas, float scale, const wchar_t* text,
                                const TextStyle& style, float x, float y, float w, float h);

// ---- the kit's composite primitives ----

// A rectangle with corners of radius `radius` (a pill when the radius passes half the
// height; a plain rectangle when a side is 0.5 px or less). Filled, then outlined; either
// may be null.
void drawRoundedRect(GpGraphics* g, float x, float y, float w, float h, float radius, GpBrush* fill,
                     GpPen* outline);

// A top-bar or panel button: face, outline, accent bar (active) or highlight, and the
// label centred on one line, cut with an ellipsis when too long.
// Draws with `draw` unless the running paint kept slot's tile with the same key, which it
// copies instead; a fresh drawing is kept for the next paint.
// `settled`: the drawing is kept only the second time in a row it is made with the same key
// (PaintTiles::keepWhenSettled), for a section that moves on every paint.
template <class Draw>
void drawThroughTile(GpGraphics* g, int32_t slot, const TileKey& key, const LayoutRect& area,
                     Draw&& draw, bool settled = false) {
    PaintTiles* tiles = paintTilesInUse();
    if (tiles && tiles->copyIfSame(slot, key)) return;
    if (tiles) tiles->restoreStatic(area);
    draw();
    if (tiles) {
        if (g) Gdiplus::DllExports::GdipFlush(g, Gdiplus::FlushIntentionSync);
        if (settled)
            tiles->keepWhenSettled(slot, key, area);
        else
            tiles->keep(slot, key, area);
    }
}

// A button through its tile in `slot` (see drawButton): its area is the button and two
// pixels around it for the anti-aliased rim.
void drawButtonThroughTile(GpGraphics* g, int32_t slot, float x, float y, float w, float h,
                           const wchar_t* label, bool active, bool hover, Argb accent,
                           float fontSizePx);

void drawButton(GpGraphics* g, float x, float y, float w, float h, const wchar_t* label,
                bool active, bool hover, Argb accent, float fontSizePx);

// A raised panel with three screws and, when `title` is not empty, an amber marker and
// the title in its top-left corner.
void drawSectionPanel(GpGraphics* g, float x, float y, float w, float h, const wchar_t* title);

void drawScrew(GpGraphics* g, float cx, float cy);

// The typed value over the knob of centre (cx, cy) and radius r ("KEY: 12._"); draws
// nothing while nothing is typed.
void drawValueEntryPopup(GpGraphics* g, float cx, float cy, float r, const std::string& typed);

// Starts GDI+ for this process on the first call (pinning the module, so GDI+ never
// outlives the code it was started from); true while GDI+ is usable.
bool startGdiplusOnce();
