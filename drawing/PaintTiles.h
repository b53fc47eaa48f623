#pragma once
// Tiles of the back buffer kept between paints: a section whose picture depends only on a
// few values (a button's label, hover and active state; a knob's value and text) is
// copied from its tile when those values are the same as when the tile was kept, and
// drawn again otherwise. A tile's area must not overlap anything the paint draws before
// it except the static layer, so its pixels are the same as drawing it in order.
#include "drawing/LayoutRect.h"
#include <array>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Everything that changes what a tile shows, word by word.
struct TileKey {
    static constexpr int32_t kWords = 80;
    std::array<uint32_t, kWords> words{};
    int32_t used = 0;
    bool overflow = false; // too much to key: the section is drawn, never kept

    void add(uint32_t word);
    void addFloat(float value);
    void addText(const wchar_t* text); // the characters and the end
    bool operator==(const TileKey& other) const;
};

struct PaintTile {
    TileKey key;
    int32_t x = 0, y = 0, w = 0, h = 0; // device pixels
    std::vector<uint32_t> pixels;
};

// The back buffer of the paint that is running, and the tiles kept for its size and scale.
class PaintTiles {
  public:
    // Binds the paint's pixels (top-down 32-bit rows) and the static layer's of the same
    // size (or null); a new size or scale drops every tile.
    void begin(uint32_t* bits, const uint32_t* staticBits, int32_t width, int32_t height,
               float scale);
    // `steady`: the paint drew nothing outside its tiles but the areas the next paint
    // copies from the static layer in any case (see staticCopyInPart).
    void end(bool steady);
    bool bound() const { return bits_ != nullptr; }
    // The paint's pixels and their size and scale, for drawing into them directly.
    uint32_t* pixels() const { return bits_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    float scale() const { return scale_; }

    // True when the last paint was steady at this size and scale: the next one needs the
    // static layer copied only where that paint drew outside its tiles, since a tile that is
    // drawn again first gets the static layer's pixels back under its area.
    bool staticCopyInPart(int32_t width, int32_t height, float scale) const {
        return lastSteady_ && width == width_ && height == height_ && scale == scale_;
    }
    bool lastSteady() const { return lastSteady_; }

    // Copies slot's tile into the back buffer when it was kept with `key`.
    bool copyIfSame(int32_t slot, const TileKey& key);
    // Puts the static layer's pixels back under `area` (logical pixels), before a section
    // that is kept as a tile is drawn again.
    void restoreStatic(const LayoutRect& area);
    // For the rest of this paint, restoreStatic puts back only what lies within `limit`: a
    // paint that draws one section over the last picture, where outside `limit` that section
    // left the static pixels in place.
    void limitRestoreTo(const DeviceRect& limit) { restoreLimit_ = limit; }
    // Keeps the back buffer's pixels under `area` (logical pixels) as slot's tile.
    void keep(int32_t slot, const TileKey& key, const LayoutRect& area);
    // The same, but only for a key that slot was last drawn with too: a section that moves on
    // every paint (the well while audio plays) is not copied out each time for nothing; once
    // it stops, its second drawing with the same key is kept.
    void keepWhenSettled(int32_t slot, const TileKey& key, const LayoutRect& area);
    void clear() {
        tiles_.clear();
        lastDrawn_.clear();
        lastSteady_ = false;
    }

  private:
    DeviceRect deviceRect(const LayoutRect& area) const;

    std::unordered_map<int32_t, PaintTile> tiles_;
    std::unordered_map<int32_t, TileKey> lastDrawn_; // keepWhenSettled's slots, as last drawn
    uint32_t* bits_ = nullptr;
    const uint32_t* staticBits_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    float scale_ = 0.0f;
    bool lastSteady_ = false;
    DeviceRect restoreLimit_ = {0, 0, INT32_MAX, INT32_MAX};
};

// The tiles of the paint running on this thread, or null (sections drawn outside a paint,
// as in the drawing tests, are always drawn).
PaintTiles* paintTilesInUse();
void setPaintTilesInUse(PaintTiles* tiles);

// Slots: one per knob, per chassis button and per top-bar button, the two readouts whose
// text changes only with parameters (the well's star and spin, the root pitch), and the
// well's contents, which change with the live values while audio plays.
constexpr int32_t kKnobTileSlot = 0;
constexpr int32_t kChassisButtonTileSlot = 100;
constexpr int32_t kTopBarTileSlot = 200;
constexpr int32_t kWellReadoutTileSlot = 300;
constexpr int32_t kRootReadoutTileSlot = 301;
constexpr int32_t kWellContentsTileSlot = 302;
