// The editor's mouse handling driven with synthetic presses, moves, wheels and double-clicks
// at the controls' own table positions, checked through the parameters and the host calls.
#include "editor/BrowserLayout.h"
#include "editor/ChassisLayout.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobTable.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"
#include "editor/WellGeometry.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "tests/common/RecordingHost.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct DevicePoint {
    int32_t x, y;
};

class Editor {
  public:
    Editor() : effect(createPluginInstance(recordingHost)) { clearHostCalls(); }
    ~Editor() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
    PluginInstance& p() const { return *static_cast<PluginInstance*>(effect->object); }

    // A logical point as the window reports it at the current zoom.
    DevicePoint at(float x, float y) const {
        const float z = p().editor.zoom;
        return {int32_t(std::lround(x * z)), int32_t(std::lround(y * z))};
    }
    DevicePoint knob(int32_t k) const { return at(kKnobs[k].x, kKnobs[k].y); }
    DevicePoint centre(const LayoutRect& r) const { return at(r.x + r.w / 2, r.y + r.h / 2); }
    DevicePoint topBarButton(int32_t i) const {
        return at(kTopBarButtons[i].x + kTopBarButtons[i].width / 2,
                  kTopBarButtonY + kTopBarButtonHeight / 2);
    }
    DevicePoint windowDot(int32_t i) const {
        return at(kWindowDots[i].x + kWindowDotSize / 2, kWindowDots[i].y + kWindowDotSize / 2);
    }

    uint32_t press(DevicePoint d) { return editorPress(p(), d.x, d.y, editorTickNow()); }
    uint32_t doubleClick(DevicePoint d) {
        return editorDoubleClick(p(), d.x, d.y, editorTickNow());
    }
    uint32_t move(DevicePoint d, bool shift = false, bool held = true) {
        return editorPointerMove(p(), d.x, d.y, shift, held);
    }
    uint32_t release() { return editorRelease(p()); }
    uint32_t wheel(DevicePoint d, int32_t delta, bool shift = false) {
        return editorWheel(p(), d.x, d.y, delta, shift);
    }
    // A whole click: press, then release, as Windows delivers it.
    void click(DevicePoint d) {
        press(d);
        release();
    }

    AEffect* effect;
};

constexpr int32_t kDriveKnob = 4;

} // namespace

TEST(EditorPointer, AKnobDragIsOneGestureMeasuredInDevicePixelsOverTheZoom) {
    Editor ed;
    PluginInstance& p = ed.p();
    p.editor.zoom = 0.8f;
    const float before = p.normalizedValue(kDrive);
    const DevicePoint start = ed.knob(kDriveKnob);
    EXPECT_EQ(ed.press(start), kPointerCapture);
    EXPECT_EQ(p.editor.dragKnob, kDriveKnob);
    EXPECT_EQ(p.editor.valueEntry.paramIndex, kDrive) << "the knob is the typed values' target";
    EXPECT_EQ(ed.move({start.x + 40, start.y - 50}), kPointerNothing);
    EXPECT_EQ(ed.move({start.x, start.y - 100}), kPointerNothing);
    EXPECT_NEAR(p.normalizedValue(kDrive), std::min(before + 0.6f, 1.0f), 1e-5f);
    EXPECT_EQ(ed.release(), kPointerReleaseCapture);
    EXPECT_EQ(ed.release(), kPointerNothing) << "a second release has no drag to end";

    ASSERT_GE(hostCalls().size(), 4u);
    EXPECT_EQ(hostCalls().front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(hostCalls().front().index, kDrive);
    EXPECT_EQ(hostCalls().back().opcode, audioMasterEndEdit);
    EXPECT_EQ(countOf(audioMasterAutomate), 2);
    EXPECT_EQ(countOf(audioMasterBeginEdit), 1);

    p.undo();
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), before) << "undo returns to before the press";
}

