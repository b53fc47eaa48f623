// The knob renderer: bezel, scale, shadow and skirt drawn per paint around a cached face.
#include "editor/KnobRenderer.h"
#include "drawing/DrawingKit.h"
#include <cmath>

namespace {

constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;

struct KnobPoint {
    float x, y;
};

KnobPoint along(float cx, float cy, float radius, float degrees) {
    const float a = degrees * kRadiansPerDegree;
    return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

void strokeArc(Canvas& c, const CanvasPen& pen, float cx, float cy, float radius, float start,
               float sweep) {
    c.strokeArc(cx - radius, cy - radius, 2 * radius, 2 * radius, start, sweep, pen);
}

void strokeCircle(Canvas& c, const CanvasPen& pen, float cx, float cy, float radius) {
    c.strokeEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius, pen);
}

void fillCircleWith(Canvas& c, const CanvasPaint& paint, float cx, float cy, float radius) {
    c.fillEllipse(cx - radius, cy - radius, 2 * radius, 2 * radius, paint);
}

void fillCircleColour(Canvas& c, Argb colour, float cx, float cy, float radius) {
    fillCircleWith(c, CanvasPaint::solid(colour), cx, cy, radius);
}

// The diagonal gradient across a circle's box, upper left to lower right.
CanvasPaint diagonalAcross(float cx, float cy, float radius, Argb from, Argb to) {
    return CanvasPaint::linear(cx - radius, cy - radius, cx + radius, cy + radius, from, to);
}

void fillCircleDiagonal(Canvas& c, float cx, float cy, float radius, Argb from, Argb to) {
    fillCircleWith(c, diagonalAcross(cx, cy, radius, from, to), cx, cy, radius);
}

void fillCircleVertical(Canvas& c, float cx, float cy, float radius, Argb from, Argb to) {
    fillCircleWith(c, CanvasPaint::linear(cx, cy - radius, cx, cy + radius, from, to), cx, cy,
                   radius);
}

void strokeCircleDiagonal(Canvas& c, float cx, float cy, float radius, float width, Argb from,
                          Argb to) {
    strokeCircle(c, {diagonalAcross(cx, cy, radius, from, to), width}, cx, cy, radius);
}

void strokeCircleColour(Canvas& c, float cx, float cy, float radius, Argb colour, float width) {
    strokeCircle(c, solidPen(colour, width), cx, cy, radius);
}

void radialLine(Canvas& c, const CanvasPen& pen, float cx, float cy, float from, float to,
                float radians) {
    const float cs = std::cos(radians), sn = std::sin(radians);
    c.strokeLine(cx + from * cs, cy + from * sn, cx + to * cs, cy + to * sn, pen);
}

} // namespace

