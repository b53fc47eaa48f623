// The Linux editor through the .so, as a host drives it on X11: a frame window of the
// test's own, effEditOpen on it, effEditIdle from the test's loop, and real input sent
// through the X server (XTest). A few checks look at the instance itself (the test is built
// from the same tree as the module) where no host could see the effect.
#include "editor/BrowserLayout.h"
#include "editor/EditorSession.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobTable.h"
#include "plugin/PathBytes.h"
#include "plugin/PluginInstance.h"
#include "plugin/UserPresets.h"
#include "tests/common/ShieldLogText.h"
#include "tools/native/EditorHostX11.h"
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: it brings the X headers, whose macros (None, Bool) would clash with names above.
#include "editor/EditorWindowX11.h"

namespace {

class EditorWindowX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.load(ORVANE_PLUGIN_SO, error)) << error;
        ASSERT_TRUE(host.effect()->flags & effFlagsHasEditor);
        ASSERT_TRUE(host.openEditor());
        EditorHostX11::calls().clear();
    }
    PluginInstance& instance() const {
        return *static_cast<PluginInstance*>(host.effect()->object);
    }
    EditorState& editor() const { return editorStateOf(*instance().editor); }
    float value(int32_t index) const { return host.effect()->getParameter(host.effect(), index); }
    std::string display(int32_t index) const {
        char text[64] = {};
        host.call(effGetParamDisplay, index, 0, text);
        return text;
    }
    // The centre of a layout rectangle, in device pixels at zoom 100 %.
    void click(const LayoutRect& r) const {
        host.click(int32_t(rectCentreX(r)), int32_t(rectCentreY(r)));
    }
    // The opcodes of the calls about one parameter, in order (automation as 'A').
    std::string gestureTrail(int32_t index) const {
        std::string trail;
        for (const HostCall& c : EditorHostX11::calls()) {
            if (c.index != index) continue;
            if (c.opcode == audioMasterBeginEdit) trail += 'B';
            if (c.opcode == audioMasterEndEdit) trail += 'E';
            if (c.opcode == audioMasterAutomate && (trail.empty() || trail.back() != 'A'))
                trail += 'A';
        }
        return trail;
    }
    EditorHostX11 host;
};

TEST_F(EditorWindowX11, KnobDragWheelTypedValueAndUndoReachTheHost) {
    int32_t width = 0, height = 0;
    host.editorSize(width, height);
    EXPECT_EQ(width, 1240);
    EXPECT_EQ(height, 760);

    // A drag up by 40 px raises DRIVE inside one gesture, the pointer held by the editor.
    const KnobLayout& drive = kKnobs[knobForParameter(kDrive)];
    const int32_t x = int32_t(drive.x), y = int32_t(drive.y);
    const float before = value(kDrive);
    host.moveTo(x, y);
    host.press();
    for (int32_t step = 1; step <= 4; ++step)
        host.moveTo(x, y - 10 * step);
    EXPECT_EQ(editor().dragKnob, knobForParameter(kDrive));
    host.release();
    const float dragged = value(kDrive);
    EXPECT_GT(dragged, before + 0.05f);
    EXPECT_EQ(gestureTrail(kDrive), "BAE");
    EXPECT_EQ(editor().dragKnob, -1);

    // Two wheel notches towards the user lower it, one burst and one gesture each notch.
    EditorHostX11::calls().clear();
    host.wheel(x, y, -2);
    const float wheeled = value(kDrive);
    EXPECT_LT(wheeled, dragged);
    EXPECT_GE(EditorHostX11::countOf(audioMasterAutomate, kDrive), 2);
    EXPECT_EQ(EditorHostX11::countOf(audioMasterBeginEdit, kDrive),
              EditorHostX11::countOf(audioMasterEndEdit, kDrive));

    // A click on MIX takes the keyboard focus: "62" and Return set it, in one gesture.
    const KnobLayout& mix = kKnobs[knobForParameter(kMix)];
    host.click(int32_t(mix.x), int32_t(mix.y));
    EditorHostX11::calls().clear();
    host.type("62");
    host.key(XK_Return);
    EXPECT_EQ(display(kMix).substr(0, 2), "62") << display(kMix);
    EXPECT_EQ(gestureTrail(kMix), "BAE");

    // Ctrl+Z takes back the typed value, then the wheel's notches, in the host's view too.
    EditorHostX11::calls().clear();
    host.key(XK_z, true);
    EXPECT_NE(display(kMix).substr(0, 2), "62");
    EXPECT_GE(EditorHostX11::countOf(audioMasterAutomate, kMix), 1);
    host.key(XK_z, true);
    EXPECT_FLOAT_EQ(value(kDrive), dragged);

    // A double-click (two presses inside 500 ms) puts DRIVE back to its reset value.
    EditorHostX11::calls().clear();
    host.moveTo(x, y);
    host.press();
    host.release();
    host.press();
    host.release();
    EXPECT_FLOAT_EQ(value(kDrive), knobResetValue(knobForParameter(kDrive)));
    EXPECT_NE(value(kDrive), dragged);
    EXPECT_EQ(gestureTrail(kDrive).substr(gestureTrail(kDrive).size() - 3), "BAE");
}

