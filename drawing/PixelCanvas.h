#pragma once
// Anti-aliased shapes drawn straight into a paint's 32-bit pixels (0xFFRRGGBB rows, top
// down), for the parts of the picture that move on every frame while audio plays: a GDI+
// call under a software renderer costs more than the pixels it draws, these cost the pixels.
// Coordinates are logical pixels; the canvas scales them to device pixels, whose centres sit
// on whole coordinates as in GDI+'s default pixel offset. Colours are 0xAARRGGBB and blend
// over the pixels as GDI+'s source-over does. Nothing is drawn outside `clip`.
//
// Fills and strokes are polygons rasterised by signed area (each pixel's exact coverage, the
// non-zero rule), row by row over the cells their edges touch: a shape costs its outline and
// the pixels it covers, not its bounding box. A stroke is the polygon between its outline's
// two offsets, mitred at the corners as GDI+'s pens are.
#include "drawing/Canvas.h"
#include "drawing/LayoutRect.h"
#include <cstdint>
#include <vector>

class PixelCanvas {
  public:
    // Draws into `bits` (width x height) from now on; the scratch buffers stay between binds.
    void bind(uint32_t* bits, int32_t width, int32_t height, float scale, DeviceRect clip);

    // The closed polygon filled in `centre`'s colour, its alpha running from `centre`'s at
    // (cx, cy) to `edge`'s on the outline along each ray from the centre (as a path gradient
    // blends it; the edge's own colour is not used). The polygon must be star-shaped around
    // the centre, its points in order of angle, clockwise on screen (as the well's contours
    // are).
    void fillStarGradient(const CanvasPoint* points, int32_t n, float cx, float cy, uint32_t centre,
                          uint32_t edge);
    // The closed polyline's outline, `width` logical pixels wide.
    void strokeClosed(const CanvasPoint* points, int32_t n, float width, uint32_t colour);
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
    // Closed contours in device pixels, filled together by the non-zero rule.
    struct Outline {
        std::vector<CanvasPoint> points;
        std::vector<int32_t> ends; // one past each contour's last point
        void clear() {
            points.clear();
            ends.clear();
        }
        void close() { ends.push_back(int32_t(points.size())); }
    };
    class Shade;
    template <class Fill> void rasterise(const Outline& outline, Fill&& fill);
    using TouchedRowsRef = const void*; // the rows' touched columns of one band
    template <class Fill>
    void sweepBand(TouchedRowsRef touched, int32_t band, int32_t rows, int32_t bx, int32_t by,
                   int32_t bw, Fill& fill);
    void fillOutline(const Outline& outline, uint32_t colour);
    // Adds the polygon around the polyline `points` (device pixels) at `half` either side,
    // closed round when `closed`, else with flat ends.
    void addStroke(const CanvasPoint* points, int32_t n, bool closed, float half);

    void addCircle(float cx, float cy, float radius, bool reversed);

    uint32_t* bits_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    float scale_ = 1.0f;
    DeviceRect clip_ = {0, 0, 0, 0};
    Outline outline_;
    std::vector<CanvasPoint> scratch_;
    std::vector<float> accumulation_, fan_, rowCoverage_;
    std::vector<int32_t> touchedCount_, touchedRanges_;
    struct UnitCircle {
        int32_t n = 0;
        std::vector<CanvasPoint> points;
    };
    std::vector<UnitCircle> circles_;
};
