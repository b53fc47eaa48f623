// The editor's portable geometry: the top bar's buttons, labels and hit tests, the knob
// arcs, and the live snapshot the well draws from.
#include "dsp/SignalEngine.h"
#include "editor/EditorState.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobGeometry.h"
#include "plugin/LiveSnapshot.h"
#include "plugin/PluginInstance.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::wstring labelOf(const HeaderState& state, int32_t button) {
    TopBarButtonView views[kTopBarButtonCount];
    layoutTopBar(state, views);
    return views[button].label;
}

TopBarButtonView viewOf(const HeaderState& state, int32_t button) {
    TopBarButtonView views[kTopBarButtonCount];
    layoutTopBar(state, views);
    return views[button];
}

} // namespace

TEST(TopBar, ProgramLabelNamesNumberPresetAndBrowserState) {
    wchar_t text[64];
    formatProgramLabel(0, false, text, 64);
    EXPECT_EQ(std::wstring(text), L"01  Pentagon Glass Hall  v");
    formatProgramLabel(95, true, text, 64);
    EXPECT_EQ(std::wstring(text), L"96  Infinite Poly Morph  ^");
    formatProgramLabel(500, false, text, 64); // out of range: the last program
    EXPECT_EQ(std::wstring(text).substr(0, 4), L"96  ");
}

TEST(TopBar, ButtonsFollowTheInstanceState) {
    HeaderState s;
    EXPECT_EQ(labelOf(s, 3), L"SLOT A");
    EXPECT_FALSE(viewOf(s, 3).active);
    EXPECT_EQ(labelOf(s, 7), L"v1.1.1");
    EXPECT_EQ(labelOf(s, 8), L"ACTIVE");
    EXPECT_FALSE(viewOf(s, 5).shown); // no vault: no RECOVER
    EXPECT_FALSE(viewOf(s, 1).active);

    s.slotBActive = true;
    s.browserOpen = true;
    s.vaultAvailable = true;
    s.updateAvailable = true;
    s.bypass = true;
    s.hoverTopBar = 6;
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
    AEffect* effect = createPluginInstance(nullptr);
    ASSERT_NE(effect, nullptr);
    auto& instance = *static_cast<PluginInstance*>(effect->object);
    EditorState editor(instance.port);
    EXPECT_FALSE(headerStateOf(editor).updateAvailable);
    instance.updateClient = std::make_unique<NewerReleaseFound>();
    instance.faultLatch.store(true);
    editor.hoverTopBar = 2;
    const HeaderState s = headerStateOf(editor);
    EXPECT_TRUE(s.updateAvailable);
    EXPECT_TRUE(s.shielded);
    EXPECT_EQ(s.hoverTopBar, 2);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST(TopBar, HitTestsCoverEachRectangleWithItsEdges) {
    struct Case {
        float x, y;
        bool vault;
        int32_t button;
    };
    const Case cases[] = {
        {320, 12, false, 0}, {346, 38, false, 0},  {347, 25, false, -1},    {350, 25, false, 1},
        {608, 25, false, 1}, {638, 25, false, 2},  {700, 11.9f, false, -1}, {700, 38.1f, false, -1},
        {656, 25, false, 3}, {772, 25, false, 4},  {800, 25, false, -1},    {800, 25, true, 5},
        {958, 25, true, 6},  {1046, 25, true, 7},  {1100, 25, true, -1},    {1160, 25, true, 8},
        {1224, 25, true, 8}, {1225, 25, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTopBarButton(c.x, c.y, c.vault), c.button) << c.x << "," << c.y;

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
    EXPECT_FLOAT_EQ(clampKnobValue(std::nanf("")), 0.0f);
}

TEST(KnobGeometry, SizesByRadius) {
    EXPECT_FLOAT_EQ(knobRingOffset(24), 10.5f);
    EXPECT_FLOAT_EQ(knobRingOffset(28), 13.5f);
    EXPECT_FLOAT_EQ(knobPlateWidth(24), 62);
    EXPECT_FLOAT_EQ(knobPlateWidth(36), 68);
    EXPECT_EQ(knobFaceKey(27.6f), 28);
    EXPECT_EQ(knobFaceKey(3), 10);
    EXPECT_EQ(knobFaceKey(200), 72);
}

TEST(LiveSnapshot, LiveValuesWhileSignalFlowsElseTheParameters) {
    auto engine = std::make_unique<SignalEngine>();
    engine->liveSides.store(7.25f);
    engine->liveStarTeeth.store(0.6f);
    engine->liveAngle.store(1.5f);
    engine->liveEnvelope.store(0.4f);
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

    active.store(false);
    const LiveSnapshot idle = takeLiveSnapshot(*engine, active, params);
    EXPECT_FLOAT_EQ(idle.sides, 4.0f);
    EXPECT_FLOAT_EQ(idle.star, 0.1f);
    EXPECT_NEAR(idle.angle, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(idle.envelope, 0.0f);
    for (float v : idle.scope)
        EXPECT_FLOAT_EQ(v, 0.0f);
}
