/*
 * Reduces each drawing call to the rectangle it can touch and appends it to one list in drawing
 * order. Shapes pass through boundsOf and grown to get that rectangle and then through add, while
 * the two text calls push their own record because they carry the string as well. Coordinates are
 * kept as the caller passed them: translations, clips and scales do not alter a recorded box, and
 * clears leave no record. The scale only feeds deviceScale.
 */
#pragma once
// A canvas that draws nothing and keeps what it was asked to draw: each call with the box it
// can reach (a stroke's box grown by half its width) and, for text, the text and its box.
// Images it makes are canvases of their own, so a cached knob body's insides stay out of the
// record of the picture that draws it.
#include "drawing/Canvas.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

struct RecordedCall {
    enum class Kind { Fill, Stroke, Text, Image };
    Kind kind;
    LayoutRect reach; // logical pixels
    std::wstring text;
    TextBox box{};
    bool inBox = false; // drawTextIn (else drawText at a point, or no text)
};

class RecordingCanvas : public Canvas {
  public:
    explicit RecordingCanvas(float scale = 1.0f) : scale_(scale) {}
    // Grows until the test clears it; the order is the painting order, so a later entry lies over
    // an earlier one.
    std::vector<RecordedCall> calls;

    void fillRect(float x, float y, float w, float h, const CanvasPaint&) override {
        add(RecordedCall::Kind::Fill, {x, y, w, h});
    }
    void strokeRect(float x, float y, float w, float h, const CanvasPen& pen) override {
        add(RecordedCall::Kind::Stroke, grown({x, y, w, h}, pen.width));
    }
    void fillEllipse(float x, float y, float w, float h, const CanvasPaint&) override {
        add(RecordedCall::Kind::Fill, {x, y, w, h});
    }
    void strokeEllipse(float x, float y, float w, float h, const CanvasPen& pen) override {
        add(RecordedCall::Kind::Stroke, grown({x, y, w, h}, pen.width));
    }
    void strokeArc(float x, float y, float w, float h, float, float,
                   const CanvasPen& pen) override {
        add(RecordedCall::Kind::Stroke, grown({x, y, w, h}, pen.width)); // the whole ellipse
    }
    // A line with flat ends reaches half its width across itself, not beyond its ends.
    void strokeLine(float x1, float y1, float x2, float y2, const CanvasPen& pen) override {
        // The corners lie half the width to either side of each end. A line from (0,0) to (10,0)
        // with width 2 has h = 1, nx = 0 and ny = 1, which gives the box {0, -1, 10, 2}. A line of
        // no length skips the division and keeps both offsets at 0.
        const float length = std::hypot(x2 - x1, y2 - y1), h = pen.width / 2;
        const float nx = length > 0 ? -(y2 - y1) / length * h : 0;
        const float ny = length > 0 ? (x2 - x1) / length * h : 0;
        const CanvasPoint corners[4] = {
            {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}};
        const LayoutRect side = boundsOf(corners, 4);
        // Round caps extend past the ends, so the box grows on all four sides: the same line then
        // gives {-1, -2, 12, 4}.
        add(RecordedCall::Kind::Stroke, pen.roundCaps ? grown(side, pen.width) : side);
    }
    void strokePolygon(const CanvasPoint* points, int32_t n, const CanvasPen& pen) override {
        add(RecordedCall::Kind::Stroke, grown(boundsOf(points, n), pen.width));
    }
    void fillPath(const CanvasPath& path, const CanvasPaint&) override {
        add(RecordedCall::Kind::Fill, boundsOf(path));
    }
    void strokePath(const CanvasPath& path, const CanvasPen& pen) override {
        add(RecordedCall::Kind::Stroke, grown(boundsOf(path), pen.width));
    }
    void clear(Argb) override {}

    void drawText(const wchar_t* text, const TextStyle& style, float x, float y) override {
        // A point's text reaches as far as its characters: an em each at the most.
        const float length = float(std::wstring(text).size()) * style.sizePx;
        // Three characters at size 10 give a box 30 wide and 14 high with its top left corner at
        // the point. The box and inBox fields keep their defaults, which marks the call as text
        // without a box.
        calls.push_back({RecordedCall::Kind::Text, {x, y, length, style.sizePx * 1.4f}, text});
    }
    void drawTextIn(const wchar_t* text, const TextStyle&, float x, float y, float w, float h,
                    const TextBox& box) override {
        // The reach is the box the caller offered, not the extent of the text, so text too long
        // for its box does not show here.
        calls.push_back({RecordedCall::Kind::Text, {x, y, w, h}, text, box, true});
    }

