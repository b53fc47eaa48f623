// The knob renderer: bezel, scale, shadow and skirt drawn per paint around a cached face.
#include "editor/KnobRenderer.h"
#include <cmath>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;

struct KnobPoint {
    float x, y;
};

KnobPoint along(float cx, float cy, float radius, float degrees) {
    const float a = degrees * kRadiansPerDegree;
    return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

void strokeArc(GpGraphics* g, GpPen* pen, float cx, float cy, float radius, float start,
               float sweep) {
    if (pen) GdipDrawArc(g, pen, cx - radius, cy - radius, 2 * radius, 2 * radius, start, sweep);
}

void strokeCircle(GpGraphics* g, GpPen* pen, float cx, float cy, float radius) {
    if (pen) GdipDrawEllipse(g, pen, cx - radius, cy - radius, 2 * radius, 2 * radius);
}

void fillCircleWith(GpGraphics* g, GpBrush* brush, float cx, float cy, float radius) {
    if (brush) GdipFillEllipse(g, brush, cx - radius, cy - radius, 2 * radius, 2 * radius);
}

void fillCircleColour(GpGraphics* g, Argb colour, float cx, float cy, float radius) {
    OwnedBrush b = makeSolidBrush(colour);
    fillCircleWith(g, b, cx, cy, radius);
}

// A circle filled with a diagonal gradient across its box, upper left to lower right.
void fillCircleDiagonal(GpGraphics* g, float cx, float cy, float radius, Argb from, Argb to) {
    OwnedBrush b = makeLinearBrush(cx - radius, cy - radius, cx + radius, cy + radius, from, to);
    fillCircleWith(g, b, cx, cy, radius);
}

void fillCircleVertical(GpGraphics* g, float cx, float cy, float radius, Argb from, Argb to) {
    OwnedBrush b = makeLinearBrush(cx, cy - radius, cx, cy + radius, from, to);
    fillCircleWith(g, b, cx, cy, radius);
}

void strokeCircleDiagonal(GpGraphics* g, float cx, float cy, float radius, float width, Argb from,
                          Argb to) {
    OwnedBrush b = makeLinearBrush(cx - radius, cy - radius, cx + radius, cy + radius, from, to);
    OwnedPen p = makeBrushPen(b, width);
    strokeCircle(g, p, cx, cy, radius);
}

void strokeCircleColour(GpGraphics* g, float cx, float cy, float radius, Argb colour, float width) {
    OwnedPen p = makePen(colour, width);
    strokeCircle(g, p, cx, cy, radius);
}

void radialLine(GpGraphics* g, GpPen* pen, float cx, float cy, float from, float to,
                float radians) {
    if (!pen) return;
    const float c = std::cos(radians), s = std::sin(radians);
    GdipDrawLine(g, pen, cx + from * c, cy + from * s, cx + to * c, cy + to * s);
}

} // namespace

GpBitmap* renderKnobFace(int32_t key) {
    const INT side = 2 * key + 12;
    const INT work = 4 * side;
    GpBitmap* rawWork = nullptr;
    if (GdipCreateBitmapFromScan0(work, work, 0, PixelFormat32bppPARGB, nullptr, &rawWork) != Ok)
        return nullptr;
    OwnedImage workImage(rawWork);
    {
        GpGraphics* rawG = nullptr;
        if (GdipGetImageGraphicsContext(rawWork, &rawG) != Ok) return nullptr;
        OwnedGraphics g(rawG);
        GdipSetSmoothingMode(g, SmoothingModeHighQuality);
        GdipSetPixelOffsetMode(g, PixelOffsetModeHighQuality);
        GdipGraphicsClear(g, 0x00000000u);

        const float c = float(work) / 2;
        const float B = 4.0f * float(key);
        // Soft shadow: five layers that accumulate towards the lower right.
        for (int n = 5; n >= 1; --n)
            fillCircleColour(g, 0x26000000u, c + 2.2f * n, c + 4.6f * n, 0.9f * B + 3.4f * n);
        // Body and its rim.
        fillCircleColour(g, 0xFF08090Au, c, c, 1.03f * B);
        strokeCircleDiagonal(g, c, c, 1.03f * B, 5.4f, 0xEB030405u, 0xC84A4D53u);
        // Grip ring with 24 grooves, each with a lit edge.
        const float grip = 0.88f * B;
        fillCircleDiagonal(g, c, c, grip, 0xFF383B40u, 0xFF101114u);
        OwnedPen groove = makePen(0xB9040506u, 5.8f);
        OwnedPen litEdge = makePen(0x73C6CAD2u, 4.2f);
        for (int i = 0; i < 24; ++i) {
            const float t = float(i) * 0.2617994f;
            radialLine(g, groove, c, c, 0.8f * grip, 0.985f * grip, t);
            radialLine(g, litEdge, c, c, 0.8f * grip, 0.985f * grip, t + 0.045f);
        }
        strokeCircleColour(g, c, c, grip, 0xB460646Cu, 4.0f);
        // Cap with machined rings.
        const float cap = 0.72f * B;
        fillCircleDiagonal(g, c, c, cap, 0xFF44474Du, 0xFF131417u);
        strokeCircleDiagonal(g, c, c, cap, 5.4f, 0xEBE0E4EAu, 0x4B2A2C30u);
        for (int i = 0; i < 3; ++i) {
            const float w = (0.82f - 0.14f * float(i)) * cap;
            strokeCircleColour(g, c, c, w, 0x3708090Bu, 3.6f);
            strokeCircleColour(g, c, c, w - 2.8f, 0x2ACED2D8u, 2.8f);
        }
        // Hub.
        const float hub = 0.34f * B;
        fillCircleVertical(g, c, c, hub, 0xFF1C1E22u, 0xFF0D0E11u);
        strokeCircleColour(g, c, c, hub, 0x734E5259u, 3.4f);
    }

    GpBitmap* result = nullptr;
    if (GdipCreateBitmapFromScan0(side, side, 0, PixelFormat32bppPARGB, nullptr, &result) != Ok)
        return nullptr;
    GpGraphics* rawG = nullptr;
    if (GdipGetImageGraphicsContext(result, &rawG) != Ok) {
        GdipDisposeImage(result);
        return nullptr;
    }
    OwnedGraphics g(rawG);
    GdipSetInterpolationMode(g, InterpolationModeHighQualityBicubic);
    GdipSetSmoothingMode(g, SmoothingModeHighQuality);
    GdipSetPixelOffsetMode(g, PixelOffsetModeHighQuality);
    GdipDrawImageRect(g, workImage, 0, 0, float(side), float(side));
    return result;
}

