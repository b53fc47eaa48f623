#pragma once
// Knob geometry that needs no drawing library: ring sizes, value-arc and pointer angles,
// the face cache key. Angles are degrees as the drawing library measures them, clockwise
// from the positive x axis (y grows downwards): 135 is lower left, 270 straight up.
#include "editor/EditorGeometry.h"
#include <cmath>
#include <cstdint>

struct KnobArc {
    float start; // degrees
    float sweep; // degrees; negative runs anticlockwise
    bool drawn;  // a sweep of 1 degree or less draws no arc
};

// Space between the knob and the bezel's edge: 10.5 for small knobs, 13.5 otherwise.
float knobRingOffset(float r);
// Width of the value plate under the knob.
float knobPlateWidth(float r);
// Where the parts of a knob of radius r centred at (cx, cy) go: the renderer draws them
// there and the paint keeps their tile from the same numbers.
struct KnobShape {
    float bezel;      // radius of the bezel's edge: r + knobRingOffset(r)
    LayoutRect label; // the label's box, above the bezel
    LayoutRect plate; // the value plate, below the bezel
};
KnobShape knobShape(float cx, float cy, float r);
// Everything a knob centred at (cx, cy) draws: its label above, the body with its bezel
// and shadows, the arcs, the entry ring and the value plate below, with a pixel to spare
// for anti-aliased edges; at least 100 wide, so the longest label fits.
LayoutRect knobTileArea(float cx, float cy, float r);
// The value arc: from the top for bipolar knobs, else from the lower left.
KnobArc knobValueArc(float value, bool bipolar);
// The pointer's angle: 135 at value 0 to 405 at value 1, bipolar knobs alike.
float knobPointerAngle(float value);
// Clamps a value to 0..1 (NaN becomes 0).
float clampKnobValue(float value);
// The face cache key of radius r: rounded, clamped to 10..72.
int32_t knobFaceKey(float r);
// The angle of scale tick i (0..10).
inline float knobTickAngle(int32_t i) {
    return 135.0f + 27.0f * float(i);
}
// A knob body (bezel to face) is cached for one radius key at one device scale: the cache
// key holds both.
inline int32_t knobBodyKey(int32_t radiusKey, float scale) {
    return radiusKey | (int32_t(std::lround(scale * 64.0f)) << 8);
}
