// The editor's sections drawn into a bitmap, without a window or a host: colours checked
// at points the layout fixes, and one PNG per state to look at.
#include "drawing/DrawingKit.h"
#include "editor/BrowserLayout.h"
#include "editor/ControlPanels.h"
#include "editor/EditorLayout.h"
#include "editor/EditorWindow.h"
#include "editor/KnobRenderer.h"
#include "editor/KnobTable.h"
#include "editor/PolygonWell.h"
#include "editor/PresetBrowser.h"
#include "editor/WellGeometry.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "tests/windows/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Gdiplus::DllExports;

namespace {
constexpr int32_t kWidth = editorDeviceWidth(1.0f), kHeight = editorDeviceHeight(1.0f);

class GdiplusSession : public ::testing::Environment {
  public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

  private:
    ULONG_PTR token_ = 0;
};
const auto* const kSession = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

// An ARGB canvas of the editor's size, filled with the window's dark background, drawn on at
// logical scale with the paint's smoothing. Its pixels are bound as a paint's tiles are, so
// the sections that draw straight into a paint's pixels (the well) draw here too.
class TestBitmap {
  public:
    TestBitmap() : pixels_(size_t(kWidth) * size_t(kHeight)) {
        GdipCreateBitmapFromScan0(kWidth, kHeight, kWidth * 4, PixelFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(pixels_.data()), &bitmap_);
        if (bitmap_) GdipGetImageGraphicsContext(bitmap_, &graphics_);
        if (graphics_) {
            GdipSetSmoothingMode(graphics_, Gdiplus::SmoothingModeAntiAlias);
            GdipSetTextRenderingHint(graphics_, Gdiplus::TextRenderingHintClearTypeGridFit);
            GdipGraphicsClear(graphics_, 0xFF131416);
            GdipFlush(graphics_, Gdiplus::FlushIntentionSync);
        }
        canvas_ = std::make_unique<GdiplusCanvas>(graphics_,
                                                  CanvasPixels{pixels_.data(), kWidth, kHeight});
        tiles_.begin(pixels_.data(), nullptr, kWidth, kHeight, 1.0f);
        setPaintTilesInUse(&tiles_);
    }
    ~TestBitmap() {
        setPaintTilesInUse(nullptr);
        tiles_.end(false);
        if (graphics_) GdipDeleteGraphics(graphics_);
        if (bitmap_) GdipDisposeImage(bitmap_);
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    Canvas& canvas() { return *canvas_; }
    bool ready() const { return graphics_ != nullptr; }

    Argb pixel(int32_t x, int32_t y) const {
        Gdiplus::ARGB colour = 0;
        GdipFlush(graphics_, Gdiplus::FlushIntentionSync);
        GdipBitmapGetPixel(bitmap_, x, y, &colour);
        return colour;
    }

    // Whether some pixel within `reach` pixels of (x, y) has the colour, within 3 per
    // channel: a 2 px antialiased line fully covers at least one pixel next to any point
    // of its middle.
    bool colourNear(float x, float y, Argb colour, int32_t reach = 1) const {
        const int32_t cx = int32_t(std::floor(x)), cy = int32_t(std::floor(y));
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx)
                if (close(pixel(cx + dx, cy + dy), colour)) return true;
        return false;
    }

    static bool close(Argb a, Argb b) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (d > 3 || d < -3) return false;
        }
        return true;
    }

    void savePng(const char* name) const {
        static const CLSID kPng = {
            0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
        CreateDirectoryW(windowsPath(SECTION_SHOT_DIR).c_str(), nullptr);
        const std::wstring path = windowsPath(SECTION_SHOT_DIR) + L"\\" +
                                  std::wstring(name, name + std::strlen(name)) + L".png";
        GdipFlush(graphics_, Gdiplus::FlushIntentionSync);
        EXPECT_EQ(GdipSaveImageToFile(bitmap_, path.c_str(), &kPng, nullptr), Gdiplus::Ok);
    }

  private:
    std::vector<uint32_t> pixels_;
    PaintTiles tiles_;
    GpBitmap* bitmap_ = nullptr;
    GpGraphics* graphics_ = nullptr;
    std::unique_ptr<GdiplusCanvas> canvas_;
};