void releaseKnobFace(void* face) {
    if (face) GdipDisposeImage(static_cast<GpImage*>(face));
}

namespace {

// Everything of a knob that depends on its radius alone: bezel, well and its shadow, the
// scale, the knob's shadow and skirt, and the face.
void drawKnobBody(GpGraphics* g, float cx, float cy, float r, GpBitmap* face, float scale) {
    const float ring = knobRingOffset(r);
    const float R = r + ring;

    // Bezel, well and the well's inner shadow.
    fillCircleDiagonal(g, cx, cy, R + 1.2f, 0xFF050607u, 0xFF383B40u);
    {
        OwnedBrush well = makeLinearBrush(cx, cy - R, cx, cy + R, 0xFF08090Au, 0xFF0D0E10u);
        fillCircleWith(g, well, cx, cy, R);
    }
    {
        OwnedPen shade = makePen(0xD7020203u, 2.2f);
        strokeArc(g, shade, cx, cy, R - 1, 200, 140);
    }

    // Scale: eleven ticks; the ends and the centre are longer and brighter.
    {
        OwnedPen major = makePen(0xAFA6AAB2u, 1.3f);
        OwnedPen minor = makePen(0x5F6C7076u, 1.0f);
        for (int32_t i = 0; i <= 10; ++i) {
            const bool isMajor = i == 0 || i == 5 || i == 10;
            const float outer = isMajor ? r + ring - 2.6f : r + ring - 4.4f;
            radialLine(g, isMajor ? major.get() : minor.get(), cx, cy, r + 4.4f, outer,
                       knobTickAngle(i) * kRadiansPerDegree);
        }
    }

    // Shadow under the knob, then its skirt.
    fillEllipse(g, cx - r + 1.5f, cy - r + 4.2f, 2 * r, 2 * r, 0x98000000u);
    fillEllipse(g, cx - r - 1, cy - r + 6.2f, 2 * (r + 1), 2 * (r + 1), 0x5C000000u);
    fillCircleVertical(g, cx, cy, r + 2, 0xFF3E4148u, 0xFF121316u);

    // The face, one of its pixels on each device pixel.
    if (face) {
        UINT w = 0, h = 0;
        GdipGetImageWidth(face, &w);
        GdipGetImageHeight(face, &h);
        const float fw = float(w) / scale, fh = float(h) / scale;
        GdipDrawImageRect(g, face, cx - fw / 2, cy - fh / 2, fw, fh);
    }
}

// The device pixels per logical pixel of a graphics (its world transform's x scale).
float deviceScaleOf(GpGraphics* g) {
    GpMatrix* matrix = nullptr;
    if (GdipCreateMatrix(&matrix) != Ok) return 1.0f;
    REAL m[6] = {1, 0, 0, 1, 0, 0};
    if (GdipGetWorldTransform(g, matrix) == Ok) GdipGetMatrixElements(matrix, m);
    GdipDeleteMatrix(matrix);
    return m[0] > 0.05f && m[0] < 20.0f ? m[0] : 1.0f;
}

// Side, in logical pixels, of the square that holds a body of radius r: the bezel
// (R + 1.2) and a little room for its anti-aliased edge.
float knobBodySide(float r) {
    return 2.0f * (std::ceil(r + knobRingOffset(r) + 1.2f) + 2.0f);
}

// The body of a knob of radius r drawn at `scale` device pixels per logical pixel,
// centred in its image of ceil(side x scale) pixels, or null. The face inside is made at
// the device radius, so the body is sharp at every zoom and display scale.
GpBitmap* renderKnobBody(float r, float scale) {
    const float sideDevice = std::ceil(knobBodySide(r) * scale);
    GpBitmap* rawFace = renderKnobFace(knobFaceKey(r * scale));
    OwnedImage face(rawFace);
    GpBitmap* body = nullptr;
    if (GdipCreateBitmapFromScan0(INT(sideDevice), INT(sideDevice), 0, PixelFormat32bppPARGB,
                                  nullptr, &body) != Ok)
        return nullptr;
    GpGraphics* rawG = nullptr;
    if (GdipGetImageGraphicsContext(body, &rawG) != Ok) {
        GdipDisposeImage(body);
        return nullptr;
    }
    OwnedGraphics g(rawG);
    GdipSetSmoothingMode(g, SmoothingModeAntiAlias);
    GdipGraphicsClear(g, 0x00000000u);
    GdipScaleWorldTransform(g, scale, scale, MatrixOrderPrepend);
    const float centre = sideDevice / scale / 2;
    drawKnobBody(g, centre, centre, r, rawFace, scale);
    return body;
}

} // namespace

