// Editor sections drawn into bitmaps, without a window or a host, and checked by the
// solid colours at points where the drawing fixes them.
#include "drawing/DrawingKit.h"
#include "editor/EditorWindow.h"
#include "editor/KnobRenderer.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// A 32-bit ARGB bitmap over our own pixels, with a graphics set up as the paint sets it.
class TestBitmap {
  public:
    TestBitmap(int32_t width, int32_t height, Argb ground = 0xFF000000u)
        : width_(width), pixels_(size_t(width) * size_t(height), ground) {
        EXPECT_TRUE(startGdiplusOnce());
        GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(pixels_.data()), &bitmap_);
        if (bitmap_) GdipGetImageGraphicsContext(bitmap_, &graphics_);
        if (graphics_) {
            GdipSetSmoothingMode(graphics_, SmoothingModeAntiAlias);
            GdipSetTextRenderingHint(graphics_, TextRenderingHintClearTypeGridFit);
        }
        canvas_ = std::make_unique<GdiplusCanvas>(graphics_);
    }
    ~TestBitmap() {
        if (graphics_) GdipDeleteGraphics(graphics_);
        if (bitmap_) GdipDisposeImage(bitmap_);
    }
    Canvas& canvas() { return *canvas_; }
    // The pixel, after everything drawn so far has reached the bitmap.
    Argb at(int32_t x, int32_t y) {
        GdipFlush(graphics_, FlushIntentionSync);
        return pixels_[size_t(y) * size_t(width_) + size_t(x)];
    }

  private:
    int32_t width_;
    std::vector<Argb> pixels_;
    GpBitmap* bitmap_ = nullptr;
    GpGraphics* graphics_ = nullptr;
    std::unique_ptr<GdiplusCanvas> canvas_;
};

