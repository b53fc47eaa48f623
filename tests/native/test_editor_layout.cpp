// The editor's portable geometry: the layout table against the design and against the
// properties every layout must keep, the top bar's buttons, labels and hit tests, the knob
// arcs, and the live snapshot the well draws from.
#include "dsp/SignalEngine.h"
#include "editor/BrowserLayout.h"
#include "editor/ChassisLayout.h"
#include "editor/EditorLayout.h"
#include "editor/EditorState.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobGeometry.h"
#include "editor/KnobTable.h"
#include "plugin/LiveSnapshot.h"
#include "plugin/PluginInstance.h"
#include "vst2/Vst2Plugin.h"
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Edges count as inside, so a panel may fill its container exactly: the top bar ends at 0 + 1240,
// which is still <= the window's 1240. The comparison has no tolerance, so a sum that lands even
// slightly past the edge fails.
bool inside(const LayoutRect& inner, const LayoutRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Open rectangles: touching edges is no overlap.
bool overlap(const LayoutRect& a, const LayoutRect& b) {
    // A gap on one axis is enough to make this false. The browser shade starts at y 50 and the top
    // bar ends at 0 + 50; 50 < 50 fails, so the two count as apart.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Rectangles are compared through this text as well as printed with it. %g keeps six significant
// digits, so 412.5 and 699.5 survive exactly while float noise below that is dropped, and a
// mismatch shows all four numbers at once.
std::string text(const LayoutRect& r) {
    char out[96];
    std::snprintf(out, sizeof out, "(%g, %g, %g, %g)", double(r.x), double(r.y), double(r.w),
                  double(r.h));
    return out;
}

// Starting j at i + 1 takes each pair once and keeps a rectangle from being tested against itself,
// which would always overlap. The checks don't stop the test, so one run reports every clash; the
// printed indices follow the order in which the caller filled the vector.
void expectNoOverlap(const std::vector<LayoutRect>& rects, const char* what) {
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(overlap(rects[i], rects[j])) << what << " " << i << " " << text(rects[i])
                                                      << " and " << j << " " << text(rects[j]);
}

// Lays out the whole bar and picks one button. The index isn't checked, so it must lie in 0 to
// kTopBarButtonCount - 1. The result is a wstring of its own and stays valid after the local array
// is gone.
std::wstring labelOf(const HeaderState& state, int32_t button) {
    TopBarButtonView views[kTopBarButtonCount];
    layoutTopBar(state, views);
    return views[button].label;
}

// Each call lays the bar out afresh from the state passed in, so a test can change a field and see
// the effect in its next check, with nothing to reset.
TopBarButtonView viewOf(const HeaderState& state, int32_t button) {
    TopBarButtonView views[kTopBarButtonCount];
    layoutTopBar(state, views);
    return views[button];
}

} // namespace

// The rectangles and titles of the design, typed from it.
TEST(EditorLayout, PanelsSitWhereTheDesignPutsThem) {
    // The device size is the 1240 by 760 design size times the scale: 1240 * 0.8 = 992 and 760 *
    // 0.8 = 608.
    EXPECT_EQ(editorDeviceWidth(1.0f), 1240);
    EXPECT_EQ(editorDeviceHeight(1.0f), 760);
    EXPECT_EQ(editorDeviceWidth(0.8f), 992);
    EXPECT_EQ(editorDeviceHeight(0.8f), 608);
    EXPECT_EQ(editorDeviceWidth(2.0f), 2480); // a display at 200 %

    struct Design {
        EditorPanel panel;
        LayoutRect rect;
        const wchar_t* title;
    };
    // The numbers fit together: the well ends at 16 + 718 = 734, 12 short of the chassis at 746,
    // and both the chassis (746 + 478) and the knob row (16 + 1208) end at 1224, leaving the same
    // margin of 16 on the right as on the left.
    const Design design[] = {
        {kPanelTopBar, {0, 0, 1240, 50}, nullptr},
        {kPanelWell, {16, 58, 718, 466}, L"LIVE POLYGON MORPH ENGINE  (INTERACTIVE GEOMETRY WELL)"},
        {kPanelChassis, {746, 58, 478, 466}, L"GEOMETRY MODEL, TUNING & OUTPUT CHASSIS"},
        {kPanelKnobRow,
         {16, 534, 1208, 212},
         L"POLYGON GEOMETRY, WAVEFOLDER & 8-EDGE WAVEGUIDE CHAMBER"},
        {kPanelBrowserShade, {0, 50, 1240, 710}, nullptr},
        {kPanelBrowser, {110, 62, 1020, 462}, nullptr},
        {kPanelFeedbackShade, {0, 0, 1240, 760}, nullptr},
    };
    for (const Design& d : design) {
        // The panel's enum value is the index into the table, so the rows of kEditorPanels must
        // stay in enum order.
        const EditorPanelRow& row = kEditorPanels[d.panel];
        EXPECT_EQ(text(row.rect), text(d.rect)) << d.panel;
        // A wstring can't be built from a null pointer, so an untitled panel is compared as "-". A
        // title missing on one side only then shows up as an ordinary mismatch.
        EXPECT_EQ(std::wstring(row.title ? row.title : L"-"),
                  std::wstring(d.title ? d.title : L"-"))
            << d.panel;
    }
    EXPECT_EQ(kSectionPanels[0], kPanelWell);
    EXPECT_EQ(kSectionPanels[1], kPanelChassis);
    EXPECT_EQ(kSectionPanels[2], kPanelKnobRow);
}

TEST(EditorLayout, PanelsStayInsideTheWindowAndTheSectionsApart) {
    const LayoutRect window = {0, 0, kEditorWidth, kEditorHeight};
    for (const EditorPanelRow& row : kEditorPanels)
        EXPECT_TRUE(inside(row.rect, window)) << text(row.rect);
    // The top bar and the sections share the window, side by side.
    std::vector<LayoutRect> tiled = {panelRect(kPanelTopBar)};
    // Only the sections join the top bar here. The shades and pop-up panels are meant to lie over
    // them, so adding those would make the overlap check fail.
    for (EditorPanel section : kSectionPanels)
        tiled.push_back(panelRect(section));
    expectNoOverlap(tiled, "panel");
    // The overlays dim everything they cover, the browser all but the top bar.
    EXPECT_TRUE(inside(panelRect(kPanelBrowser), panelRect(kPanelBrowserShade)));
    EXPECT_FALSE(overlap(panelRect(kPanelBrowserShade), panelRect(kPanelTopBar)));
    EXPECT_TRUE(inside(panelRect(kPanelFeedback), panelRect(kPanelFeedbackShade)));
}

// Each panel's own table keeps to its panel: buttons, knobs and rows never stray out of it
// or lie on one another.
TEST(EditorLayout, EveryControlLiesInsideItsPanelAndOnNoOther) {
    // The rectangles are asked for by index alone, with no state, so RECOVER's place is checked
    // too although the button is hidden without a vault. Showing it can't push it onto a
    // neighbour.
    std::vector<LayoutRect> bar;
    for (int32_t i = 0; i < kTopBarButtonCount; ++i)
        bar.push_back(topBarButtonRect(i));
    for (int32_t d = 0; d < 3; ++d)
        bar.push_back(windowDotRect(d));
    for (const LayoutRect& r : bar)
        EXPECT_TRUE(inside(r, panelRect(kPanelTopBar))) << text(r);
    expectNoOverlap(bar, "top bar");

    std::vector<LayoutRect> chassis;
    for (const ChassisButton& b : kShapeModeButtons)
        chassis.push_back(b.rect);
    for (const ChassisButton& b : kNoteButtons)
        chassis.push_back(b.rect);
    for (const ChassisButton& b : kOctaveButtons)
        chassis.push_back(b.rect);
    for (const OutputToggle& t : kOutputToggles)
        chassis.push_back(t.rect);
    // A knob's tile (all it draws) is copied between paints: it must not cover a button.
    std::vector<LayoutRect> row;
    // The position in kKnobs decides the panel: the first kKnobRowCount entries belong to the knob
    // row and the rest to the chassis. Moving a knob across that boundary changes which panel it
    // must fit in.
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const KnobLayout& knob = kKnobs[k];
        const LayoutRect tile = knobTileArea(knob.x, knob.y, knob.radius);
        const EditorPanel panel = k < kKnobRowCount ? kPanelKnobRow : kPanelChassis;
        EXPECT_TRUE(inside(tile, panelRect(panel))) << "knob " << k << " " << text(tile);
        (k < kKnobRowCount ? row : chassis).push_back(tile);
    }
    for (const LayoutRect& r : chassis)
        EXPECT_TRUE(inside(r, panelRect(kPanelChassis))) << text(r);
    // The vector now holds the chassis knobs' tiles together with its buttons and toggles, so this
    // one check covers tile against button as well as button against button.
    expectNoOverlap(chassis, "chassis");
    expectNoOverlap(row, "knob row");

    std::vector<LayoutRect> browser = {kBrowserHeader, kBrowserNote};
    for (int32_t r = 0; r < kBrowserCategoryRows; ++r)
        browser.push_back(browserCategoryRect(r));
    for (int32_t l = 0; l < kBrowserVisibleRows; ++l)
        browser.push_back(browserListRect(l));
    for (const LayoutRect& r : browser)
        EXPECT_TRUE(inside(r, panelRect(kPanelBrowser))) << text(r);
    expectNoOverlap(browser, "browser");
    // The close button lies within the header on purpose, so it is checked by itself; in the list
    // above it would count as overlapping the header.
    EXPECT_TRUE(inside(kBrowserClose, kBrowserHeader));

    const FeedbackFormLayout& f = kFeedbackForm;
    std::vector<LayoutRect> form = {f.categories[0], f.categories[1], f.categories[2],
                                    f.categories[3], f.message,       f.copyReport,
                                    f.close};
    for (const LayoutRect& r : form)
        EXPECT_TRUE(inside(r, panelRect(kPanelFeedback))) << text(r);
    expectNoOverlap(form, "feedback form");
}

