// The editor's mouse handling driven with synthetic presses, moves, wheels and double-clicks
// at the controls' own table positions, checked through the parameters and the host calls.
#include "editor/BrowserLayout.h"
#include "editor/ChassisLayout.h"
#include "editor/EditorSession.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobTable.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"
#include "editor/WellGeometry.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "tests/common/RecordingHost.h"
#include "vst2/Vst2Plugin.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// These tests build a plugin on a recording host, turn positions from the layout tables into
// device pixels, and pass them to the editor's pointer functions as a window would. Each test then
// checks some of what comes out: the returned pointer code, the editor state, the parameter
// values, the undo stack and the recorded host calls. The editor state belongs to the plugin
// instance and is reached through it, so a test can also set zoom or open the browser directly.
// Points are computed at the zoom in force, so zoom has to be set before a point is taken.
struct DevicePoint {
    int32_t x, y;
};

class Editor {
  public:
    // Clearing the record after creation makes the counts in a test start at zero, whatever the
    // host heard before.
    Editor() : effect(createVst2Plugin(recordingHost)) { clearHostCalls(); }
    // The effect is closed through its own dispatcher rather than deleted here. A copy of an
    // Editor would send effClose a second time for the same effect, so pass it by reference.
    ~Editor() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
    PluginInstance& p() const { return *static_cast<PluginInstance*>(effect->object); }
    // The editor's state, made as the first effEditOpen makes it (builds without a window
    // never open one, so the tests make it here).
    EditorState& editor() const {
        // The session is made on the first call and kept by the instance, so later calls return
        // the same state and a reference taken once stays good for the test. The method is const
        // only for the wrapper: it does change the instance.
        PluginInstance& instance = *static_cast<PluginInstance*>(effect->object);
        if (!instance.editor) instance.editor = makeEditorSession(instance.port);
        return editorStateOf(*instance.editor);
    }

    // A logical point as the window reports it at the current zoom.
    DevicePoint at(float x, float y) const {
        // Zoom is read on each call, and the product is rounded to the nearest pixel: logical
        // (700, 80) at zoom 0.8 becomes (560, 64). A point kept across a zoom change is stale.
        const float z = editor().zoom;
        return {int32_t(std::lround(x * z)), int32_t(std::lround(y * z))};
    }
    // Knob positions are used as they stand, while the rectangles, bar buttons and dots below are
    // given by a corner and need half their size added.
    DevicePoint knob(int32_t k) const { return at(kKnobs[k].x, kKnobs[k].y); }
    DevicePoint centre(const LayoutRect& r) const { return at(r.x + r.w / 2, r.y + r.h / 2); }
    DevicePoint topBarButton(int32_t i) const {
        return at(kTopBarButtons[i].x + kTopBarButtons[i].width / 2,
                  kTopBarButtonY + kTopBarButtonHeight / 2);
    }
    DevicePoint windowDot(int32_t i) const {
        return at(kWindowDots[i].x + kWindowDotSize / 2, kWindowDots[i].y + kWindowDotSize / 2);
    }

    // Presses and double-clicks carry the real tick, unlike the wheel, which runs on a clock the
    // test controls.
    uint32_t press(DevicePoint d) { return editorPress(editor(), d.x, d.y, editorTickNow()); }
    uint32_t doubleClick(DevicePoint d) {
        return editorDoubleClick(editor(), d.x, d.y, editorTickNow());
    }
    // With held left at true a move after a press continues the drag; passing false plays a button
    // that went up unseen by the window.
    uint32_t move(DevicePoint d, bool shift = false, bool held = true) {
        return editorPointerMove(editor(), d.x, d.y, shift, held);
    }
    uint32_t release() { return editorRelease(editor()); }
    // Notches 100 ms apart unless a test moves the clock on.
    uint32_t wheel(DevicePoint d, int32_t delta, bool shift = false) {
        // The clock advances before the call, so the first notch arrives at 1100 and the next at
        // 1200.
        return editorWheel(editor(), d.x, d.y, delta, shift, wheelClock += 100);
    }
    uint64_t wheelClock = 1000;
    // A whole click: press, then release, as Windows delivers it.
    void click(DevicePoint d) {
        press(d);
        release();
    }

