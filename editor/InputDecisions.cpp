/*
 * Computes new values from mouse and wheel input without touching the editor; the only state
 * changed is the remainder the caller hands to wheelSteps. Drags are measured from the press point
 * and the value held there, not from the previous move, so errors do not add up and returning to
 * the start restores the starting value.
 */
#include "editor/InputDecisions.h"
#include "plugin/ParameterTable.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr float kKnobDragPerPixel = 0.0048f;
constexpr float kKnobDragFinePerPixel = 0.0012f;
constexpr float kSidesPerPixel = 0.032f;
constexpr float kStarPerPixel = 0.0045f;
constexpr float kPolygonFine = 0.25f;
constexpr float kKnobWheelStep = 0.025f;
constexpr float kKnobWheelFineStep = 0.005f;
constexpr float kRotationWheelDegrees = 12.0f;
constexpr int32_t kWheelNotch = 120;

// Zero, negative, infinite and NaN zooms all become 1, so the callers can divide by the result.
float usableZoom(float zoom) {
    return zoom > 0.0f && std::isfinite(zoom) ? zoom : 1.0f;
}

float clampTo(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

} // namespace

float logicalFromDevice(int32_t device, float zoom) {
    return float(device) / usableZoom(zoom);
}

float knobDragValue(float startValue, int32_t startY, int32_t y, float zoom, bool fine) {
    // Screen y grows downwards, hence start minus current. Moving up 50 device pixels at zoom 0.8
    // is 62.5 logical pixels, which adds 0.3.
    const float pixels = float(startY - y) / usableZoom(zoom);
    return clampTo(startValue + pixels * (fine ? kKnobDragFinePerPixel : kKnobDragPerPixel), 0.0f,
                   1.0f);
}

PolygonDragValues polygonDragValues(float startSides, float startStar, int32_t startX,
                                    int32_t startY, int32_t x, int32_t y, float zoom, bool fine) {
    const float scale = fine ? kPolygonFine : 1.0f;
    const float z = usableZoom(zoom);
    PolygonDragValues v;
    const ParameterRow& sides = kParameterTable[kSides];
    const ParameterRow& star = kParameterTable[kStarTeeth];
    // At zoom 1, 125 pixels to the right add 4 sides, or 1 side in fine mode.
    v.sides =
        clampTo(startSides + float(x - startX) / z * kSidesPerPixel * scale, sides.low, sides.high);
    v.star =
        clampTo(startStar + float(startY - y) / z * kStarPerPixel * scale, star.low, star.high);
    return v;
}

float knobWheelValue(float value, bool up, bool fine) {
    const float step = fine ? kKnobWheelFineStep : kKnobWheelStep;
    return clampTo(value + (up ? step : -step), 0.0f, 1.0f);
}

float wheelRotationDegrees(float rotation, bool up) {
    // fmod keeps the sign of its argument, so 360 is added first: turning down from 0 gives 348
    // instead of -12.
    return std::fmod(rotation + (up ? kRotationWheelDegrees : -kRotationWheelDegrees) + 360.0f,
                     360.0f);
}

int32_t wheelSteps(int32_t& remainder, int32_t delta) {
    if (delta == 0) return 0;
    // With 80 left over, a delta of -120 must give one step back; without the reset the sum would
    // be -40 and give none.
    if ((remainder > 0 && delta < 0) || (remainder < 0 && delta > 0)) remainder = 0;
    remainder += delta;
    // Division truncates towards zero, so the rest keeps its sign: -150 gives -1 step and leaves
    // -30.
    const int32_t steps = remainder / kWheelNotch;
    remainder -= steps * kWheelNotch;
    return steps;
}
