#pragma once
#include <cstdint>

// Gesture arithmetic of the editor: pure functions of device positions, zoom and modifier
// state, so the same numbers hold at both zoom levels and tests can drive them directly.

// Knob drag: only vertical motion counts, up raises the value; 0.0048 per logical pixel
// (208.3 px for the whole range), 0.0012 with Shift. Result within 0..1.
float knobDragValue(float startValue, int32_t startY, int32_t y, float zoom, bool fine);

struct PolygonDragValues {
    float sides; // within the Sides range
    float star;  // within the StarTeeth range
};
// Polygon drag: right morphs towards more sides (31.25 logical px per side), up deepens
// the star (222.2 px for the whole range); a quarter of that with Shift.
PolygonDragValues polygonDragValues(float startSides, float startStar, int32_t startX,
                                    int32_t startY, int32_t x, int32_t y, float zoom, bool fine);

// One wheel step over a knob: +/-0.025, +/-0.005 with Shift, within 0..1.
float knobWheelValue(float value, bool up, bool fine);
// One wheel step over the well: the rotation turned by 12 degrees, kept in 0..360.
float wheelRotationDegrees(float rotationDegrees, bool up);

// The wheel adds up its deltas and steps once per 120 (a notch), so the small deltas of
// precision touchpads step too, and a delta of 0 never does. A turn in the other
// direction drops what was left of the previous one. Answers the signed step count.
int32_t wheelSteps(int32_t& remainder, int32_t delta);

// Logical position of a device position at a zoom (the zoom is 1.0 or 0.8; anything not
// positive counts as 1).
float logicalFromDevice(int32_t device, float zoom);
