// The cairo canvas's fills as their pixels show them: the centre-to-edge blend runs along
// straight rays from the box's centre to the outline (a square's corners included), and a
// linear ramp repeats beyond its two points.
#include "drawing/CanvasCairo.h"
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct Surface {
    Surface() : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 400)) {}
    ~Surface() { cairo_surface_destroy(surface); }
    int32_t red(int32_t x, int32_t y) const {
        cairo_surface_flush(surface);
        const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
        return int32_t((p[y * cairo_image_surface_get_stride(surface) / 4 + x] >> 16) & 0xFF);
    }
    cairo_surface_t* surface;
};

} // namespace

TEST(CairoCanvas, TheCentreToEdgeBlendRunsAlongStraightRaysToTheOutline) {
    Surface s;
    {
        CairoCanvas c(s.surface);
        c.setSmoothing(CanvasSmoothing::AntiAlias);
        c.clear(0xFF000000u);
        c.setPixelOffset(CanvasPixelOffset::Half); // pixel centres on .5, as cairo's are
        CanvasPath square;
        square.rectangle(100, 100, 200, 200);
        c.fillPath(square, CanvasPaint::pathGradient(0xFFFFFFFFu, 0xFF000000u));
    }
    struct Case {
        int32_t x, y, red;
    };
    const Case cases[] = {
        {200, 200, 255}, // the centre
        {150, 200, 128}, // half way to the left edge
        {150, 150, 128}, // half way to a corner: along a ray, not by the distance alone
        {250, 275, 64},  // three quarters of the way down a ray to the lower edge
        {50, 50, 0},     // outside: untouched
    };
    for (const Case& k : cases)
        EXPECT_NEAR(s.red(k.x, k.y), k.red, 4) << k.x << "," << k.y;
}

TEST(CairoCanvas, ALinearRampRepeatsBeyondItsPoints) {
    Surface s;
    {
        CairoCanvas c(s.surface);
        c.setPixelOffset(CanvasPixelOffset::Half);
        c.fillRect(0, 0, 400, 400, CanvasPaint::linear(0, 0, 100, 0, 0xFF000000u, 0xFFFFFFFFu));
    }
    EXPECT_NEAR(s.red(50, 10), 128, 4);
    EXPECT_NEAR(s.red(150, 10), 128, 4); // the second run of the ramp
    EXPECT_LT(s.red(101, 10), 8);
}
