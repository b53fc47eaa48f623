#include "drawing/PixelCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kW = 200, kH = 160;

// A black surface; what a shape leaves on it in one channel of white, summed, is the area it
// covers (each pixel's coverage at full alpha).
struct Surface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kW) * kH, 0xFF000000u);
    PixelCanvas canvas;
    explicit Surface(float scale = 1.0f) {
        canvas.bind(pixels.data(), kW, kH, scale, {0, 0, kW, kH});
    }
    double covered() const {
        double sum = 0;
        for (uint32_t p : pixels)
            sum += double(p & 0xFF) / 255.0;
        return sum;
    }
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * kW + size_t(x)]; }
};

std::vector<CanvasPoint> circlePoints(float cx, float cy, float r, int32_t n) {
    std::vector<CanvasPoint> p;
    for (int32_t i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

} // namespace

// Area by signed coverage: a fill covers its area to within a pixel's worth of rounding, at
// fractional positions, across the bands of rows the rasteriser works in (160 rows), and a
// stroke covers its length times its width, whatever the scale.
TEST(PixelCanvas, ShapesCoverTheirArea) {
    const float kPi = 3.14159265f;
    const struct {
        const char* what;
        float scale;
        void (*draw)(PixelCanvas&);
        double area; // device pixels
    } cases[] = {
        {"square", 1.0f,
         [](PixelCanvas& c) {
             const CanvasPoint sq[] = {
                 {10.3f, 20.6f}, {60.3f, 20.6f}, {60.3f, 70.6f}, {10.3f, 70.6f}};
             c.fillStarGradient(sq, 4, 35.3f, 45.6f, 0xFFFFFFFFu, 0xFFFFFFFFu);
         },
         2500.0},
        {"tall disc over five bands", 1.0f,
         [](PixelCanvas& c) { c.fillCircle(100.4f, 80.2f, 70.0f, 0xFFFFFFFFu); },
         kPi * 70.0 * 70.0},
        {"disc at 150 %", 1.5f,
         [](PixelCanvas& c) { c.fillCircle(60.0f, 50.0f, 30.0f, 0xFFFFFFFFu); }, kPi * 45.0 * 45.0},
        {"ring stroke", 1.0f,
         [](PixelCanvas& c) {
             const std::vector<CanvasPoint> p = circlePoints(100.0f, 80.0f, 60.0f, 128);
             c.strokeClosed(p.data(), int32_t(p.size()), 6.5f, 0xFFFFFFFFu);
         },
         2.0 * kPi * 60.0 * 6.5},
        {"thin line", 1.0f,
         [](PixelCanvas& c) {
             c.strokeLine({20.0f, 30.0f}, {170.0f, 130.0f}, 1.1f, 0xFFFFFFFFu);
         },
         std::hypot(150.0, 100.0) * 1.1},
        {"dashes, three widths on, one off", 1.0f,
         [](PixelCanvas& c) {
             const CanvasPoint square[] = {
                 {40.0f, 30.0f}, {140.0f, 30.0f}, {140.0f, 130.0f}, {40.0f, 130.0f}};
             c.strokeClosedDashed(square, 4, 1.4f, 4.2f, 1.4f, 0xFFFFFFFFu);
         },
         400.0 * 1.4 * 0.75},
    };
    for (const auto& c : cases) {
        Surface s(c.scale);
        c.draw(s.canvas);
        EXPECT_NEAR(s.covered(), c.area, 0.02 * c.area + 2.0) << c.what;
    }
}

// The body's gradient: the centre colour, its alpha running from the centre's at the centre to
// the edge's on the outline, along each ray, for a star-shaped outline too; outside nothing is
// drawn.
TEST(PixelCanvas, GradientRunsAlongEachRayToTheOutline) {
    Surface s;
    std::vector<CanvasPoint> star;
    for (int32_t i = 0; i < 128; ++i) { // five soft points, radius 40..70
        const float a = 6.2831853f * float(i) / 128.0f - 1.5707963f;
        const float r = 55.0f + 15.0f * std::cos(5.0f * a);
        star.push_back({100.0f + r * std::cos(a), 80.0f + r * std::sin(a)});
    }
    s.canvas.fillStarGradient(star.data(), 128, 100.0f, 80.0f, 0xFFC8C8C8u, 0x40C8C8C8u);
    EXPECT_NEAR(int(s.at(100, 80) & 0xFF), 0xC8, 2) << "centre";
    // Half way to the outline on several rays: half way between the alphas.
    const int32_t half = int32_t(std::lround(200.0 * (255.0 + 64.0) / 2.0 / 255.0));
    for (int32_t k = 0; k < 8; ++k) {
        const float a = 6.2831853f * float(k) / 8.0f + 0.1f;
        const float r = 55.0f + 15.0f * std::cos(5.0f * a);
        const int32_t x = int32_t(std::lround(100.0f + 0.5f * r * std::cos(a)));
        const int32_t y = int32_t(std::lround(80.0f + 0.5f * r * std::sin(a)));
        EXPECT_NEAR(int(s.at(x, y) & 0xFF), half, 6) << "ray " << k;
    }
    EXPECT_EQ(s.at(2, 2), 0xFF000000u);
}

// A text's mask blends as GDI+ blends its coverage: per channel (source x m + destination x
// (255 - m)) / 255, cut to a whole number (the readout's pixels depend on it).
TEST(PixelCanvas, MaskBlendsWithGdiplusRounding) {
    Surface s;
    for (uint32_t& p : s.pixels)
        p = 0xFF0B0C0Eu;
    const uint32_t mask[3] = {0x00030303u, 0x00FF0080u, 0u};
    s.canvas.blendMask(10, 10, 3, 1, mask, 0xFFA6B6C6u);
    EXPECT_EQ(s.at(10, 10), 0xFF0C0E10u); // (166 * 3 + 11 * 252) / 255 = 12.8 -> 12
    EXPECT_EQ(s.at(11, 10), 0xFFA60C6Au); // blue: (198 * 128 + 14 * 127) / 255 = 106.4
    EXPECT_EQ(s.at(12, 10), 0xFF0B0C0Eu);
}
