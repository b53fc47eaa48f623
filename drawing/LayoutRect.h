#pragma once

// A rectangle in logical pixels, as layouts, hit tests and paint tiles use it.
struct LayoutRect {
    float x, y, w, h;
};

// Hit rectangles include both edges: x .. x + w and y .. y + h.
inline bool rectContains(const LayoutRect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}