TEST(KnobGeometry, TheTileHoldsTheLabelThePlateAndTheBezel) {
    for (float r : {24.0f, 28.0f, 36.0f}) {
        const KnobShape shape = knobShape(500, 400, r);
        const LayoutRect tile = knobTileArea(500, 400, r);
        // The bezel is a distance from the centre, so its box is twice that wide. For radius 24 it
        // is 34.5, giving a square from 465.5 to 534.5 across.
        const LayoutRect bezel = {500 - shape.bezel, 400 - shape.bezel, 2 * shape.bezel,
                                  2 * shape.bezel};
        for (const LayoutRect& part : {shape.plate, bezel})
            EXPECT_TRUE(inside(part, tile)) << r << " " << text(part);
        // The label is centred in a box wider than any label; the tile holds its height and
        // 100 px of its width, room for the longest label.
        const LayoutRect label = {500 - 50, shape.label.y, 100, shape.label.h};
        EXPECT_TRUE(inside(label, tile)) << r << " " << text(tile);
        // The label above the bezel, the plate below it, both centred on the knob.
        EXPECT_LE(shape.label.y + shape.label.h, bezel.y) << r;
        EXPECT_GE(shape.plate.y, bezel.y + bezel.h) << r;
        EXPECT_FLOAT_EQ(rectCentreX(shape.label), 500) << r;
        // The label's centre sits 11 px above the top of the bezel: for radius 24 that is 400 -
        // 34.5 - 11 = 354.5.
        EXPECT_FLOAT_EQ(rectCentreY(shape.label), 400 - shape.bezel - 11) << r;
        EXPECT_FLOAT_EQ(rectCentreX(shape.plate), 500) << r;
    }
    // The sizes of the design: bezels 10.5 or 13.5 px out, a 62 px plate for the small
    // knobs and 68 otherwise, 18.5 high and 6 below the bezel.
    EXPECT_FLOAT_EQ(knobShape(0, 0, 24).bezel, 34.5f);
    EXPECT_FLOAT_EQ(knobShape(0, 0, 28).bezel, 41.5f);
    // Worked through: x is 832 - 62 / 2 = 801, and y is 372 + 34.5 for the bezel + 6 for the gap =
    // 412.5.
    EXPECT_EQ(text(knobShape(832, 372, 24).plate), text({801, 412.5f, 62, 18.5f}));
    // The larger knob's bezel is 36 + 13.5 = 49.5, so y is 644 + 49.5 + 6 = 699.5, and x is 84 -
    // 68 / 2 = 50.
    EXPECT_EQ(text(knobShape(84, 644, 36).plate), text({50, 699.5f, 68, 18.5f}));
}