    std::unique_ptr<CanvasImage> makeImage(int32_t w, int32_t h) override {
        return std::make_unique<Image>(w, h);
    }
    std::unique_ptr<CanvasImage> makeMaskImage(int32_t w, int32_t h) override {
        return std::make_unique<Image>(w, h);
    }
    std::unique_ptr<Canvas> drawInto(CanvasImage&) override {
        // The new canvas has its own list, which goes away with it, and starts at scale 1 whatever
        // this canvas's scale is.
        return std::make_unique<RecordingCanvas>();
    }
    void drawImage(const CanvasImage&, float x, float y, float w, float h) override {
        add(RecordedCall::Kind::Image, {x, y, w, h});
    }

    void setSmoothing(CanvasSmoothing) override {}
    void setPixelOffset(CanvasPixelOffset) override {}
    void setImageScaling(CanvasImageScaling) override {}
    void setTextHint(CanvasTextHint) override {}
    // Scales multiply, so 1.5 followed by 2 reports 3; only the horizontal factor is kept.
    void scale(float sx, float) override { scale_ *= sx; }
    void translate(float, float) override {}
    float deviceScale() const override { return scale_; }
    void setClip(float, float, float, float) override {}
    void resetClip() override {}
    void flush() override {}
    CanvasPixels pixels() override { return {}; }
    void pixelsWritten() override {}

  private:
    struct Image : CanvasImage {
        Image(int32_t w, int32_t h) : w_(w), h_(h) {}
        int32_t width() const override { return w_; }
        int32_t height() const override { return h_; }
        int32_t w_, h_;
    };

    void add(RecordedCall::Kind kind, LayoutRect reach) { calls.push_back({kind, reach, {}}); }
    // Half the width goes on each side: a 10 by 10 box at the origin with width 2 becomes {-1, -1,
    // 12, 12}.
    static LayoutRect grown(LayoutRect r, float width) {
        const float h = width / 2;
        return {r.x - h, r.y - h, r.w + 2 * h, r.h + 2 * h};
    }
    static LayoutRect boundsOf(const CanvasPoint* points, int32_t n) {
        // The first point is read before the loop, so n must be at least 1; strokePolygon passes
        // its count on unchecked.
        float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
        for (int32_t i = 1; i < n; ++i) {
            x0 = std::min(x0, points[i].x), x1 = std::max(x1, points[i].x);
            y0 = std::min(y0, points[i].y), y1 = std::max(y1, points[i].y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Arcs count with their whole ellipse.
    static LayoutRect boundsOf(const CanvasPath& path) {
        std::vector<CanvasPoint> corners;
        using Kind = CanvasPath::Element::Kind;
        for (const CanvasPath::Element& e : path.elements()) {
            const float* v = e.v;
            if (e.kind == Kind::Move || e.kind == Kind::Line) corners.push_back({v[0], v[1]});
            // The four values are x, y, width and height, and two opposite corners are enough for
            // the minimum and maximum.
            if (e.kind == Kind::Arc || e.kind == Kind::Ellipse || e.kind == Kind::Rectangle) {
                corners.push_back({v[0], v[1]});
                corners.push_back({v[0] + v[2], v[1] + v[3]});
            }
            // A polygon element holds no coordinates: v[0] is the index of its first point in the
            // path's shared point list and v[1] the number of points, both stored as floats.
            if (e.kind == Kind::Polygon)
                for (int32_t i = 0; i < int32_t(v[1]); ++i)
                    corners.push_back(path.points()[size_t(v[0]) + size_t(i)]);
        }
        // A path without elements has to stop here, because the overload below reads the first
        // corner.
        if (corners.empty()) return {0, 0, 0, 0};
        return boundsOf(corners.data(), int32_t(corners.size()));
    }

    float scale_;
};
