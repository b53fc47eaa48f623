#pragma once
// The canvas on cairo (the Linux build: the X11 window glue, the back end and the native
// drawing tests include it). Text goes through cairo's font stack: fontconfig finds the
// installed faces nearest to the two families; the centre-to-edge fills are mesh patterns
// of one triangle per outline segment, as the other back end fans them.
#include "drawing/Canvas.h"
#include <cairo.h>

// An image surface as a canvas image (32-bit premultiplied ARGB, cairo's ARGB32; a mask
// image is opaque, cairo's RGB24).
class CairoImage final : public CanvasImage {
  public:
    CairoImage(cairo_surface_t* surface, int32_t width, int32_t height)
        : surface_(surface), width_(width), height_(height) {}
    ~CairoImage() override { cairo_surface_destroy(surface_); }
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    CanvasPixels pixels() const override;
    cairo_surface_t* surface() const { return surface_; }

  private:
    cairo_surface_t* surface_;
    int32_t width_, height_;
};

// The canvas over a cairo image surface (the paint's back buffer or an image): it keeps its
// own reference to the surface. A surface in an error state draws nothing.
class CairoCanvas final : public Canvas {
  public:
    explicit CairoCanvas(cairo_surface_t* target);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void fillRect(float x, float y, float w, float h, const CanvasPaint& paint) override;
    void strokeRect(float x, float y, float w, float h, const CanvasPen& pen) override;
    void fillEllipse(float x, float y, float w, float h, const CanvasPaint& paint) override;
    void strokeEllipse(float x, float y, float w, float h, const CanvasPen& pen) override;
    void strokeArc(float x, float y, float w, float h, float startDegrees, float sweepDegrees,
                   const CanvasPen& pen) override;
    void strokeLine(float x1, float y1, float x2, float y2, const CanvasPen& pen) override;
    void strokePolygon(const CanvasPoint* points, int32_t n, const CanvasPen& pen) override;
    void fillPath(const CanvasPath& path, const CanvasPaint& paint) override;
    void strokePath(const CanvasPath& path, const CanvasPen& pen) override;
    void clear(Argb colour) override;

    void drawText(const wchar_t* text, const TextStyle& style, float x, float y) override;
    void drawTextIn(const wchar_t* text, const TextStyle& style, float x, float y, float w, float h,
                    const TextBox& box) override;

    std::unique_ptr<CanvasImage> makeImage(int32_t w, int32_t h) override;
    std::unique_ptr<Canvas> drawInto(CanvasImage& image) override;
    std::unique_ptr<CanvasImage> makeMaskImage(int32_t w, int32_t h) override;
    void drawImage(const CanvasImage& image, float x, float y, float w, float h) override;

    void setSmoothing(CanvasSmoothing smoothing) override;
    void setPixelOffset(CanvasPixelOffset offset) override;
    void setImageScaling(CanvasImageScaling scaling) override;
    void setTextHint(CanvasTextHint hint) override;
    void scale(float sx, float sy) override;
    void translate(float dx, float dy) override;
    float deviceScale() const override;
    void setClip(float x, float y, float w, float h) override;
    void resetClip() override;

    void flush() override;
    CanvasPixels pixels() override;
    void pixelsWritten() override;

  private:
    // The canvas's transform goes to cairo with the pixel offset added in device space.
    void applyTransform();
    void setSource(const CanvasPaint& paint);
    void applyPen(const CanvasPen& pen);
    void strokeCurrentPath(const CanvasPen& pen);
    void fillCurrentPathWithGradient(Argb centre, Argb surround);
    void setFont(const TextStyle& style);

    cairo_surface_t* target_;
    cairo_t* cr_;
    cairo_matrix_t transform_; // logical to device pixels, without the pixel offset
    double offset_ = 0.5;      // GDI's pixel centres on whole coordinates
    cairo_filter_t imageFilter_ = CAIRO_FILTER_BILINEAR;
};