TEST(EditorPointer, AMoveWithoutTheButtonHeldEndsTheDrag) {
    Editor ed;
    PluginInstance& p = ed.p();
    const DevicePoint start = ed.knob(kDriveKnob);
    ed.press(start);
    const float during = p.normalizedValue(kDrive);
    EXPECT_EQ(ed.move({start.x, start.y - 80}, false, false), kPointerReleaseCapture);
    EXPECT_EQ(p.editor.dragKnob, -1);
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), during) << "no phantom drag after Alt-Tab";
    EXPECT_EQ(countOf(audioMasterEndEdit), 1);
}

TEST(EditorPointer, APolygonDragMorphsSidesAndStarAsOneGestureOfTwoParameters) {
    Editor ed;
    PluginInstance& p = ed.p();
    p.editor.zoom = 0.8f;
    const float sides = p.currentParameters().Sides;
    const DevicePoint start = ed.at(kWellCentreX, kWellCentreY);
    EXPECT_EQ(ed.press(start), kPointerCapture);
    EXPECT_TRUE(p.editor.polygonDrag);
    ed.move({start.x + 25, start.y});
    EXPECT_NEAR(p.currentParameters().Sides, sides + 1.0f, 1e-4f);
    ed.release();
    EXPECT_EQ(countOf(audioMasterBeginEdit), 2);
    EXPECT_EQ(countOf(audioMasterEndEdit), 2);
    EXPECT_EQ(countOf(audioMasterAutomate), 2) << "each move sends both values";
    EXPECT_EQ(p.control.undoStack.size(), 1u);
}

TEST(EditorPointer, DoubleClickResetsAKnobAndElsewhereActsAsAPress) {
    Editor ed;
    PluginInstance& p = ed.p();
    p.editParameter(kDrive, 0.9f);
    const DevicePoint knob = ed.knob(kDriveKnob);
    ed.click(knob);
    ed.doubleClick(knob);
    ed.release();
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), knobResetValue(kDriveKnob));
    EXPECT_EQ(p.control.undoStack.size(), 2u) << "one entry for the press, one for the reset";

    // Every click of a quick pair on ">" steps.
    const int32_t program = p.control.currentProgram;
    ed.click(ed.topBarButton(2));
    ed.doubleClick(ed.topBarButton(2));
    EXPECT_EQ(p.control.currentProgram, program + 2);

    // With the browser open a double-click below the bar is a press there, not a reset.
    p.editor.browserOpen = true;
    p.editParameter(kMix, 0.3f);
    ed.doubleClick(ed.knob(9));
    EXPECT_FALSE(p.editor.browserOpen) << "the press outside the panel closed the browser";
    EXPECT_FLOAT_EQ(p.normalizedValue(kMix), 0.3f);
}

TEST(EditorPointer, TopBarButtonsStepProgramsSwapSlotsAndToggleBypass) {
    Editor ed;
    PluginInstance& p = ed.p();
    ed.click(ed.topBarButton(0));
    EXPECT_EQ(p.control.currentProgram, 95) << "< from program 1 goes to 96";
    ed.click(ed.topBarButton(2));
    EXPECT_EQ(p.control.currentProgram, 0);
    EXPECT_EQ(countOf(audioMasterUpdateDisplay), 2);
    EXPECT_TRUE(p.control.undoStack.empty());

    p.editParameter(kDrive, 0.9f);
    ed.click(ed.topBarButton(4)); // A -> B
    p.editParameter(kDrive, 0.1f);
    clearHostCalls();
    ed.click(ed.topBarButton(3)); // to slot B, which holds the copy
    EXPECT_TRUE(p.control.slotBActive);
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), 0.9f);
    EXPECT_EQ(countOf(audioMasterAutomate), 1) << "the host hears the one changed value";

    ed.click(ed.topBarButton(8));
    EXPECT_TRUE(p.currentParameters().Bypass);
    ed.click(ed.topBarButton(8));
    EXPECT_FALSE(p.currentParameters().Bypass);

    p.control.vaultAvailable = false;
    const size_t undo = p.control.undoStack.size();
    ed.click(ed.topBarButton(kRecoverButton));
    EXPECT_EQ(p.control.undoStack.size(), undo) << "no RECOVER without a vault";
}