struct Faces {
    KnobFaceCache map;
};

std::string hex(Argb c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(c));
    return text;
}

LiveSnapshot quietSnapshot(const ParameterSet& p) {
    LiveSnapshot s;
    s.sides = p.Sides;
    s.star = p.StarTeeth;
    s.angle = p.Rotation * 3.1415927f / 180.0f;
    return s;
}

ControlPanelState panelState(const ParameterSet& p) {
    ControlPanelState state;
    state.params = p;
    for (int32_t i = 0; i < kNumParameters; ++i)
        state.normalized[i] = normalizedFromPlain(p, i);
    return state;
}

} // namespace

// The main contour is drawn last in its line colour: it must pass through the points of
// the shaper's own contour for that side count, and not through the other count's.
TEST(PolygonWellDrawing, ContourFollowsTheSideCount) {
    for (float sides : {3.0f, 12.0f}) {
        ParameterSet p = kDefaultParameters;
        p.Sides = sides;
        p.StarTeeth = 0.0f;
        p.Rotation = 0.0f;
        p.Stereo = 0.0f;
        p.Chamber = 0.0f;
        TestBitmap canvas;
        ASSERT_TRUE(canvas.ready());
        const LiveSnapshot snapshot = quietSnapshot(p);
        drawPolygonWell(canvas.canvas(), p, snapshot, false);
        canvas.savePng(sides == 3.0f ? "well-3-sides" : "well-12-sides");

        const Argb line = wellColoursForShapeMode(wellShapeMode(p.ShapeMode)).line;
        WellGeometry own{}, other{};
        computeWellGeometry(p, snapshot, own);
        LiveSnapshot otherSnapshot = snapshot;
        otherSnapshot.sides = sides == 3.0f ? 12.0f : 3.0f;
        computeWellGeometry(p, otherSnapshot, other);

        int32_t checked = 0;
        for (int32_t j = 0; j < kWellContourPoints; j += 4) {
            const WellPoint a = own.main[j], b = own.main[(j + 1) % kWellContourPoints];
            const float mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            bool nearMarker = false;
            for (int32_t i = 0; i < own.markerCount; ++i)
                nearMarker |= std::hypot(own.markers[i].x - mx, own.markers[i].y - my) < 9.0f;
            if (mx > kWellHub.x - 2 && mx < kWellHub.x + kWellHub.w + 2 && my > kWellHub.y - 2 &&
                my < kWellHub.y + kWellHub.h + 2)
                continue; // the hub covers the middle
            if (nearMarker) continue;
            EXPECT_TRUE(canvas.colourNear(mx, my, line)) << sides << " sides, point " << j;
            ++checked;
            const WellPoint o = other.main[j];
            if (std::hypot(o.x - a.x, o.y - a.y) > 6.0f)
                EXPECT_FALSE(canvas.colourNear(o.x, o.y, line, 0)) << sides << " sides, " << j;
        }
        EXPECT_GE(checked, 16);
        // Straight left is the middle of the triangle's left edge, half way in.
        if (sides == 3.0f) EXPECT_TRUE(canvas.colourNear(375.0f - 146.64f * 0.5f, 292.0f, line));
    }
}

TEST(PolygonWellDrawing, ShapeModeColoursTheContour) {
    ParameterSet p = kDefaultParameters;
    p.Sides = 12.0f;
    p.StarTeeth = 0.0f;
    p.Rotation = 0.0f;
    for (int32_t mode : {1, 2, 3, 7}) { // 7 is no mode and takes the smooth colours
        p.ShapeMode = mode;
        TestBitmap canvas;
        const LiveSnapshot snapshot = quietSnapshot(p);
        drawPolygonWell(canvas.canvas(), p, snapshot, true);
        WellGeometry geometry{};
        computeWellGeometry(p, snapshot, geometry);
        // Between two samples on the edge from 180 to 210 degrees, away from the markers.
        const WellPoint a = geometry.main[100], b = geometry.main[101];
        const Argb line = wellColoursForShapeMode(wellShapeMode(mode)).line;
        EXPECT_TRUE(canvas.colourNear((a.x + b.x) / 2, (a.y + b.y) / 2, line)) << hex(line);
    }
}

