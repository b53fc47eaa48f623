#pragma once
// The canvas on the flat GDI+ interface (Windows only: the window glue, the back end and the
// Windows drawing tests include it). Each canvas call is the GDI+ call the sections made
// before the canvas existed, with the same objects, so the pictures are the same.
//
// Every GDI+ object a call creates is deleted before it returns (the owning handles below);
// a failed GDI+ call leaves a null object or a failure status that is not looked at: the
// paint goes on with the next call.
#include <windows.h>
// gdiplus.h needs min/max in scope and the COM stream type.
#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include "drawing/Canvas.h"

using Gdiplus::GpBitmap;
using Gdiplus::GpBrush;
using Gdiplus::GpFont;
using Gdiplus::GpGraphics;
using Gdiplus::GpImage;
using Gdiplus::GpPath;
using Gdiplus::GpPen;
using Gdiplus::GpStatus;
using Gdiplus::GpStringFormat;

// Holds one GDI+ object and deletes it when the scope ends; null when creation failed.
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

// The face name of each family.
const wchar_t* gdiplusFamilyName(TextFamily family);

// A font of `family` at `sizePx` pixels, regular or bold. A missing family falls back, once
// per process, to the generic sans serif (monospace for a monospaced name), else to the
// first installed of a short list (Tahoma, Arial, DejaVu Sans, Liberation Sans...); null
// only on a machine without any of them.
OwnedFont makeFont(const wchar_t* family, float sizePx, bool bold);

// The GDI+ brush and pen of a paint and a pen (null for a path gradient, which only a path
// makes).
OwnedBrush makeGdiplusBrush(const CanvasPaint& paint);
OwnedPen makeGdiplusPen(const CanvasPen& pen);

// A GDI+ bitmap as a canvas image: 32-bit premultiplied ARGB in memory GDI+ keeps, or 32-bit
// RGB over `memory` (a mask image, whose pixels can be read).
class GdiplusImage final : public CanvasImage {
  public:
    GdiplusImage(GpBitmap* bitmap, int32_t width, int32_t height,
                 std::unique_ptr<uint32_t[]> memory = nullptr)
        : memory_(std::move(memory)), bitmap_(bitmap), width_(width), height_(height) {}
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    CanvasPixels pixels() const override {
        return memory_ ? CanvasPixels{memory_.get(), width_, height_} : CanvasPixels{};
    }
    GpBitmap* bitmap() const { return static_cast<GpBitmap*>(bitmap_.get()); }

  private:
    std::unique_ptr<uint32_t[]> memory_; // outlives the bitmap over it
    OwnedImage bitmap_;
    int32_t width_, height_;
};

// The canvas over a GDI+ graphics: borrowed (the caller deletes it after the canvas) or owned
// (drawInto's canvases). `pixels` are the graphics' target's pixels when the caller knows
// them (the paint's back buffer). A null graphics draws nothing.
class GdiplusCanvas final : public Canvas {
  public:
    explicit GdiplusCanvas(GpGraphics* graphics, CanvasPixels pixels = {})
        : g_(graphics), pixels_(pixels) {}
    GdiplusCanvas(OwnedGraphics owned, CanvasPixels pixels)
        : g_(owned.get()), owned_(std::move(owned)), pixels_(pixels) {}

    GpGraphics* graphics() const { return g_; }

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
    std::unique_ptr<CanvasImage> makeMaskImage(int32_t w, int32_t h) override;
    std::unique_ptr<Canvas> drawInto(CanvasImage& image) override;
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
    CanvasPixels pixels() override { return pixels_; }
    void pixelsWritten() override {} // GDI+ keeps no copy of a bitmap's pixels

  private:
    GpGraphics* g_ = nullptr;
    OwnedGraphics owned_;
    CanvasPixels pixels_;
};

// Starts GDI+ for this process on the first call (pinning the module, so GDI+ never
// outlives the code it was started from); true while GDI+ is usable.
bool startGdiplusOnce();