std::unique_ptr<CanvasImage> renderKnobFace(Canvas& maker, int32_t key) {
    const int32_t side = 2 * key + 12;
    const int32_t work = 4 * side;
    std::unique_ptr<CanvasImage> workImage = maker.makeImage(work, work);
    if (!workImage) return nullptr;
    {
        std::unique_ptr<Canvas> drawn = maker.drawInto(*workImage);
        if (!drawn) return nullptr;
        Canvas& g = *drawn;
        g.setSmoothing(CanvasSmoothing::HighQuality);
        g.setPixelOffset(CanvasPixelOffset::Half);
        g.clear(0x00000000u);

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
        const CanvasPen groove = solidPen(0xB9040506u, 5.8f);
        const CanvasPen litEdge = solidPen(0x73C6CAD2u, 4.2f);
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

    std::unique_ptr<CanvasImage> result = maker.makeImage(side, side);
    if (!result) return nullptr;
    std::unique_ptr<Canvas> g = maker.drawInto(*result);
    if (!g) return nullptr;
    g->setImageScaling(CanvasImageScaling::HighQualityBicubic);
    g->setSmoothing(CanvasSmoothing::HighQuality);
    g->setPixelOffset(CanvasPixelOffset::Half);
    g->drawImage(*workImage, 0, 0, float(side), float(side));
    return result;
}

namespace {

// Everything of a knob that depends on its radius alone: bezel, well and its shadow, the
// scale, the knob's shadow and skirt, and the face.
void drawKnobBody(Canvas& g, float cx, float cy, float r, const CanvasImage* face, float scale) {
    const float ring = knobRingOffset(r);
    const float R = r + ring;

    // Bezel, well and the well's inner shadow.
    fillCircleDiagonal(g, cx, cy, R + 1.2f, 0xFF050607u, 0xFF383B40u);
    fillCircleWith(g, CanvasPaint::linear(cx, cy - R, cx, cy + R, 0xFF08090Au, 0xFF0D0E10u), cx, cy,
                   R);
    strokeArc(g, solidPen(0xD7020203u, 2.2f), cx, cy, R - 1, 200, 140);

    // Scale: eleven ticks; the ends and the centre are longer and brighter.
    const CanvasPen major = solidPen(0xAFA6AAB2u, 1.3f);
    const CanvasPen minor = solidPen(0x5F6C7076u, 1.0f);
    for (int32_t i = 0; i <= 10; ++i) {
        const bool isMajor = i == 0 || i == 5 || i == 10;
        const float outer = isMajor ? r + ring - 2.6f : r + ring - 4.4f;
        radialLine(g, isMajor ? major : minor, cx, cy, r + 4.4f, outer,
                   knobTickAngle(i) * kRadiansPerDegree);
    }

    // Shadow under the knob, then its skirt.
    fillEllipse(g, cx - r + 1.5f, cy - r + 4.2f, 2 * r, 2 * r, 0x98000000u);
    fillEllipse(g, cx - r - 1, cy - r + 6.2f, 2 * (r + 1), 2 * (r + 1), 0x5C000000u);
    fillCircleVertical(g, cx, cy, r + 2, 0xFF3E4148u, 0xFF121316u);

    // The face, one of its pixels on each device pixel.
    if (face) {
        const float fw = float(face->width()) / scale, fh = float(face->height()) / scale;
        g.drawImage(*face, cx - fw / 2, cy - fh / 2, fw, fh);
    }
}

// Side, in logical pixels, of the square that holds a body of radius r: the bezel
// (R + 1.2) and a little room for its anti-aliased edge.
float knobBodySide(float r) {
    return 2.0f * (std::ceil(r + knobRingOffset(r) + 1.2f) + 2.0f);
}

// The body of a knob of radius r drawn at `scale` device pixels per logical pixel,
// centred in its image of ceil(side x scale) pixels, or null. The face inside is made at
// the device radius, so the body is sharp at every zoom and display scale.
std::unique_ptr<CanvasImage> renderKnobBody(Canvas& maker, float r, float scale) {
    const float sideDevice = std::ceil(knobBodySide(r) * scale);
    const std::unique_ptr<CanvasImage> face = renderKnobFace(maker, knobFaceKey(r * scale));
    std::unique_ptr<CanvasImage> body = maker.makeImage(int32_t(sideDevice), int32_t(sideDevice));
    if (!body) return nullptr;
    std::unique_ptr<Canvas> g = maker.drawInto(*body);
    if (!g) return nullptr;
    g->setSmoothing(CanvasSmoothing::AntiAlias);
    g->clear(0x00000000u);
    g->scale(scale, scale);
    const float centre = sideDevice / scale / 2;
    drawKnobBody(*g, centre, centre, r, face.get(), scale);
    return body;
}

} // namespace

void drawKnob(Canvas& g, KnobFaceCache& faces, float cx, float cy, float r, float value,
              const wchar_t* label, const wchar_t* valueText, bool bipolar, bool hovered,
              bool entryTarget, bool dragging, Argb accent) {
    value = clampKnobValue(value);
    const KnobShape shape = knobShape(cx, cy, r);
    const float R = shape.bezel;

    // The body is rendered once per radius (its face 4x supersampled) and kept: a paint
    // copies it and adds the few strokes that show the value. Without a cached body the
    // layers are drawn directly.
    const float scale = g.deviceScale();
    const int32_t key = knobBodyKey(knobFaceKey(r), scale);
    CanvasImage* body = faces.find(key);
    if (!body) {
        std::unique_ptr<CanvasImage> made = renderKnobBody(g, float(knobFaceKey(r)), scale);
        body = made.get();
        if (made) faces.store(key, std::move(made)); // a failed body is tried again next paint
    }
    if (body && float(knobFaceKey(r)) == r) {
        const float side = float(body->width()) / scale; // one image pixel per device pixel
        g.drawImage(*body, cx - side / 2, cy - side / 2, side, side);
    } else {
        const std::unique_ptr<CanvasImage> face = renderKnobFace(g, knobFaceKey(r * scale));
        drawKnobBody(g, cx, cy, r, face.get(), scale);
    }

    // Track and value arc.
    strokeArc(g, solidPen(0xFF18191Du, 2.2f, true), cx, cy, r + 2.2f, 135, 270);
    const KnobArc arc = knobValueArc(value, bipolar);
    if (arc.drawn) {
        strokeArc(g, solidPen(withAlpha(accent, dragging ? 0x36 : 0x18), 4.0f, true), cx, cy,
                  r + 2.2f, arc.start, arc.sweep);
        strokeArc(g, solidPen(accent, 2.2f, true), cx, cy, r + 2.2f, arc.start, arc.sweep);
    }

    if (entryTarget) strokeCircleColour(g, cx, cy, R + 2, 0xC3E4E8EEu, 1.25f);

    // Pointer: a dark line with a bright one on top.
    {
        const KnobPoint a = along(cx, cy, 0.24f * r, knobPointerAngle(value));
        const KnobPoint b = along(cx, cy, 0.67f * r, knobPointerAngle(value));
        g.strokeLine(a.x, a.y, b.x, b.y, solidPen(0xDC040506u, 3.6f, true));
        g.strokeLine(a.x, a.y, b.x, b.y, solidPen(0xFFE8EBF0u, 1.8f, true));
    }

    if (label && *label) {
        const LayoutRect& box = shape.label;
        drawTextCentred(g, label, {kUiFamily, 8.6f, true, hovered ? 0xFFEEF0F4u : 0xFF94989Eu},
                        box.x, box.y, box.w, box.h);
    }

    if (valueText && *valueText) {
        const LayoutRect& p = shape.plate;
        const CanvasPaint plate = CanvasPaint::solid(0xFF090A0Cu);
        const CanvasPen rim =
            solidPen(hovered || entryTarget ? withAlpha(accent, 0xC3) : 0xAF2C2E34u, 1.0f);
        drawRoundedRect(g, p.x, p.y, p.w, p.h, 3, &plate, &rim);
        drawTextCentred(g, valueText,
                        {kMonoFamily, 9.2f, false, dragging || hovered ? accent : 0xFFDEE1E6u}, p.x,
                        p.y, p.w, p.h);
    }
}