TEST(TopBar, ProgramLabelNamesNumberPresetAndBrowserState) {
    wchar_t text[64];
    // Programs are counted from 0 but shown from 1 with two digits, so index 0 reads 01 and index
    // 95 reads 96. The flag picks the closing mark: v while the browser is closed, ^ while it is
    // open.
    formatProgramLabel(0, false, text, 64);
    EXPECT_EQ(std::wstring(text), L"01  Pentagon Glass Hall  v");
    formatProgramLabel(95, true, text, 64);
    EXPECT_EQ(std::wstring(text), L"96  Infinite Poly Morph  ^");
    formatProgramLabel(500, false, text, 64); // out of range: the last program
    // Only the number and its two spaces are compared, enough to show that 500 was brought down to
    // index 95.
    EXPECT_EQ(std::wstring(text).substr(0, 4), L"96  ");
}

TEST(TopBar, ButtonsFollowTheInstanceState) {
    // A default state is the quiet case: slot A, no vault, no update, no bypass and the browser
    // closed.
    HeaderState s;
    EXPECT_EQ(labelOf(s, 3), L"SLOT A");
    EXPECT_FALSE(viewOf(s, 3).active);
    // The version is spelled out here, so a change of the version label has to be made in this
    // test too.
    EXPECT_EQ(labelOf(s, 7), L"v1.1.1");
    EXPECT_EQ(labelOf(s, 8), L"ACTIVE");
    EXPECT_FALSE(viewOf(s, 5).shown); // no vault: no RECOVER
    EXPECT_FALSE(viewOf(s, 1).active);

    // The flags are set together on one state, which also shows that they don't disturb one
    // another's buttons.
    s.slotBActive = true;
    s.browserOpen = true;
    s.vaultAvailable = true;
    s.updateAvailable = true;
    s.bypass = true;
    s.hover.topBar = 6;
    EXPECT_EQ(labelOf(s, 3), L"SLOT B");
    EXPECT_TRUE(viewOf(s, 3).active);
    EXPECT_TRUE(viewOf(s, 1).active);
    EXPECT_EQ(labelOf(s, 1).back(), L'^');
    EXPECT_TRUE(viewOf(s, 5).shown);
    EXPECT_EQ(labelOf(s, 7), L"UPD!");
    EXPECT_TRUE(viewOf(s, 7).active);
    EXPECT_EQ(labelOf(s, 8), L"BYPASS");
    EXPECT_TRUE(viewOf(s, 8).active);
    EXPECT_TRUE(viewOf(s, 6).hovered);
    EXPECT_FALSE(viewOf(s, 7).hovered);

    // A latched instance says so on the bypass button, in its red accent, whatever Bypass is.
    for (bool bypass : {false, true}) {
        s.bypass = bypass;
        s.shielded = true;
        EXPECT_EQ(labelOf(s, 8), L"SHIELDED");
        EXPECT_TRUE(viewOf(s, 8).active);
        EXPECT_EQ(viewOf(s, 8).accent, 0xFFC64C42u);
    }
}