    AEffect* effect;
};

// This is an index into the knob table, not a parameter number; the parameter that this knob edits
// is kDrive.
constexpr int32_t kDriveKnob = 4;

} // namespace

TEST(EditorPointer, AKnobDragIsOneGestureMeasuredInDevicePixelsOverTheZoom) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    // Set before the knob's point is taken, so that the press lands on the knob at this scale.
    es.zoom = 0.8f;
    const float before = p.normalizedValue(kDrive);
    const DevicePoint start = ed.knob(kDriveKnob);
    EXPECT_EQ(ed.press(start), kPointerCapture);
    EXPECT_EQ(es.dragKnob, kDriveKnob);
    EXPECT_EQ(es.valueEntry.paramIndex, kDrive) << "the knob is the typed values' target";
    EXPECT_EQ(ed.move({start.x + 40, start.y - 50}), kPointerNothing);
    EXPECT_EQ(ed.move({start.x, start.y - 100}), kPointerNothing);
    // The drag ends 100 device pixels above its start, which is 100 / 0.8 = 125 logical pixels and
    // worth 0.6 of the range, or 0.0048 a pixel. The cap covers a preset whose drive starts above
    // 0.4.
    EXPECT_NEAR(p.normalizedValue(kDrive), std::min(before + 0.6f, 1.0f), 1e-5f);
    EXPECT_EQ(ed.release(), kPointerReleaseCapture);
    EXPECT_EQ(ed.release(), kPointerNothing) << "a second release has no drag to end";

    // Four calls are one begin, one automate for each of the two moves, and one end. The assertion
    // stops the test before front() and back() could read an empty list.
    ASSERT_GE(hostCalls().size(), 4u);
    EXPECT_EQ(hostCalls().front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(hostCalls().front().index, kDrive);
    EXPECT_EQ(hostCalls().back().opcode, audioMasterEndEdit);
    EXPECT_EQ(countOf(audioMasterAutomate), 2);
    EXPECT_EQ(countOf(audioMasterBeginEdit), 1);

    p.history.undo();
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), before) << "undo returns to before the press";
}

TEST(EditorPointer, AMoveWithoutTheButtonHeldEndsTheDrag) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    const DevicePoint start = ed.knob(kDriveKnob);
    ed.press(start);
    // Read after the press and before the move, so the comparison below shows that the 80 pixels
    // travelled with the button up are not applied.
    const float during = p.normalizedValue(kDrive);
    EXPECT_EQ(ed.move({start.x, start.y - 80}, false, false), kPointerReleaseCapture);
    EXPECT_EQ(es.dragKnob, -1);
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), during) << "no phantom drag after Alt-Tab";
    EXPECT_EQ(countOf(audioMasterEndEdit), 1);
}

TEST(EditorPointer, APolygonDragMorphsSidesAndStarAsOneGestureOfTwoParameters) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    es.zoom = 0.8f;
    const float sides = p.currentParameters().Sides;
    const DevicePoint start = ed.at(kWellCentreX, kWellCentreY);
    EXPECT_EQ(ed.press(start), kPointerCapture);
    EXPECT_TRUE(es.polygonDrag);
    // 25 device pixels at zoom 0.8 are 31.25 logical pixels, which add one whole side.
    ed.move({start.x + 25, start.y});
    EXPECT_NEAR(p.currentParameters().Sides, sides + 1.0f, 1e-4f);
    ed.release();
    // Sides and star each get their own begin and end, but the undo stack takes the pair as a
    // single step, so one undo covers both.
    EXPECT_EQ(countOf(audioMasterBeginEdit), 2);
    EXPECT_EQ(countOf(audioMasterEndEdit), 2);
    EXPECT_EQ(countOf(audioMasterAutomate), 2) << "each move sends both values";
    EXPECT_EQ(p.history.undoStack.size(), 1u);
}