void drawKnob(GpGraphics* g, KnobFaceCache& faces, float cx, float cy, float r, float value,
              const wchar_t* label, const wchar_t* valueText, bool bipolar, bool hovered,
              bool entryTarget, bool dragging, Argb accent) {
    value = clampKnobValue(value);
    const KnobShape shape = knobShape(cx, cy, r);
    const float R = shape.bezel;

    // The body is rendered once per radius (its face 4x supersampled) and kept: a paint
    // copies it and adds the few strokes that show the value. Without a cached body the
    // layers are drawn directly.
    const float scale = deviceScaleOf(g);
    const int32_t key = knobBodyKey(knobFaceKey(r), scale);
    GpBitmap* body = static_cast<GpBitmap*>(faces.find(key));
    if (!body) {
        body = renderKnobBody(float(knobFaceKey(r)), scale);
        if (body) faces.store(key, body); // a failed body is tried again on the next paint
    }
    if (body && float(knobFaceKey(r)) == r) {
        UINT w = 0;
        GdipGetImageWidth(body, &w);
        const float side = float(w) / scale; // one image pixel per device pixel
        GdipDrawImageRect(g, body, cx - side / 2, cy - side / 2, side, side);
    } else {
        OwnedImage face(renderKnobFace(knobFaceKey(r * scale)));
        drawKnobBody(g, cx, cy, r, static_cast<GpBitmap*>(face.get()), scale);
    }

    // Track and value arc.
    {
        OwnedPen track = makePen(0xFF18191Du, 2.2f, true);
        strokeArc(g, track, cx, cy, r + 2.2f, 135, 270);
    }
    const KnobArc arc = knobValueArc(value, bipolar);
    if (arc.drawn) {
        OwnedPen glow = makePen(withAlpha(accent, dragging ? 0x36 : 0x18), 4.0f, true);
        strokeArc(g, glow, cx, cy, r + 2.2f, arc.start, arc.sweep);
        OwnedPen line = makePen(accent, 2.2f, true);
        strokeArc(g, line, cx, cy, r + 2.2f, arc.start, arc.sweep);
    }

    if (entryTarget) strokeCircleColour(g, cx, cy, R + 2, 0xC3E4E8EEu, 1.25f);

    // Pointer: a dark line with a bright one on top.
    {
        const KnobPoint a = along(cx, cy, 0.24f * r, knobPointerAngle(value));
        const KnobPoint b = along(cx, cy, 0.67f * r, knobPointerAngle(value));
        OwnedPen under = makePen(0xDC040506u, 3.6f, true);
        OwnedPen over = makePen(0xFFE8EBF0u, 1.8f, true);
        if (under) GdipDrawLine(g, under, a.x, a.y, b.x, b.y);
        if (over) GdipDrawLine(g, over, a.x, a.y, b.x, b.y);
    }

    if (label && *label) {
        const LayoutRect& box = shape.label;
        drawTextCentred(g, label, {kUiFamily, 8.6f, true, hovered ? 0xFFEEF0F4u : 0xFF94989Eu},
                        box.x, box.y, box.w, box.h);
    }

    if (valueText && *valueText) {
        const LayoutRect& p = shape.plate;
        OwnedBrush plate = makeSolidBrush(0xFF090A0Cu);
        OwnedPen rim =
            makePen(hovered || entryTarget ? withAlpha(accent, 0xC3) : 0xAF2C2E34u, 1.0f);
        drawRoundedRect(g, p.x, p.y, p.w, p.h, 3, plate, rim);
        drawTextCentred(g, valueText,
                        {kMonoFamily, 9.2f, false, dragging || hovered ? accent : 0xFFDEE1E6u}, p.x,
                        p.y, p.w, p.h);
    }
}