// An update service whose last check found a newer release.
struct NewerReleaseFound final : UpdateGuest {
    bool updateAvailable() const override { return true; }
    bool runUpdateFlow(void*) override { return true; }
    void closeUpdatePanel() override {}
    void closeAndRelease(void (*release)(void*), void* context) override { release(context); }
};

TEST(TopBar, HeaderStateReadsTheInstance) {
    AEffect* effect = createVst2Plugin(nullptr);
    // An ASSERT rather than an EXPECT, because the following lines dereference the effect and must
    // not run on null.
    ASSERT_NE(effect, nullptr);
    auto& instance = *static_cast<PluginInstance*>(effect->object);
    EditorState editor(instance.port);
    // Checked before the stub goes in, so the later true can only come from the installed update
    // client.
    EXPECT_FALSE(headerStateOf(editor).updateAvailable);
    instance.updateClient = std::make_unique<NewerReleaseFound>();
    instance.faultLatch.store(true);
    editor.hover.topBar = 2;
    // Taken after the client, the latch and the hover are all set: the header state is a set of
    // values read at the time of the call.
    const HeaderState s = headerStateOf(editor);
    EXPECT_TRUE(s.updateAvailable);
    EXPECT_TRUE(s.shielded);
    EXPECT_EQ(s.hover.topBar, 2);
    // Closing is the last call to a VST2 effect, so it follows every check; neither effect nor
    // instance may be used after it.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST(TopBar, HitTestsCoverEachRectangleWithItsEdges) {
    struct Case {
        float x, y;
        bool vault;
        int32_t button;
    };
    // Edges belong to the button: x 346 still hits button 0 while 347 falls in the gap and gives
    // -1. Vertically 12 and 38 hit, 11.9 and 38.1 miss. The point at x 800 is tried twice because
    // button 5 can be hit only when there is a vault.
    const Case cases[] = {
        {320, 12, false, 0}, {346, 38, false, 0},  {347, 25, false, -1},    {350, 25, false, 1},
        {608, 25, false, 1}, {638, 25, false, 2},  {700, 11.9f, false, -1}, {700, 38.1f, false, -1},
        {656, 25, false, 3}, {772, 25, false, 4},  {800, 25, false, -1},    {800, 25, true, 5},
        {958, 25, true, 6},  {1046, 25, true, 7},  {1100, 25, true, -1},    {1160, 25, true, 8},
        {1224, 25, true, 8}, {1225, 25, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTopBarButton(c.x, c.y, c.vault), c.button) << c.x << "," << c.y;

    // The dots include their edges too: the first spans x 14 to 29 and y 16 to 33, so 30 already
    // misses, and the next is hit at 32.
    EXPECT_EQ(hitWindowDot(14, 16), kDotHide);
    EXPECT_EQ(hitWindowDot(29, 33), kDotHide);
    EXPECT_EQ(hitWindowDot(30, 25), -1);
    EXPECT_EQ(hitWindowDot(32, 25), kDotZoom);
    EXPECT_EQ(hitWindowDot(65, 25), kDotBrowser);
    EXPECT_EQ(hitWindowDot(66, 25), -1);
    EXPECT_EQ(hitWindowDot(40, 15.9f), -1);
    EXPECT_EQ(hitWindowDot(40, 33.1f), -1);
}

TEST(KnobGeometry, ArcsAndPointerForTheValueRange) {
    struct Case {
        float value;
        bool bipolar;
        float start, sweep, pointer;
        bool drawn;
    };
    // Angles are in degrees over a 270 degree range from 135 to 405. A plain arc starts at 135; a
    // bipolar one starts at the middle, 270, and sweeps by (value - 0.5) * 270, so 0.25 gives
    // -67.5 and a pointer at 202.5. Values outside 0 to 1 are clamped first: 1.5 acts as 1 and -2
    // as 0.
    const Case cases[] = {
        {0.0f, false, 135, 0, 135, false},        {1.0f, false, 135, 270, 405, true},
        {0.5f, false, 135, 135, 270, true},       {0.5f, true, 270, 0, 270, false},
        {0.25f, true, 270, -67.5f, 202.5f, true}, {1.0f, true, 270, 135, 405, true},
        {1.5f, false, 135, 270, 405, true},       {-2.0f, true, 270, -135, 135, true},
    };
    for (const Case& c : cases) {
        const KnobArc arc = knobValueArc(c.value, c.bipolar);
        EXPECT_FLOAT_EQ(arc.start, c.start) << c.value;
        EXPECT_FLOAT_EQ(arc.sweep, c.sweep) << c.value;
        EXPECT_EQ(arc.drawn, c.drawn) << c.value;
        EXPECT_FLOAT_EQ(knobPointerAngle(c.value), c.pointer) << c.value;
    }
    // One degree of sweep or less draws nothing; a little more draws the arc.
    EXPECT_FALSE(knobValueArc(1.0f / 270.0f, false).drawn);
    EXPECT_TRUE(knobValueArc(1.02f / 270.0f, false).drawn);
    // Every ordered comparison with NaN is false, so a plain clamp could let it through into the
    // angles; it has to come out as 0.
    EXPECT_FLOAT_EQ(clampKnobValue(std::nanf("")), 0.0f);
}

TEST(KnobGeometry, SizesByRadius) {
    // The offset is added to the radius to give the bezel: 24 + 10.5 = 34.5 and 28 + 13.5 = 41.5.
    EXPECT_FLOAT_EQ(knobRingOffset(24), 10.5f);
    EXPECT_FLOAT_EQ(knobRingOffset(28), 13.5f);
    EXPECT_FLOAT_EQ(knobPlateWidth(24), 62);
    EXPECT_FLOAT_EQ(knobPlateWidth(36), 68);
    // The key is a whole number, so 27.6 shares the key of radius 28. It is also held between 10
    // and 72, as the next two checks show.
    EXPECT_EQ(knobFaceKey(27.6f), 28);
    EXPECT_EQ(knobFaceKey(3), 10);
    EXPECT_EQ(knobFaceKey(200), 72);
}

TEST(LiveSnapshot, LiveValuesWhileSignalFlowsElseTheParameters) {
    auto engine = std::make_unique<SignalEngine>();
    // The live values differ from the parameters set below, so each check can tell which of the
    // two sources was read.
    engine->liveSides.store(7.25f);
    engine->liveStarTeeth.store(0.6f);
    engine->liveAngle.store(1.5f);
    engine->liveEnvelope.store(0.4f);
    // A ramp instead of a constant, so that a sample copied to the wrong place shows: index 63
    // must read 0.63.
    for (int i = 0; i < LiveSnapshot::kScopeSize; ++i)
        engine->scope[i].store(0.01f * float(i));
    ParameterSet params;
    params.Sides = 4.0f;
    params.StarTeeth = 0.1f;
    params.Rotation = 90.0f;

    std::atomic<bool> active{true};
    const LiveSnapshot live = takeLiveSnapshot(*engine, active, params);
    EXPECT_FLOAT_EQ(live.sides, 7.25f);
    EXPECT_FLOAT_EQ(live.star, 0.6f);
    EXPECT_FLOAT_EQ(live.angle, 1.5f);
    EXPECT_FLOAT_EQ(live.envelope, 0.4f);
    EXPECT_FLOAT_EQ(live.scope[63], 0.63f);

    // The engine keeps its live values and its filled scope; only the flag changes. Anything of
    // the old signal in the next snapshot would therefore show up.
    active.store(false);
    const LiveSnapshot idle = takeLiveSnapshot(*engine, active, params);
    EXPECT_FLOAT_EQ(idle.sides, 4.0f);
    EXPECT_FLOAT_EQ(idle.star, 0.1f);
    // Rotation is a parameter in degrees while the snapshot's angle is in radians: 90 degrees
    // becomes pi / 2, about 1.5708. The tolerance allows for rounding in the conversion.
    EXPECT_NEAR(idle.angle, 1.5707964f, 1e-6f);
    // Envelope and scope have no parameter to fall back on, so they go to zero when idle.
    EXPECT_FLOAT_EQ(idle.envelope, 0.0f);
    for (float v : idle.scope)
        EXPECT_FLOAT_EQ(v, 0.0f);
}