TEST(EditorPointer, WindowDotsHideZoomAndOpenTheBrowser) {
    Editor ed;
    PluginInstance& p = ed.p();
    EXPECT_EQ(ed.press(ed.windowDot(kDotHide)), kPointerHideWindow);
    EXPECT_EQ(ed.press(ed.windowDot(kDotZoom)), kPointerResizeWindow);
    EXPECT_FLOAT_EQ(p.editor.zoom, 0.8f);
    editorWindowResized(p);
    ASSERT_EQ(hostCalls().size(), 1u);
    EXPECT_EQ(hostCalls()[0].opcode, audioMasterSizeWindow);
    EXPECT_EQ(hostCalls()[0].index, 992);
    EXPECT_EQ(hostCalls()[0].value, 608);
    EXPECT_EQ(ed.press(ed.windowDot(kDotZoom)), kPointerResizeWindow) << "found at 0.8 too";
    EXPECT_FLOAT_EQ(p.editor.zoom, 1.0f);
    EXPECT_EQ(editorDeviceWidth(p.editor.zoom), 1240);
    EXPECT_EQ(editorDeviceHeight(p.editor.zoom), 760);
    ed.press(ed.windowDot(kDotBrowser));
    EXPECT_TRUE(p.editor.browserOpen);
}

TEST(EditorPointer, ChassisButtonsSetPitchModeAndSwitches) {
    struct Case {
        float tune;
        const ChassisButton* button;
        float expectedTune;
    } cases[] = {
        {80.0f, &kNoteButtons[11], 83.0f}, // B in the octave of 80
        {24.0f, &kNoteButtons[0], 24.0f},
        {83.4f, &kOctaveButtons[0], 35.0f}, // B5 to OCT 1 is B1
        {71.0f, &kOctaveButtons[4], 83.0f},
    };
    for (const Case& c : cases) {
        Editor ed;
        PluginInstance& p = ed.p();
        p.setParameterNormalized(kTuneMidi, (c.tune - 24.0f) / 60.0f);
        ed.click(ed.centre(c.button->rect));
        EXPECT_NEAR(p.currentParameters().TuneMidi, c.expectedTune, 1e-3f) << c.tune;
        EXPECT_EQ(p.control.undoStack.size(), 1u);
    }
    Editor ed;
    PluginInstance& p = ed.p();
    ed.click(ed.centre(kShapeModeButtons[3].rect));
    EXPECT_EQ(p.currentParameters().ShapeMode, 3);
    clearHostCalls();
    ed.click(ed.centre(kOutputToggles[0].rect));
    ASSERT_EQ(countOf(audioMasterAutomate), 1);
    EXPECT_EQ(hostCalls()[0].opt, p.currentParameters().SubLock ? 1.0f : 0.0f);
    EXPECT_EQ(hostCalls()[0].opt, 0.0f) << "the preset's sub lock was on";
}

TEST(EditorPointer, APressOnAnEmptyAreaDropsTheTypedTextButKeepsTheTarget) {
    Editor ed;
    PluginInstance& p = ed.p();
    ed.click(ed.knob(kDriveKnob));
    p.entryPushChar('4');
    ed.click(ed.at(700, 80)); // above the knob row, right of the well, outside the chassis
    EXPECT_TRUE(p.editor.valueEntry.text.empty());
    EXPECT_EQ(p.editor.valueEntry.paramIndex, kDrive);
}