TEST_F(EditorWindowX11, BrowserSavesAUserPresetAndLoadsItBack) {
    // The presets earlier runs saved go first: the one saved here is then the list's only.
    const std::string folder = narrowBytes(userPresetFolder());
    for (const UserPresetEntry& old : listUserPresets(userPresetFolder()).entries)
        std::remove((folder + "/" + old.name + ".ovtx").c_str());
    click(topBarButtonRect(kTopBarProgram)); // the program label opens the browser
    ASSERT_TRUE(editor().browserOpen);
    const std::string name = "Linux Glass";
    click(kBrowserSave);
    ASSERT_TRUE(editor().nameField.open());
    host.type(name.c_str());
    host.key(XK_Return);
    EXPECT_FALSE(editor().nameField.open());
    EXPECT_EQ(editor().port.userPresetName(), name);
    const std::string saved = instance().saveState();

    // Escape closes the browser; the top bar's ">" steps to the next program, and the
    // host hears of it.
    host.key(XK_Escape);
    EXPECT_FALSE(editor().browserOpen);
    EditorHostX11::calls().clear();
    click(topBarButtonRect(kTopBarNext));
    EXPECT_NE(instance().saveState(), saved);
    EXPECT_GE(EditorHostX11::countOf(audioMasterUpdateDisplay), 1);

    // The user category lists the preset; a click on its row loads it.
    click(topBarButtonRect(kTopBarProgram));
    click(browserCategoryRect(kBrowserUserCategory + 1));
    ASSERT_EQ(editor().browserCategory, kBrowserUserCategory);
    const auto& rows = editor().userPresets.entries;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const UserPresetEntry& p) { return p.name == name; });
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_NE(found, rows.end());
    click(browserListRect(int32_t(found - rows.begin()) - editor().browserScroll));
    EXPECT_EQ(instance().saveState(), saved);
    EXPECT_EQ(editor().port.userPresetName(), name);
}

TEST_F(EditorWindowX11, CopyReportPutsTheReportOnTheClipboardForOtherPrograms) {
    click(topBarButtonRect(kTopBarFeedback));
    ASSERT_TRUE(editor().feedbackOpen);
    click(kFeedbackForm.categories[1]); // DSP GLITCH
    host.type("Crackle at 96 kHz");
    EXPECT_EQ(host.pasteClipboard(), "") << "nothing is offered before COPY REPORT";
    click(kFeedbackForm.copyReport);
    const std::string pasted = host.pasteClipboard();
    EXPECT_NE(pasted.find("OrvaneVertexa"), std::string::npos) << pasted;
    EXPECT_NE(pasted.find("\nDSP GLITCH\nCrackle at 96 kHz"), std::string::npos) << pasted;
}

TEST_F(EditorWindowX11, RedDotZoomAndCloseAndReopen) {
    // The red dot hides the editor behind one line; a click shows it again.
    click(windowDotRect(kDotHide));
    EXPECT_TRUE(editor().hidden);
    host.click(620, 380);
    EXPECT_FALSE(editor().hidden);

    // The amber dot zooms to 80 %: the window and the host's frame follow.
    click(windowDotRect(kDotZoom));
    int32_t width = 0, height = 0;
    host.editorSize(width, height);
    EXPECT_EQ(width, 992);
    EXPECT_EQ(height, 608);
    ASSERT_EQ(EditorHostX11::countOf(audioMasterSizeWindow), 1);
    EXPECT_EQ(EditorHostX11::calls().back().index, 992);
    EXPECT_EQ(EditorHostX11::calls().back().value, 608);

    // Closed, the window goes; reopened, it comes back at the zoom it had.
    host.closeEditor();
    EXPECT_EQ(host.editorWindow(), 0u);
    EXPECT_EQ(editor().editorWindow, nullptr);
    ASSERT_TRUE(host.openEditor());
    host.editorSize(width, height);
    EXPECT_EQ(width, 992);
    EXPECT_EQ(height, 608);
    // Back to 100 % from the zoomed window.
    host.click(int32_t(rectCentreX(windowDotRect(kDotZoom)) * 0.8f),
               int32_t(rectCentreY(windowDotRect(kDotZoom)) * 0.8f));
    host.editorSize(width, height);
    EXPECT_EQ(width, 1240);

    // A host that destroys its window before it closes the editor: the editor's requests
    // to its gone window fail quietly, and the close and a new open work as usual.
    host.destroyFrame();
    host.pump(100);
    host.closeEditor();
    EXPECT_EQ(editor().editorWindow, nullptr);
    ASSERT_TRUE(host.openEditor());

    // A close from another thread: the window's thread tears the editor down at its next
    // idle call while the closing thread waits.
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        host.call(effEditClose);
        closed = true;
    });
    for (int32_t i = 0; i < 200 && !closed; ++i)
        host.pump(10);
    closer.join();
    EXPECT_EQ(editor().editorWindow, nullptr);
    XSync(host.display(), False);
    EXPECT_EQ(host.editorWindow(), 0u);
}

