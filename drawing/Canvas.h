#pragma once
// The canvas every editor section draws with: paths, fills, strokes, text, images, clip and
// transform, nothing of a window system. A back end (drawing/CanvasGdiplusWin.cpp on Windows)
// turns each call into its own drawing calls.
//
// Coordinates are logical pixels of the 1240 x 760 editor space (the paint's canvas carries
// the device scale as its transform); angles are degrees, 0 along +x, growing clockwise on
// screen (y points down). Colours are ARGB written 0xAARRGGBB, not premultiplied. A pixel's
// centre sits on whole coordinates (a 1-px line at y = 2 covers the row from 1.5 to 2.5).
// Fills use the even-odd rule. Shapes are anti-aliased as the canvas's smoothing says.
#include "drawing/LayoutRect.h"
#include <cstdint>
#include <memory>
#include <vector>

using Argb = uint32_t;

// The colour's red, green and blue with another alpha byte.
constexpr Argb withAlpha(Argb colour, uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}

struct CanvasPoint {
    float x, y;
};

// ---- paints and pens ----

// What a fill or a stroke lays down.
//   Solid:        `from` everywhere.
//   Linear:       `from` at (x1, y1) to `to` at (x2, y2), constant across the line between
//                 them, blended channel by channel (not premultiplied); beyond the two points
//                 the ramp repeats (from, to, from, to...).
//   PathGradient: only for fillPath: `from` (the centre colour) at the centre of the path's
//                 bounding box, `to` (the surround colour) on the path's outline, blended
//                 linearly along each straight ray from the centre to the outline.
struct CanvasPaint {
    enum class Kind : uint8_t { Solid, Linear, PathGradient };
    Kind kind = Kind::Solid;
    Argb from = 0;
    Argb to = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    static constexpr CanvasPaint solid(Argb colour) { return {Kind::Solid, colour, colour}; }
    static constexpr CanvasPaint linear(float x1, float y1, float x2, float y2, Argb from,
                                        Argb to) {
        return {Kind::Linear, from, to, x1, y1, x2, y2};
    }
    static constexpr CanvasPaint pathGradient(Argb centre, Argb surround) {
        return {Kind::PathGradient, centre, surround};
    }
};

// A stroke `width` logical pixels wide, centred on the outline, mitred at corners. Flat ends
// unless `roundCaps`; `dashed`: dashes of 3 widths and gaps of 1 width along the outline,
// starting with a dash at the first point (flat ends).
struct CanvasPen {
    CanvasPaint paint;
    float width = 1.0f;
    bool roundCaps = false;
    bool dashed = false;
};

inline constexpr CanvasPen solidPen(Argb colour, float width, bool roundCaps = false) {
    return {CanvasPaint::solid(colour), width, roundCaps, false};
}

// ---- paths ----

// A path of figures. moveTo starts an open figure that lineTo and arc continue (an arc is
// joined to the figure's last point by a straight line); close() joins the figure's last
// point to its first. ellipse, rectangle and polygon each add a closed figure of their own.
// arc: the part of the ellipse inscribed in (x, y, w, h) from `startDegrees` over
// `sweepDegrees` (clockwise when positive).
class CanvasPath {
  public:
    struct Element {
        enum class Kind : uint8_t { Move, Line, Arc, Ellipse, Rectangle, Polygon, Close };
        Kind kind;
        float v[6]; // Move/Line: x y; Arc: x y w h start sweep; Ellipse/Rectangle: x y w h;
                    // Polygon: first point's index into points(), point count
    };

    CanvasPath& moveTo(float x, float y) { return add({Element::Kind::Move, {x, y}}); }
    CanvasPath& lineTo(float x, float y) { return add({Element::Kind::Line, {x, y}}); }
    CanvasPath& arc(float x, float y, float w, float h, float startDegrees, float sweepDegrees) {
        return add({Element::Kind::Arc, {x, y, w, h, startDegrees, sweepDegrees}});
    }
    CanvasPath& ellipse(float x, float y, float w, float h) {
        return add({Element::Kind::Ellipse, {x, y, w, h}});
    }
    CanvasPath& rectangle(float x, float y, float w, float h) {
        return add({Element::Kind::Rectangle, {x, y, w, h}});
    }
    CanvasPath& polygon(const CanvasPoint* points, int32_t n) {
        const float first = float(points_.size());
        points_.insert(points_.end(), points, points + n);
        return add({Element::Kind::Polygon, {first, float(n)}});
    }
    CanvasPath& close() { return add({Element::Kind::Close, {}}); }

    const std::vector<Element>& elements() const { return elements_; }
    const std::vector<CanvasPoint>& points() const { return points_; }
    bool empty() const { return elements_.empty(); }

  private:
    CanvasPath& add(const Element& e) {
        elements_.push_back(e);
        return *this;
    }
    std::vector<Element> elements_;
    std::vector<CanvasPoint> points_;
};

// ---- text ----

// The editor's two families: the UI face (titles, labels, buttons) and the monospaced one
// (values, readouts, details). A machine without them draws in its generic sans serif.
enum class TextFamily : uint8_t { Ui, Mono };
inline constexpr TextFamily kUiFamily = TextFamily::Ui;
inline constexpr TextFamily kMonoFamily = TextFamily::Mono;

struct TextStyle {
    TextFamily family;
    float sizePx; // the em size in logical pixels
    bool bold;
    Argb colour;
};

enum class TextAlign : uint8_t { Near, Centre, Far };