TEST(EditorPointer, TheWheelStepsKnobsTheWellAndTheBrowser) {
    Editor ed;
    PluginInstance& p = ed.p();
    const DevicePoint knob = ed.knob(kDriveKnob);
    const float drive = p.normalizedValue(kDrive);
    ed.wheel(knob, 0);
    EXPECT_EQ(p.normalizedValue(kDrive), drive) << "a delta of 0 is no step";
    ed.wheel(knob, 40);
    ed.wheel(knob, 40);
    EXPECT_EQ(p.normalizedValue(kDrive), drive);
    ed.wheel(knob, 40);
    EXPECT_NEAR(p.normalizedValue(kDrive), drive + 0.025f, 1e-6f) << "three small deltas";
    ed.wheel(knob, -120, true);
    EXPECT_NEAR(p.normalizedValue(kDrive), drive + 0.02f, 1e-6f) << "Shift steps finely";
    EXPECT_TRUE(p.control.undoStack.empty());

    const float rotation = p.currentParameters().Rotation;
    ed.wheel(ed.at(kWellCentreX, kWellCentreY), 240);
    EXPECT_NEAR(p.currentParameters().Rotation, std::fmod(rotation + 24.0f, 360.0f), 1e-3f);

    p.editor.browserOpen = true;
    const float before = p.normalizedValue(kDrive);
    ed.wheel(knob, -120);
    EXPECT_EQ(p.editor.browserScroll, 2) << "the browser scrolls instead of the knob";
    EXPECT_EQ(p.normalizedValue(kDrive), before);
}

TEST(EditorPointer, HoverRepaintsOnlyWhenWhatIsUnderTheMouseChanges) {
    Editor ed;
    PluginInstance& p = ed.p();
    p.editor.redrawPending = false;
    ed.move(ed.knob(kDriveKnob));
    EXPECT_EQ(p.editor.hoverKnob, kDriveKnob);
    EXPECT_TRUE(p.editor.redrawPending.exchange(false));
    ed.move({ed.knob(kDriveKnob).x + 3, ed.knob(kDriveKnob).y});
    EXPECT_FALSE(p.editor.redrawPending) << "still the same knob";
    ed.move(ed.topBarButton(6));
    EXPECT_EQ(p.editor.hoverTopBar, 6);
    EXPECT_EQ(p.editor.hoverKnob, -1);

    p.editor.browserOpen = true;
    ed.move(ed.centre(kBrowserClose));
    EXPECT_TRUE(p.editor.hoverBrowserClose);
    ed.move(ed.centre(browserListRect(3)));
    EXPECT_EQ(p.editor.hoverBrowserRow, 3);
    EXPECT_FALSE(p.editor.hoverBrowserClose);
}

TEST(EditorPointer, TheFeedbackFormTakesPressesUntilItCloses) {
    Editor ed;
    PluginInstance& p = ed.p();
    ed.click(ed.topBarButton(6));
    ASSERT_TRUE(p.editor.feedbackOpen);
    const int32_t program = p.control.currentProgram;
    ed.click(ed.topBarButton(2));
    EXPECT_EQ(p.control.currentProgram, program) << "the bar is under the form's rule";
    EXPECT_EQ(ed.press(ed.centre(kFeedbackForm.copyReport)), kPointerCopyReport);
    ed.click(ed.centre(kFeedbackForm.close));
    EXPECT_FALSE(p.editor.feedbackOpen);
    ed.click(ed.topBarButton(2));
    EXPECT_EQ(p.control.currentProgram, program + 1) << "the editor answers presses again";
}

TEST(EditorPointer, BrowserPressesCloseFilterAndLoad) {
    Editor ed;
    PluginInstance& p = ed.p();
    ed.click(ed.topBarButton(1));
    ASSERT_TRUE(p.editor.browserOpen);
    ed.click(ed.centre(browserCategoryRect(3)));
    EXPECT_EQ(p.editor.browserCategory, 2);
    ed.click(ed.centre(browserListRect(1)));
    EXPECT_EQ(kFactoryPresets[p.control.currentProgram].category, 2);
    EXPECT_EQ(p.control.undoStack.size(), 1u);
    EXPECT_TRUE(p.editor.browserOpen);
    ed.click(ed.at(300, 55)); // between the bar and the panel
    EXPECT_FALSE(p.editor.browserOpen);
}
