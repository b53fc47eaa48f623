#pragma once
// Anti-aliased shapes drawn straight into a paint's 32-bit pixels (0xFFRRGGBB rows, top
// down), for the parts of the picture that move on every frame while audio plays: a GDI+
// call under a software renderer costs more than the pixels it draws, these cost the pixels.
// Coordinates are logical pixels; the canvas scales them to device pixels, whose centres sit
// on whole coordinates as in GDI+'s default pixel offset. Colours are 0xAARRGGBB and blend
// over the pixels as GDI+'s source-over does. Nothing is drawn outside `clip`.
#include "drawing/LayoutRect.h"
#include <cstdint>
#include <vector>

struct CanvasPoint {
    float x, y;
};

class PixelCanvas {
  public:
    // Draws into `bits` (width x height) from now on; the scratch buffers stay between binds.
    void bind(uint32_t* bits, int32_t width, int32_t height, float scale, DeviceRect clip);

    // The closed polygon filled with a gradient from `centre`'s colour at (cx, cy) to `edge`'s
    // on the outline, along each ray from the centre. The polygon must be star-shaped around
    // the centre, its points in order of angle (as the well's contours are).
    void fillStarGradient(const CanvasPoint* points, int32_t n, float cx, float cy, uint32_t centre,
                          uint32_t edge);
    // The closed polyline's outline, `width` logical pixels wide, round joins.
    void strokeClosed(const CanvasPoint* points, int32_t n, float width, uint32_t colour);
    // Two outlines of the same polyline, `over` on `under` (a line on its glow), in one pass.
    void strokeClosedTwice(const CanvasPoint* points, int32_t n, float underWidth, uint32_t under,
                           float overWidth, uint32_t over);
    // The same in dashes of `dash` on, `gap` off along its length (flat ends).
    void strokeClosedDashed(const CanvasPoint* points, int32_t n, float width, float dash,
                            float gap, uint32_t colour);
    // A straight line with flat ends.
    void strokeLine(CanvasPoint a, CanvasPoint b, float width, uint32_t colour);
    void fillCircle(float cx, float cy, float radius, uint32_t colour);
    void strokeCircle(float cx, float cy, float radius, float width, uint32_t colour);
    // Per-channel coverage (0x00RRGGBB, each byte 0..255) of a w x h device-pixel mask at
    // device (x, y), blended in `colour`: a text rendered once as a mask and drawn again.
    void blendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* mask,
                   uint32_t colour);

  private:
    struct Span {
        int32_t x0, y0, x1, y1;
    };
    struct Segment {
        float ax, ay, bx, by;
        bool flatStart, flatEnd;
    };
    Span spanOf(float x0, float y0, float x1, float y1) const;
    struct Pen {
        float half, thin; // half width (device pixels, at least half a pixel), coverage scale
        uint32_t colour;
        float alpha;
    };
    void stampSegment(const Segment& s, float reach);
    void stampCircle(float cx, float cy, float radius, float halfWidth, bool filled);
    void blendAndClear(uint32_t colour);
    void blendPens(float reach, const Pen* pens, int32_t count);
    void stroke(const std::vector<Segment>& segments, const float* widths, const uint32_t* colours,
                int32_t count);
    void stroke(const std::vector<Segment>& segments, float width, uint32_t colour);

    uint32_t* bits_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    float scale_ = 1.0f;
    DeviceRect clip_ = {0, 0, 0, 0};
    std::vector<float> coverage_; // one per pixel of the clip rectangle, zero between shapes
    std::vector<Span> spans_;     // what the shape being drawn stamped
    std::vector<Segment> segments_;
    std::vector<float> accumulation_, fan_, rowCoverage_;
};