TEST_F(EditorWindowX11, TheWindowFollowsTheDesktopsScaleAndTellsTheHost) {
    // Xft.dpi 144 is 150 %: the editor reopened on that desktop takes 1860 x 1140 and says so.
    host.closeEditor();
    host.setDesktopDpi(144);
    EditorHostX11::calls().clear();
    ASSERT_TRUE(host.openEditor());
    host.setDesktopDpi(96); // the next tests' desktop
    int32_t width = 0, height = 0;
    host.editorSize(width, height);
    EXPECT_EQ(width, 1860);
    EXPECT_EQ(height, 1140);
    ASSERT_EQ(EditorHostX11::countOf(audioMasterSizeWindow), 1);
    // The hit tests follow: a press on DRIVE's centre scaled by 1.5 starts its drag.
    const KnobLayout& drive = kKnobs[knobForParameter(kDrive)];
    host.moveTo(int32_t(drive.x * 1.5f), int32_t(drive.y * 1.5f));
    host.press();
    EXPECT_EQ(editor().dragKnob, knobForParameter(kDrive));
    host.release();
}

TEST_F(EditorWindowX11, AFaultInAPaintIsRecordedOnceLatchesAndLeavesOnePlainLine) {
    auto passesThrough = [&] {
        std::vector<float> l(256, 0.5f), r(256, -0.25f), ol(256), orr(256);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        host.effect()->processReplacing(host.effect(), in, out, 256);
        return ol == l && orr == r;
    };
    ASSERT_FALSE(passesThrough());
    const std::string before = shieldLog();

    // Damaged memory makes the next paint fault: a back buffer that is no surface.
    x11WindowOf(editor())->backBuffer = reinterpret_cast<cairo_surface_t*>(uintptr_t(16));
    editor().redrawPending = true;
    host.pump(60);
    const std::string record = shieldLog().substr(before.size());
    EXPECT_EQ(countOf(record, "[ORVANE HOST SHIELD ACTIVE]"), 1u) << record;
    EXPECT_EQ(countOf(record, "  Component: WndProc\n"), 1u) << record;
    EXPECT_TRUE(instance().faultLatch.load());
    EXPECT_TRUE(editor().windowStopped);
    EXPECT_TRUE(passesThrough()) << "latched: audio passes through";

    // The stopped editor takes input and exposes without another record and shows one
    // line of light text on the dark face: nothing but those two colours' blends.
    host.click(560, 644);
    host.wheel(560, 644, 1);
    host.key(XK_z, true);
    const std::string path = ::testing::TempDir() + "stopped-editor.png";
    int32_t width = 0, height = 0;
    ASSERT_TRUE(host.capture(path, width, height));
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture));
    const int32_t stride = cairo_image_surface_get_stride(picture) / 4;
    int32_t face = 0, text = 0, other = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * stride + x] & 0xFFFFFFu;
            if (p == 0x131416u)
                ++face;
            else if (p == 0xD4D8DEu)
                ++text;
            else
                ++other;
        }
    cairo_surface_destroy(picture);
    EXPECT_GT(face, width * height * 99 / 100);
    EXPECT_GT(text, 50);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(countOf(shieldLog().substr(before.size()), "[ORVANE HOST SHIELD ACTIVE]"), 1u);

    // The host closes it as usual.
    host.closeEditor();
    EXPECT_EQ(host.editorWindow(), 0u);
}

} // namespace