int channelDistance(Argb a, Argb b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

// Red, green and blue within `tolerance` of the expected colour.
::testing::AssertionResult looksLike(Argb actual, Argb expected, int tolerance = 2) {
    if (channelDistance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << "colour 0x" << actual << " is not within " << std::dec << tolerance
           << " of 0x" << std::hex << expected;
}

} // namespace

TEST(EditorDrawing, BackgroundGradientEndsAndTopBar) {
    TestBitmap c(1240, 760);
    drawBackground(c.canvas());
    // Rows clear of the scan lines (2, 5, 8, ...), the border and the top glow.
    EXPECT_TRUE(looksLike(c.at(40, 54), 0xFF131416u, 1));   // the gradient's top, under the bar
    EXPECT_TRUE(looksLike(c.at(600, 757), 0xFF0B0C0Eu, 1)); // its bottom
    EXPECT_TRUE(looksLike(c.at(1100, 4), 0xFF1E1F23u, 2));  // the top bar strip's upper end
    EXPECT_TRUE(looksLike(c.at(1100, 48), 0xFF141518u, 2)); // and its lower end
    // The glow brightens the middle just below the bar.
    EXPECT_GT(c.at(620, 52) & 0xFF, c.at(40, 52) & 0xFF);
}

TEST(EditorDrawing, WindowDotsInTheirColours) {
    TestBitmap c(120, 50);
    drawWindowDots(c.canvas());
    EXPECT_TRUE(looksLike(c.at(21, 24), 0xFFC44E44u, 0));
    EXPECT_TRUE(looksLike(c.at(39, 24), 0xFFD6963Eu, 0));
    EXPECT_TRUE(looksLike(c.at(57, 24), 0xFF6CA678u, 0));
    EXPECT_TRUE(looksLike(c.at(30, 24), 0xFF000000u, 0)); // between the dots
}

TEST(EditorDrawing, ActiveButtonsCarryTheAccentBar) {
    TestBitmap c(1240, 50);
    HeaderState s;
    s.browserOpen = true; // the program label is drawn pressed
    s.bypass = true;      // and so is BYPASS
    drawTopBarButtons(c.canvas(), s);
    EXPECT_TRUE(looksLike(c.at(479, 14), 0xFFDA8E3Au, 0));
    EXPECT_TRUE(looksLike(c.at(1192, 14), 0xFFC64C42u, 0));
    // "<" is never active: a dim highlight line, no accent bar.
    EXPECT_TRUE(looksLike(c.at(333, 14), 0xFF18191Du, 12));

    // A button narrower than 12 px still gets a 4 px bar.
    TestBitmap narrow(40, 40);
    drawButton(narrow.canvas(), 10, 10, 10, 20, L"", true, false, 0xFF72A67Cu, 9);
    EXPECT_TRUE(looksLike(narrow.at(15, 12), 0xFF72A67Cu, 0));
}

TEST(EditorDrawing, KnobValueArcEndsWhereTheValueSays) {
    const Argb accent = 0xFFDA8C3Au, track = 0xFF18191Du;
    const float cx = 80, cy = 80, r = 28, arc = r + 2.2f;
    auto onArc = [&](TestBitmap& c, float degrees) {
        const float a = degrees * 3.1415927f / 180.0f;
        return c.at(int32_t(std::lround(cx + arc * std::cos(a))),
                    int32_t(std::lround(cy + arc * std::sin(a))));
    };
    KnobFaceCache faces;
    struct Case {
        float value;
        float litAt;   // an angle on the value arc (or -1: no arc at all)
        float trackAt; // an angle beyond the arc's end, on the bare track
    };
    const Case cases[] = {{0.0f, -1, 140}, {0.5f, 262, 285}, {1.0f, 398, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        TestBitmap c(160, 180);
        drawKnob(c.canvas(), faces, cx, cy, r, k.value, L"DRIVE", L"38%", false, false, false,
                 false, accent);
        if (k.litAt >= 0) EXPECT_TRUE(looksLike(onArc(c, k.litAt), accent, 30));
        if (k.trackAt >= 0) EXPECT_TRUE(looksLike(onArc(c, k.trackAt), track, 12));
    }
    // A value of 0 lights nothing: every point of the track stays dark.
    TestBitmap zero(160, 180);
    drawKnob(zero.canvas(), faces, cx, cy, r, 0.0f, L"", L"", false, false, false, false, accent);
    for (float a = 140; a < 400; a += 20)
        EXPECT_TRUE(looksLike(onArc(zero, a), track, 12)) << a;
    // The face was rendered once for radius 28 and reused.
    EXPECT_EQ(faces.size(), 1u);
}

TEST(EditorDrawing, SectionPanelTitleMarkerAndScrews) {
    TestBitmap c(300, 200);
    drawSectionPanel(c.canvas(), 20, 20, 240, 150, L"SECTION");
    EXPECT_TRUE(looksLike(c.at(33, 36), 0xFFDA8E3Au, 0)); // the amber marker (x + 12, y + 11)
    // The body's gradient between its ends, away from screws and lines.
    EXPECT_TRUE(looksLike(c.at(140, 95), 0xFF17181Bu, 2));
}

TEST(EditorDrawing, ValueEntryPopupOnlyWithTypedText) {
    std::string typed;
    TestBitmap empty(200, 200);
    drawValueEntryPopup(empty.canvas(), 100, 120, 28, typed);
    EXPECT_TRUE(looksLike(empty.at(100, 62), 0xFF000000u, 0));

    typed = "12.5";
    TestBitmap shown(200, 200);
    drawValueEntryPopup(shown.canvas(), 100, 120, 28, typed);
    EXPECT_TRUE(looksLike(shown.at(58, 66), 0xFF0C0D0Fu, 3));  // inside the box, left of the text
    EXPECT_TRUE(looksLike(shown.at(100, 60), 0xFF000000u, 0)); // above the box (top edge 62)

    // Close to the top: the popup goes below the knob.
    TestBitmap below(200, 200);
    drawValueEntryPopup(below.canvas(), 100, 30, 24, typed);
    EXPECT_TRUE(looksLike(below.at(58, 80), 0xFF0C0D0Fu, 3)); // box top edge at 30 + 24 + 22
}