TEST(EditorPointer, DoubleClickResetsAKnobAndElsewhereActsAsAPress) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    // This moves drive away from its reset value. The direct edit adds no undo step of its own,
    // which the count of one below depends on.
    p.editParameter(kDrive, 0.9f);
    const DevicePoint knob = ed.knob(kDriveKnob);
    ed.click(knob);
    ed.doubleClick(knob);
    ed.release();
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), knobResetValue(kDriveKnob));
    EXPECT_EQ(p.history.undoStack.size(), 1u) << "the press changed nothing: one step, the reset's";
    p.history.undo();
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), 0.9f) << "one Ctrl+Z undoes the reset";

    // Every click of a quick pair on ">" steps.
    const int32_t program = p.programs.currentProgram;
    ed.click(ed.topBarButton(2));
    ed.doubleClick(ed.topBarButton(2));
    EXPECT_EQ(p.programs.currentProgram, program + 2);

    // With the browser open a double-click below the bar is a press there, not a reset.
    es.browserOpen = true;
    // Mix gets a known value first, so that a reset reaching the knob through the open browser
    // would show up as a change.
    p.editParameter(kMix, 0.3f);
    ed.doubleClick(ed.knob(9));
    EXPECT_FALSE(es.browserOpen) << "the press outside the panel closed the browser";
    EXPECT_FLOAT_EQ(p.normalizedValue(kMix), 0.3f);
}

TEST(EditorPointer, TopBarButtonsStepProgramsSwapSlotsAndToggleBypass) {
    Editor ed;
    PluginInstance& p = ed.p();
    // Programs count from 0, so stepping back from 0 wraps to 95, and the step forward that
    // follows wraps to 0 again.
    ed.click(ed.topBarButton(0));
    EXPECT_EQ(p.programs.currentProgram, 95) << "< from program 1 goes to 96";
    ed.click(ed.topBarButton(2));
    EXPECT_EQ(p.programs.currentProgram, 0);
    EXPECT_EQ(countOf(audioMasterUpdateDisplay), 2);
    EXPECT_EQ(p.history.undoStack.size(), 2u) << "each program step can be undone";
    p.history.undoStack.clear();

    p.editParameter(kDrive, 0.9f);
    ed.click(ed.topBarButton(4)); // A -> B
    // Slot B received 0.9 from the copy, and this edit changes slot A alone. The slots now differ
    // only in drive, so the swap has exactly one value to report.
    p.editParameter(kDrive, 0.1f);
    // Drops the calls made by the edits and the copy, leaving only those of the swap to be
    // counted.
    clearHostCalls();
    ed.click(ed.topBarButton(3)); // to slot B, which holds the copy
    EXPECT_TRUE(p.history.slotBActive);
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), 0.9f);
    EXPECT_EQ(countOf(audioMasterAutomate), 1) << "the host hears the one changed value";

    ed.click(ed.topBarButton(8));
    EXPECT_TRUE(p.currentParameters().Bypass);
    ed.click(ed.topBarButton(8));
    EXPECT_FALSE(p.currentParameters().Bypass);

    p.vault.vaultAvailable = false;
    const size_t undo = p.history.undoStack.size();
    ed.click(ed.topBarButton(kRecoverButton));
    EXPECT_EQ(p.history.undoStack.size(), undo) << "no RECOVER without a vault";
}

