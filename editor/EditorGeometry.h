#pragma once
#include <cstdint>

// Shared pieces of the editor's layout, in logical pixels of the 1240 x 760 space.

struct LayoutRect {
    float x, y, w, h;
};

// Hit rectangles include both edges: x .. x + w and y .. y + h.
inline bool rectContains(const LayoutRect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// Rounding of displayed numbers: half away from zero, as the readouts promise.
int32_t roundHalfAway(float v);

// Note names by pitch class, as the well, the chassis and the browser print them.
extern const wchar_t* const kNoteNamesWide[12];
