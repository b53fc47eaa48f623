/*
 * Copies finished rectangles of pixels between the back buffer, the static layer and per-slot
 * tiles, so that unchanged sections need no drawing. Between begin and end, a section tries
 * copyIfSame; on a miss it calls restoreStatic, draws, and hands the result to keep or
 * keepWhenSettled. Outside that span the buffer pointers are null and these calls do nothing. The
 * tiles outlive the paint, until the size or scale changes.
 */
#include "drawing/PaintTiles.h"
#include <algorithm>
#include <cmath>
#include <cstring>

// A word past the 80th is dropped and marks the key, which then equals no key, not even itself.
void TileKey::add(uint32_t word) {
    if (used == kWords) {
        overflow = true;
        return;
    }
    words[size_t(used++)] = word;
}

void TileKey::addFloat(float value) {
    uint32_t bits = 0;
    // Compared as bits: 0.0 and -0.0 count as different, which costs just a redraw.
    std::memcpy(&bits, &value, sizeof bits);
    add(bits);
}

void TileKey::addText(const wchar_t* text) {
    for (; text && *text; ++text)
        add(uint32_t(*text));
    // The end mark keeps "ab", "c" apart from "a", "bc". Null and empty text give the same key.
    add(0xFFFFFFFFu);
}

bool TileKey::operator==(const TileKey& other) const {
    return used == other.used && !overflow && !other.overflow &&
           std::equal(words.begin(), words.begin() + used, other.words.begin());
}

void PaintTiles::begin(uint32_t* bits, const uint32_t* staticBits, int32_t width, int32_t height,
                       float scale) {
    // Must run before the new values are stored. Tiles hold device positions that fit the old size
    // and scale alone.
    if (width != width_ || height != height_ || scale != scale_) clear();
    bits_ = bits;
    staticBits_ = staticBits;
    width_ = width;
    height_ = height;
    scale_ = scale;
    lastSteady_ = false; // until this paint ends
    restoreLimit_ = {0, 0, INT32_MAX, INT32_MAX};
}

void PaintTiles::end(bool steady) {
    // Read before the pointers are reset below.
    lastSteady_ = steady && bits_ != nullptr && staticBits_ != nullptr;
    bits_ = nullptr;
    staticBits_ = nullptr;
}

DeviceRect PaintTiles::deviceRect(const LayoutRect& area) const {
    // Rounds outwards: at scale 1.5, x 10.5 and w 3 span 15.75 to 20.25, so pixels 15 to 20.
    return deviceRectOf(area, scale_, width_, height_);
}

void PaintTiles::restoreStatic(const LayoutRect& area) {
    if (!bits_ || !staticBits_) return;
    DeviceRect r = deviceRect(area);
    r = {std::max(r.x0, restoreLimit_.x0), std::max(r.y0, restoreLimit_.y0),
         std::min(r.x1, restoreLimit_.x1), std::min(r.y1, restoreLimit_.y1)};
    if (r.empty()) return;
    for (int32_t row = r.y0; row < r.y1; ++row) {
        const size_t at = size_t(row) * size_t(width_) + size_t(r.x0);
        std::memcpy(bits_ + at, staticBits_ + at, size_t(r.x1 - r.x0) * sizeof(uint32_t));
    }
}

bool PaintTiles::copyIfSame(int32_t slot, const TileKey& key) {
    if (!bits_ || key.overflow) return false;
    const auto found = tiles_.find(slot);
    if (found == tiles_.end() || !(found->second.key == key)) return false;
    const PaintTile& t = found->second;
    // No clipping is needed: keep cut the tile to the surface, and begin drops it when the size
    // changes.
    for (int32_t row = 0; row < t.h; ++row)
        std::memcpy(bits_ + size_t(t.y + row) * size_t(width_) + size_t(t.x),
                    t.pixels.data() + size_t(row) * size_t(t.w), size_t(t.w) * sizeof(uint32_t));
    return true;
}

void PaintTiles::keep(int32_t slot, const TileKey& key, const LayoutRect& area) {
    if (!bits_ || key.overflow) return;
    const DeviceRect r = deviceRect(area);
    const int32_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    if (x1 <= x0 || y1 <= y0) {
        // Otherwise a later copyIfSame could bring back the slot's older picture.
        tiles_.erase(slot);
        return;
    }
    PaintTile& t = tiles_[slot];
    t.key = key;
    t.x = x0;
    t.y = y0;
    t.w = x1 - x0;
    t.h = y1 - y0;
    t.pixels.resize(size_t(t.w) * size_t(t.h));
    for (int32_t row = 0; row < t.h; ++row)
        std::memcpy(t.pixels.data() + size_t(row) * size_t(t.w),
                    bits_ + size_t(y0 + row) * size_t(width_) + size_t(x0),
                    size_t(t.w) * sizeof(uint32_t));
}

void PaintTiles::keepWhenSettled(int32_t slot, const TileKey& key, const LayoutRect& area) {
    if (!bits_ || key.overflow) return;
    // A new slot starts with an empty key. Keys A, B, B are recorded, recorded, then kept as a
    // tile.
    TileKey& last = lastDrawn_[slot];
    if (last == key) {
        keep(slot, key, area);
        return;
    }
    last = key;
    tiles_.erase(slot); // what it held is not on screen any more
}

namespace {
thread_local PaintTiles* tPaintTiles = nullptr;
}

PaintTiles* paintTilesInUse() {
    return tPaintTiles;
}

void setPaintTilesInUse(PaintTiles* tiles) {
    // Stored without ownership: the caller must reset it before the tiles are destroyed.
    tPaintTiles = tiles;
}