// How text sits in its box: `horizontal` and `vertical` place the block of lines (Near =
// left/top). Text wraps at word breaks inside the box's width and is clipped to the box,
// unless `oneLine`: then it stays on one line and, when too long, is cut with an ellipsis
// character at the last character that fits.
struct TextBox {
    TextAlign horizontal = TextAlign::Near;
    TextAlign vertical = TextAlign::Near;
    bool oneLine = false;
};

// ---- images ----

// Where a canvas draws, when its pixels can be read and written in place (the paint's back
// buffer, an image): `bits` is null when they cannot. Rows top down, `width` words a row,
// 0xAARRGGBB (the back buffer's alpha byte is not looked at).
struct CanvasPixels {
    uint32_t* bits = nullptr;
    int32_t width = 0, height = 0;
};

// Device pixels of premultiplied ARGB (0xAARRGGBB words, rows top down, `width` words a row),
// made by a canvas and drawn by the canvas that made it or by one drawing into an image of it.
class CanvasImage {
  public:
    virtual ~CanvasImage() = default;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    // Its pixels in place, when they can be read (a mask image's always can).
    virtual CanvasPixels pixels() const { return {}; }
};

// ---- the canvas ----

enum class CanvasSmoothing : uint8_t { None, AntiAlias, HighQuality };
enum class CanvasPixelOffset : uint8_t { Default, Half }; // Half: pixel centres on .5
enum class CanvasImageScaling : uint8_t { Default, HighQualityBicubic };
// Hinted: glyphs fitted to the pixel grid and smoothed per colour channel, as the paint draws
// its text (GDI+'s ClearTypeGridFit).
enum class CanvasTextHint : uint8_t { Default, Hinted };

class Canvas {
  public:
    virtual ~Canvas() = default;

    // -- shapes: (x, y, w, h) is the shape's box; an ellipse is inscribed in its box --
    virtual void fillRect(float x, float y, float w, float h, const CanvasPaint& paint) = 0;
    virtual void strokeRect(float x, float y, float w, float h, const CanvasPen& pen) = 0;
    virtual void fillEllipse(float x, float y, float w, float h, const CanvasPaint& paint) = 0;
    virtual void strokeEllipse(float x, float y, float w, float h, const CanvasPen& pen) = 0;
    virtual void strokeArc(float x, float y, float w, float h, float startDegrees,
                           float sweepDegrees, const CanvasPen& pen) = 0;
    virtual void strokeLine(float x1, float y1, float x2, float y2, const CanvasPen& pen) = 0;
    // The closed polygon through the n points.
    virtual void strokePolygon(const CanvasPoint* points, int32_t n, const CanvasPen& pen) = 0;
    virtual void fillPath(const CanvasPath& path, const CanvasPaint& paint) = 0;
    virtual void strokePath(const CanvasPath& path, const CanvasPen& pen) = 0;
    // Every pixel of the target (whatever the clip and transform) set to `colour`.
    virtual void clear(Argb colour) = 0;

    // -- text --
    // One line that starts at (x, y): the top of its line box (the font's ascent above the
    // baseline) at y; the line box starts at x and the glyphs a small margin (1/6 em) to the
    // right of it, as in any text box. Never wrapped, never clipped.
    virtual void drawText(const wchar_t* text, const TextStyle& style, float x, float y) = 0;
    // Text in the layout box (x, y, w, h), placed as `box` says. The block's height is its
    // lines' count times the font's line spacing; each line keeps the 1/6 em margin at both
    // ends inside the box.
    virtual void drawTextIn(const wchar_t* text, const TextStyle& style, float x, float y, float w,
                            float h, const TextBox& box) = 0;

    // -- images --
    // A w x h (device pixels) transparent image, or null.
    virtual std::unique_ptr<CanvasImage> makeImage(int32_t w, int32_t h) = 0;
    // A canvas that draws into `image`: identity transform, no smoothing, default pixel
    // offset and image scaling; or null. The image outlives it.
    virtual std::unique_ptr<Canvas> drawInto(CanvasImage& image) = 0;
    // A w x h opaque image whose pixels() can always be read (0xFFRRGGBB), or null: for
    // coverage masks, drawn white on black and read channel by channel.
    virtual std::unique_ptr<CanvasImage> makeMaskImage(int32_t w, int32_t h) = 0;
    // The image scaled into the box (x, y, w, h), blended over what is there.
    virtual void drawImage(const CanvasImage& image, float x, float y, float w, float h) = 0;

    // -- state --
    virtual void setSmoothing(CanvasSmoothing smoothing) = 0;
    virtual void setPixelOffset(CanvasPixelOffset offset) = 0;
    virtual void setImageScaling(CanvasImageScaling scaling) = 0;
    virtual void setTextHint(CanvasTextHint hint) = 0;
    // Both prepend: what is drawn from now on is scaled (translated) first, then mapped by
    // the transform that was there.
    virtual void scale(float sx, float sy) = 0;
    virtual void translate(float dx, float dy) = 0;
    // Device pixels per logical pixel along x of the current transform (1 when unknown).
    virtual float deviceScale() const = 0;
    // Nothing is drawn outside the rectangle (logical pixels, mapped by the transform of the
    // moment) until resetClip.
    virtual void setClip(float x, float y, float w, float h) = 0;
    virtual void resetClip() = 0;

    // -- pixels, for the paint's tiles --
    // Everything drawn so far is in the pixels when this returns.
    virtual void flush() = 0;
    // The pixels it draws into (see CanvasPixels); flush before reading them.
    virtual CanvasPixels pixels() = 0;
    // The pixels were written in place (a tile copied in): the canvas forgets what it
    // knew of them.
    virtual void pixelsWritten() = 0;
};