TEST(ChassisDrawing, ActiveButtonsCarryTheirAccentBars) {
    ParameterSet p = kDefaultParameters;
    p.ShapeMode = 1;
    p.TuneMidi = 84.0f; // C and OCT 5 light
    p.Bypass = true;
    p.SubLock = false;
    TestBitmap canvas;
    Faces faces;
    drawChassisPanel(canvas.canvas(), faces.map, panelState(p));
    canvas.savePng("chassis-star-fold-c6-bypassed");
    // Accent bar: (x + 4, y + 1.5, w - 8, 1.8) fully covers the pixel row y + 2.
    EXPECT_EQ(hex(canvas.pixel(1100, 94)), hex(0xFFE08A38)); // STAR FOLD
    EXPECT_NE(hex(canvas.pixel(870, 94)), hex(0xFFD8DCE2));  // SMOOTH POLY is not active
    EXPECT_EQ(hex(canvas.pixel(800, 188)), hex(0xFFDA8E3A)); // C
    EXPECT_NE(hex(canvas.pixel(762 + 5 * 75.2f + 35, 217)), hex(0xFFDA8E3A)); // B is not
    EXPECT_EQ(hex(canvas.pixel(762 + 4 * 90.5f + 40, 248)), hex(0xFFD8DCE2)); // OCT 5
    EXPECT_EQ(hex(canvas.pixel(1136, 468)), hex(0xFFC64C42));                 // BYPASSED
    EXPECT_NE(hex(canvas.pixel(834, 468)), hex(0xFFDA8E3A)); // SUB: FULL BAND is off
}

// The value arc runs on radius r + 2.2 from the lower left over value x 270 degrees.
TEST(KnobRowDrawing, ValueArcEndsWhereTheValueSays) {
    const KnobLayout& drive = kKnobs[4];
    const float arcRadius = drive.radius + 2.2f;
    auto onArc = [&](float degrees) {
        const float a = degrees * 3.1415927f / 180.0f;
        return WellPoint{drive.x + arcRadius * std::cos(a), drive.y + arcRadius * std::sin(a)};
    };
    struct Case {
        float value;
        float litAt, darkAt; // degrees just inside and just beyond the arc's end
    };
    for (const Case& c :
         {Case{0.0f, -1.0f, 140.0f}, Case{0.5f, 262.0f, 280.0f}, Case{1.0f, 398.0f, -1.0f}}) {
        ParameterSet p = kDefaultParameters;
        p.Drive = c.value;
        TestBitmap canvas;
        Faces faces;
        drawKnobRow(canvas.canvas(), faces.map, panelState(p));
        if (c.value == 0.5f) canvas.savePng("knob-row");
        if (c.litAt >= 0) {
            const WellPoint lit = onArc(c.litAt);
            EXPECT_TRUE(canvas.colourNear(lit.x, lit.y, drive.accent)) << c.value;
        }
        if (c.darkAt >= 0) {
            const WellPoint dark = onArc(c.darkAt);
            EXPECT_FALSE(canvas.colourNear(dark.x, dark.y, drive.accent)) << c.value;
        }
    }
}

TEST(KnobRowDrawing, TypedValueShowsOverItsKnobOnly) {
    ParameterSet p = kDefaultParameters;
    ControlPanelState state = panelState(p);
    state.entry.paramIndex = kMix;
    state.entry.text = "12.5";
    TestBitmap canvas;
    Faces faces;
    drawKnobRow(canvas.canvas(), faces.map, state);
    drawChassisEntryPopup(canvas.canvas(), state); // the entry is not a chassis knob: nothing
    canvas.savePng("knob-row-typing");
    const KnobLayout& mix = kKnobs[9];
    // Popup box (cx - 44, cy - r - 30, 88, 21) outlined in light amber.
    EXPECT_TRUE(canvas.colourNear(mix.x - 44, mix.y - mix.radius - 30 + 10, 0xFFEEAE5C));
    EXPECT_FALSE(canvas.colourNear(kKnobs[8].x - 44, mix.y - mix.radius - 20, 0xFFEEAE5C));
}