TEST(EditorPointer, WindowDotsHideZoomAndOpenTheBrowser) {
    Editor ed;
    EditorState& es = ed.editor();
    EXPECT_EQ(ed.press(ed.windowDot(kDotHide)), kPointerNothing);
    EXPECT_TRUE(ed.editor().hidden) << "the window shows its one line";
    ed.press(ed.knob(kDriveKnob));
    EXPECT_FALSE(ed.editor().hidden) << "a click anywhere shows the editor again";
    EXPECT_EQ(ed.editor().dragKnob, -1) << "the click only brings the editor back";
    // The dot toggles between zoom 1.0 and 0.8. Its point is computed before the press changes the
    // zoom, so each press has to ask for the point anew.
    EXPECT_EQ(ed.press(ed.windowDot(kDotZoom)), kPointerResizeWindow);
    EXPECT_FLOAT_EQ(es.zoom, 0.8f);
    editorWindowResized(es);
    // The press only asks for a resize; the host hears of it from editorWindowResized. Width
    // travels in index and height in value: 1240 x 0.8 = 992 and 760 x 0.8 = 608.
    ASSERT_EQ(hostCalls().size(), 1u);
    EXPECT_EQ(hostCalls()[0].opcode, audioMasterSizeWindow);
    EXPECT_EQ(hostCalls()[0].index, 992);
    EXPECT_EQ(hostCalls()[0].value, 608);
    EXPECT_EQ(ed.press(ed.windowDot(kDotZoom)), kPointerResizeWindow) << "found at 0.8 too";
    EXPECT_FLOAT_EQ(es.zoom, 1.0f);
    EXPECT_EQ(editorDeviceWidth(es.zoom), 1240);
    EXPECT_EQ(editorDeviceHeight(es.zoom), 760);
    ed.press(ed.windowDot(kDotBrowser));
    EXPECT_TRUE(es.browserOpen);
}

TEST(EditorPointer, ChassisButtonsSetPitchModeAndSwitches) {
    // Notes count in semitones with octave 1 starting at 24. A note button keeps the octave: 80
    // lies in the one starting at 72, and 72 + 11 = 83. An octave button keeps the note and drops
    // the fraction: 83.4 is taken as 83, a B, and 24 + 11 = 35.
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
        // Tune spans 24 to 84, so the case's note is scaled to 0..1 here; 80 becomes 56 / 60,
        // about 0.933.
        p.setParameterNormalized(kTuneMidi, (c.tune - 24.0f) / 60.0f);
        ed.click(ed.centre(c.button->rect));
        EXPECT_NEAR(p.currentParameters().TuneMidi, c.expectedTune, 1e-3f) << c.tune;
        // A fresh Editor for each case keeps this count at one. It holds for the 24 case too,
        // where the button pressed leaves the note as it was.
        EXPECT_EQ(p.history.undoStack.size(), 1u);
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
    EditorState& es = ed.editor();
    // The click makes drive the target of typed values, so there is a target to keep when the
    // later press drops the text.
    ed.click(ed.knob(kDriveKnob));
    entryPushCharAt(es.valueEntry, '4', editorTickNow());
    ed.click(ed.at(700, 80)); // above the knob row, right of the well, outside the chassis
    EXPECT_TRUE(es.valueEntry.text.empty());
    EXPECT_EQ(es.valueEntry.paramIndex, kDrive);
}

TEST(EditorPointer, TheWheelStepsKnobsTheWellAndTheBrowser) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    const DevicePoint knob = ed.knob(kDriveKnob);
    const float drive = p.normalizedValue(kDrive);
    ed.wheel(knob, 0);
    EXPECT_EQ(p.normalizedValue(kDrive), drive) << "a delta of 0 is no step";
    // Deltas add up until they reach 120, one full notch: after 40 + 40 nothing moves, and the
    // third 40 completes a step of 0.025.
    ed.wheel(knob, 40);
    ed.wheel(knob, 40);
    EXPECT_EQ(p.normalizedValue(kDrive), drive);
    ed.wheel(knob, 40);
    EXPECT_NEAR(p.normalizedValue(kDrive), drive + 0.025f, 1e-6f) << "three small deltas";
    // One Shift notch is worth 0.005, a fifth of a plain one, so 0.025 - 0.005 leaves drive 0.02
    // above its start.
    ed.wheel(knob, -120, true);
    EXPECT_NEAR(p.normalizedValue(kDrive), drive + 0.02f, 1e-6f) << "Shift steps finely";
    ASSERT_EQ(p.history.undoStack.size(), 1u) << "one burst on one knob is one step";
    p.history.undo();
    EXPECT_EQ(p.normalizedValue(kDrive), drive) << "Ctrl+Z takes the whole burst back";

    const float rotation = p.currentParameters().Rotation;
    // 240 is two notches of 12 degrees each. Rotation wraps at 360, so a start of 350 would end at
    // 14.
    ed.wheel(ed.at(kWellCentreX, kWellCentreY), 240);
    EXPECT_NEAR(p.currentParameters().Rotation, std::fmod(rotation + 24.0f, 360.0f), 1e-3f);

    es.browserOpen = true;
    const float before = p.normalizedValue(kDrive);
    ed.wheel(knob, -120);
    EXPECT_EQ(es.browserScroll, 2) << "the browser scrolls instead of the knob";
    EXPECT_EQ(p.normalizedValue(kDrive), before);
}

