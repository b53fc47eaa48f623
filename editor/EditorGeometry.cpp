/*
 * Rounds floats to whole numbers without overflow and names a tuning's root note.
 */
#include "editor/EditorGeometry.h"
#include <cmath>

int32_t roundHalfAway(float v) {
    if (!std::isfinite(v)) return 0;
    const float r = std::round(v);
    // 2147483520 is the largest float below 2^31; anything above would overflow the cast.
    if (r >= 2147483520.0f) return INT32_MAX;
    if (r <= -2147483648.0f) return INT32_MIN;
    return int32_t(r);
}

int32_t rootNote(float tuneMidi) {
    return clampNote(roundHalfAway(tuneMidi));
}
