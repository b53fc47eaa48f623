/*
 * Stateless arithmetic turns a knob's centre, radius and value into boxes, angles and a cache key;
 * both angle functions clamp the value first, so arc and pointer stay on the 270-degree scale.
 */
#include "editor/KnobGeometry.h"
#include <algorithm>
#include <cmath>

float knobRingOffset(float r) {
    return r <= 25.0f ? 10.5f : 13.5f;
}

float knobPlateWidth(float r) {
    return r <= 25.0f ? 62.0f : 68.0f;
}

KnobShape knobShape(float cx, float cy, float r) {
    const float R = r + knobRingOffset(r);
    const float plateWidth = knobPlateWidth(r);
    KnobShape shape;
    shape.bezel = R;
    shape.label = {cx - 60, cy - R - 21, 120, 20};
    shape.plate = {cx - plateWidth / 2, cy + R + 6, plateWidth, 18.5f};
    return shape;
}

LayoutRect knobTileArea(float cx, float cy, float r) {
    const KnobShape shape = knobShape(cx, cy, r);
    // Radius 24 gives 40.5 and 33, so the floor of 50 wins; radius 36 gives 55.5.
    const float half = std::max(std::max(shape.bezel + 6.0f, shape.plate.w / 2 + 2.0f), 50.0f);
    const float top = shape.label.y - 1;
    const float bottom = shape.plate.y + shape.plate.h + 2;
    return {cx - half, top, 2 * half, bottom - top};
}

float clampKnobValue(float value) {
    if (!(value > 0.0f)) return 0.0f; // NaN too
    return value > 1.0f ? 1.0f : value;
}

KnobArc knobValueArc(float value, bool bipolar) {
    const float v = clampKnobValue(value);
    KnobArc arc;
    arc.start = bipolar ? 270.0f : 135.0f;
    // Bipolar 0.25 sweeps -67.5 degrees; 0.5 sweeps 0 and draws no arc.
    arc.sweep = bipolar ? (v - 0.5f) * 270.0f : v * 270.0f;
    arc.drawn = std::fabs(arc.sweep) > 1.0f;
    return arc;
}

float knobPointerAngle(float value) {
    return 135.0f + clampKnobValue(value) * 270.0f;
}

int32_t knobFaceKey(float r) {
    // Staying at 72 or below keeps the key in the low 8 bits, under the scale knobBodyKey adds.
    const long key = std::lround(r);
    return int32_t(key < 10 ? 10 : key > 72 ? 72 : key);
}