TEST(PresetBrowserDrawing, CurrentProgramRowIsHighlighted) {
    PresetBrowserState state;
    state.currentProgram = 49;
    for (int32_t i = 0; i < 96; ++i)
        state.list[i] = i;
    state.count = 96;
    state.scroll = 47; // program 50 on the third row
    state.hover.browserRow = 5;
    TestBitmap canvas;
    drawSectionPanels(canvas.canvas());
    drawPresetBrowser(canvas.canvas(), state);
    canvas.savePng("browser-all-program-50");

    const LayoutRect current = browserListRect(2);
    const int32_t midY = int32_t(current.y + current.h / 2);
    EXPECT_EQ(hex(canvas.pixel(1112, midY)), hex(0xFF26221C));
    EXPECT_EQ(hex(canvas.pixel(1112, int32_t(browserListRect(5).y) + 15)), hex(0xFF1F2125));
    EXPECT_NE(hex(canvas.pixel(1112, int32_t(browserListRect(3).y) + 15)), hex(0xFF26221C));
    // "ALL PRESETS" is the selected category.
    EXPECT_EQ(hex(canvas.pixel(326, 121)), hex(0xFF26221C));
    EXPECT_NE(hex(canvas.pixel(326, 121 + 35)), hex(0xFF26221C));
    // The editor below the top bar is dimmed; the bar itself is not.
    EXPECT_NE(canvas.pixel(5, 30), canvas.pixel(5, 600));
}

TEST(PresetBrowserDrawing, ShortCategoryLeavesTheRestOfTheListEmpty) {
    PresetBrowserState state;
    state.category = 2;
    state.currentProgram = 0; // not in the category
    for (int32_t i = 0; i < 12; ++i)
        state.list[i] = 24 + i;
    state.count = 12;
    state.scroll = 2;
    state.hover.browserCategory = 5;
    TestBitmap canvas;
    drawSectionPanels(canvas.canvas());
    drawPresetBrowser(canvas.canvas(), state);
    canvas.savePng("browser-category-3");
    EXPECT_EQ(hex(canvas.pixel(326, 121 + 3 * 35)), hex(0xFF26221C)); // category 2 selected
    EXPECT_EQ(hex(canvas.pixel(326, 121 + 6 * 35)), hex(0xFF1F2125)); // category 5 hovered
    for (int32_t l = 0; l < kBrowserVisibleRows; ++l)
        EXPECT_NE(hex(canvas.pixel(1112, int32_t(browserListRect(l).y) + 15)), hex(0xFF26221C));
}

TEST(SectionDrawing, WholeEditorBelowTheTopBarForALook) {
    ParameterSet p = kFactoryPresets[0].values;
    TestBitmap canvas;
    Faces faces;
    drawSectionPanels(canvas.canvas());
    LiveSnapshot s = quietSnapshot(p);
    s.envelope = 0.6f;
    for (int32_t i = 0; i < LiveSnapshot::kScopeSize; ++i)
        s.scope[i] = 0.5f * std::sin(float(i) * 0.7f);
    drawPolygonWell(canvas.canvas(), p, s, false);
    ControlPanelState state = panelState(p);
    state.hover.knob = 11;
    state.entry.paramIndex = kTone;
    state.entry.text = "-25";
    drawChassisPanel(canvas.canvas(), faces.map, state);
    drawChassisEntryPopup(canvas.canvas(), state);
    drawKnobRow(canvas.canvas(), faces.map, state);
    canvas.savePng("sections-program-1");
    const KnobLayout& tone = kKnobs[11];
    EXPECT_TRUE(canvas.colourNear(tone.x - 44, tone.y - tone.radius - 20, 0xFFEEAE5C));
}
