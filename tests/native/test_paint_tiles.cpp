#include "drawing/PaintTiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr int32_t kW = 40, kH = 30;
constexpr uint32_t kUntouched = 0xFFFFFFFFu;

TileKey keyOf(uint32_t word) {
    TileKey key;
    key.add(word);
    return key;
}

// A tile drawn again gets back exactly the static pixels it then keeps: a copy that
// restored fewer would leave the last frame's drawing around the new one, more would wipe a
// neighbour. Fractional areas at a fractional scale exercise the rounding of both.
TEST(PaintTiles, RestoredAreaIsTheKeptArea) {
    for (float scale : {1.0f, 1.5f, 0.8f}) {
        std::vector<uint32_t> statics(kW * kH), back(kW * kH, kUntouched);
        for (size_t i = 0; i < statics.size(); ++i)
            statics[i] = 0x01000000u + uint32_t(i);
        const LayoutRect area = {3.3f, 2.6f, 11.2f, 7.7f};
        PaintTiles tiles;
        tiles.begin(back.data(), statics.data(), kW, kH, scale);
        tiles.restoreStatic(area);
        tiles.keep(0, keyOf(1), area);
        const std::vector<uint32_t> restored = back;
        std::fill(back.begin(), back.end(), 0u);
        ASSERT_TRUE(tiles.copyIfSame(0, keyOf(1)));
        int32_t count = 0;
        for (size_t i = 0; i < back.size(); ++i) {
            if (back[i]) { // kept: it must have been restored
                EXPECT_EQ(back[i], statics[i]) << scale << " at " << i;
                ++count;
            } else { // not kept: it must not have been restored
                EXPECT_EQ(restored[i], kUntouched) << scale << " at " << i;
            }
        }
        EXPECT_GT(count, 0);
        tiles.end(true);
    }
}

// Copying the static layer in part is right only after a whole steady paint at the same
// size and scale, with the static layer bound.
TEST(PaintTiles, StaticCopyInPartOnlyAfterASteadyPaintOfTheSameSize) {
    std::vector<uint32_t> statics(kW * kH), back(kW * kH);
    struct Case {
        const char* what;
        bool steady, withStatic, clearAfter;
        int32_t width;
        float scale;
        bool inPart;
    } cases[] = {
        {"steady", true, true, false, kW, 1.0f, true},
        {"not steady", false, true, false, kW, 1.0f, false},
        {"no static layer", true, false, false, kW, 1.0f, false},
        {"dropped tiles", true, true, true, kW, 1.0f, false},
        {"other width", true, true, false, kW - 1, 1.0f, false},
        {"other scale", true, true, false, kW, 1.5f, false},
    };
    for (const Case& c : cases) {
        PaintTiles tiles;
        EXPECT_FALSE(tiles.staticCopyInPart(kW, kH, 1.0f)) << c.what;
        tiles.begin(back.data(), c.withStatic ? statics.data() : nullptr, kW, kH, 1.0f);
        EXPECT_FALSE(tiles.staticCopyInPart(kW, kH, 1.0f)) << c.what << " (mid-paint)";
        tiles.end(c.steady);
        if (c.clearAfter) tiles.clear();
        EXPECT_EQ(tiles.staticCopyInPart(c.width, kH, c.scale), c.inPart) << c.what;
    }
}

// A section that moves on every paint is not kept; the second drawing in a row with the same
// key is, and only that one's pixels come back. A key that moved on in between starts again.
TEST(PaintTiles, KeepsAMovingSectionOnlyOnceItSettles) {
    std::vector<uint32_t> back(kW * kH);
    const LayoutRect area = {2, 2, 10, 10};
    PaintTiles tiles;
    auto paint = [&](uint32_t key, uint32_t colour) { // one paint: the section's copy or drawing
        tiles.begin(back.data(), nullptr, kW, kH, 1.0f);
        const bool copied = tiles.copyIfSame(0, keyOf(key));
        if (!copied) {
            std::fill(back.begin(), back.end(), colour);
            tiles.keepWhenSettled(0, keyOf(key), area);
        }
        tiles.end(true);
        return copied;
    };
    EXPECT_FALSE(paint(1, 0x11));
    EXPECT_FALSE(paint(2, 0x22)); // moved: nothing kept of key 1 or 2
    EXPECT_FALSE(paint(3, 0x33));
    EXPECT_FALSE(paint(3, 0x34)); // settled: kept now
    std::fill(back.begin(), back.end(), 0u);
    EXPECT_TRUE(paint(3, 0x99));
    EXPECT_EQ(back[size_t(5 * kW + 5)], 0x34u);
    EXPECT_FALSE(paint(4, 0x44)); // moved again: the kept tile is no use any more
    EXPECT_FALSE(paint(3, 0x35));
}
} // namespace