TEST(EditorPointer, HoverRepaintsOnlyWhenWhatIsUnderTheMouseChanges) {
    Editor ed;
    EditorState& es = ed.editor();
    // Cleared by hand so that the flag seen after the move can only come from the move.
    es.redrawPending = false;
    ed.move(ed.knob(kDriveKnob));
    EXPECT_EQ(es.hover.knob, kDriveKnob);
    // The exchange reads the flag and clears it in one go, which the next check needs: it expects
    // a move within the same knob to leave it false.
    EXPECT_TRUE(std::exchange(es.redrawPending, false));
    ed.move({ed.knob(kDriveKnob).x + 3, ed.knob(kDriveKnob).y});
    EXPECT_FALSE(es.redrawPending) << "still the same knob";
    ed.move(ed.topBarButton(6));
    EXPECT_EQ(es.hover.topBar, 6);
    EXPECT_EQ(es.hover.knob, -1);

    es.browserOpen = true;
    ed.move(ed.centre(kBrowserClose));
    EXPECT_TRUE(es.hover.browserClose);
    ed.move(ed.centre(browserListRect(3)));
    EXPECT_EQ(es.hover.browserRow, 3);
    EXPECT_FALSE(es.hover.browserClose);
}

TEST(EditorPointer, TheFeedbackFormTakesPressesUntilItCloses) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    ed.click(ed.topBarButton(6));
    ASSERT_TRUE(es.feedbackOpen);
    const int32_t program = p.programs.currentProgram;
    // The same button steps the program once the form is closed, as the end of the test shows, so
    // here it is the open form that holds the press back.
    ed.click(ed.topBarButton(2));
    EXPECT_EQ(p.programs.currentProgram, program) << "the bar is under the form's rule";
    EXPECT_EQ(ed.press(ed.centre(kFeedbackForm.copyReport)), kPointerCopyReport);
    ed.click(ed.centre(kFeedbackForm.close));
    EXPECT_FALSE(es.feedbackOpen);
    ed.click(ed.topBarButton(2));
    EXPECT_EQ(p.programs.currentProgram, program + 1) << "the editor answers presses again";
}

TEST(EditorPointer, BrowserPressesCloseFilterAndLoad) {
    Editor ed;
    PluginInstance& p = ed.p();
    EditorState& es = ed.editor();
    ed.click(ed.topBarButton(1));
    ASSERT_TRUE(es.browserOpen);
    // Rectangle 3 selects category 2, so the rectangle's index is one above the category number.
    ed.click(ed.centre(browserCategoryRect(3)));
    EXPECT_EQ(es.browserCategory, 2);
    // The list is filtered by now, so the test checks the category of the program loaded from row
    // 1 instead of expecting a fixed program number.
    ed.click(ed.centre(browserListRect(1)));
    EXPECT_EQ(kFactoryPresets[p.programs.currentProgram].category, 2);
    EXPECT_EQ(p.history.undoStack.size(), 1u);
    EXPECT_TRUE(es.browserOpen);
    ed.click(ed.at(300, 55)); // between the bar and the panel
    EXPECT_FALSE(es.browserOpen);
}
