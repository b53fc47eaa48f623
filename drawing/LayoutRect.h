#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

// A rectangle in logical pixels, as layouts, hit tests and paint tiles use it.
struct LayoutRect {
    float x, y, w, h;
};

// Hit rectangles include both edges: x .. x + w and y .. y + h.
inline bool rectContains(const LayoutRect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// Device pixels x0 .. x1 - 1, y0 .. y1 - 1.
struct DeviceRect {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Every device pixel that `area` touches at `scale` device pixels per logical pixel, within a
// surface of width x height: what a tile keeps, what a paint restores and what a tick
// invalidates of the same area.
inline DeviceRect deviceRectOf(const LayoutRect& area, float scale, int32_t width, int32_t height) {
    return {std::max(0, int32_t(std::floor(area.x * scale))),
            std::max(0, int32_t(std::floor(area.y * scale))),
            std::min(width, int32_t(std::ceil((area.x + area.w) * scale))),
            std::min(height, int32_t(std::ceil((area.y + area.h) * scale)))};
}
