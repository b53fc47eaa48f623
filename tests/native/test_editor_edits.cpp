// What the user's edits leave behind: undo steps that each change something, the timed
// save that keeps every change for RECOVER, keys that go only where the user looks.
// Each case is a sequence of editor events at explicit ticks.
#include "editor/ControlPanels.h"
#include "editor/EditorSession.h"
#include "editor/HeaderLayout.h"
#include "editor/KeyRouting.h"
#include "editor/KnobTable.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"
#include "editor/WindowsKeyCodes.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "tests/stress/ScopedAppData.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWindowKeyReturn = 0x0D;

// Finds the position in kKnobs by a linear search. It returns -1 for a parameter that has no knob,
// and the Session helpers index kKnobs with the result unchecked, so pass them only parameters
// that own a knob.
int32_t knobOf(int32_t parameter) {
    for (int32_t k = 0; k < kKnobCount; ++k)
        if (kKnobs[k].parameter == parameter) return k;
    return -1;
}

// An instance with its editor state, driven as the window procedure drives it (at 100 %).
struct Session {
    // Must stay declared before editor. Members are initialised in declaration order, and the
    // reference below is bound to state that belongs to this plugin.
    std::unique_ptr<PluginInstance> plugin = headlessInstance();
    EditorState& editor;
    // The simulated clock. The helpers advance it before they use it, so two events never share a
    // tick unless a test passes one by hand.
    uint64_t now = 100000;

    // The comma expression first stores the new session in plugin->editor, then yields the state
    // inside it. The reference therefore points into an object the plugin already owns.
    Session()
        : editor(
              (plugin->editor = makeEditorSession(plugin->port), editorStateOf(*plugin->editor))) {}

    void pressKnob(int32_t parameter) {
        const KnobLayout& knob = kKnobs[knobOf(parameter)];
        editorPress(editor, int32_t(knob.x), int32_t(knob.y), now += 50);
        editorRelease(editor);
    }
    // Screen y grows downward, so an upward drag subtracts its pixels: 40 up from a knob at y 200
    // moves the pointer to y 160.
    void dragKnob(int32_t parameter, int32_t pixelsUp) {
        const KnobLayout& knob = kKnobs[knobOf(parameter)];
        editorPress(editor, int32_t(knob.x), int32_t(knob.y), now += 50);
        editorPointerMove(editor, int32_t(knob.x), int32_t(knob.y) - pixelsUp, false, true);
        editorRelease(editor);
    }
    // The press has to come first, because it makes the knob the entry's target. Each character
    // then goes through finishValueEntry, and the final '\r' commits. Typing "12" takes 80 ms of
    // simulated time: 50 for the press and 10 for each of three characters.
    void typeValue(int32_t parameter, const char* digits) {
        pressKnob(parameter);
        for (const char* c = digits; *c; ++c)
            finishValueEntry(editor, nullptr, entryPushCharAt(editor.valueEntry, *c, now += 10));
        finishValueEntry(editor, nullptr, entryPushCharAt(editor.valueEntry, '\r', now += 10));
    }
    // Sends one message of 120 per notch and waits gapMs before each, the first included. The gap
    // decides whether notches belong to one burst.
    void wheel(int32_t parameter, int32_t notches, uint64_t gapMs) {
        const KnobLayout& knob = kKnobs[knobOf(parameter)];
        for (int32_t i = 0; i < notches; ++i)
            editorWheel(editor, int32_t(knob.x), int32_t(knob.y), 120, false, now += gapMs);
    }
    void ctrlZ() { editorWindowKeyDown(editor, windowsKeyStroke('Z', true), now += 300); }
    float value(int32_t parameter) const { return plugin->normalizedValue(parameter); }
};

} // namespace

// ---- undo ----

TEST(EditorUndo, EveryStepUndoesExactlyTheEditBeforeIt) {
    // The lambdas capture nothing, which lets them convert to plain function pointers. Whatever an
    // edit needs has to come through the Session argument.
    struct Case {
        const char* label;
        void (*edits)(Session&);
        int32_t steps; // Ctrl+Z presses that each change something
    };
    const Case cases[] = {
        {"two typed values",
         [](Session& s) {
             s.typeValue(kDrive, "12");
             s.typeValue(kMix, "34");
         },
         2},
        {"a drag, then a wheel burst on another knob",
         [](Session& s) {
             s.dragKnob(kDrive, 40);
             s.wheel(kMix, 5, 100);
         },
         2},
        {"two bursts on one knob, a second apart",
         [](Session& s) {
             // With the extra second, the last notch of the first burst and the first of the
             // second lie 1100 ms apart, against 100 ms inside a burst. That splits them into two
             // undo steps although the knob is the same.
             s.wheel(kMix, 3, 100);
             s.now += 1000;
             s.wheel(kMix, 3, 100);
         },
         2},
        {"presses that change nothing around one drag",
         [](Session& s) {
             // Four gestures but one expected step: a press released without movement must not
             // leave an undo step that restores an identical state.
             s.pressKnob(kDecay);
             s.pressKnob(kTone);
             s.dragKnob(kDrive, 30);
             s.pressKnob(kDecay);
         },
         1},
        {"a program step from the top bar, then a drag",
         [](Session& s) {
             // Aims four pixels in from the button's origin. This step moves the program number
             // too, which is why the loop below compares the program along with the parameters.
             editorPress(s.editor, int32_t(kTopBarButtons[2].x + 4), int32_t(kTopBarButtonY + 4),
                         s.now += 50);
             s.dragKnob(kDrive, 30);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s;
        const ParameterSet start = s.plugin->currentParameters();
        const int32_t startProgram = s.plugin->programs.currentProgram;
        c.edits(s);
        const auto after =
            std::make_pair(s.plugin->currentParameters(), s.plugin->programs.currentProgram.load());
        int32_t changes = 0;
        // Allows two presses more than expected, so a surplus step is counted instead of missed.
        // With steps at 2, the third press has to change nothing and ends the loop. An empty step
        // in the middle also ends it, leaving the count too low.
        for (int32_t press = 0; press < c.steps + 2; ++press) {
            const auto before = std::make_pair(s.plugin->currentParameters(),
                                               s.plugin->programs.currentProgram.load());
            s.ctrlZ();
            if (std::make_pair(s.plugin->currentParameters(),
                               s.plugin->programs.currentProgram.load()) != before)
                ++changes;
            else
                break;
        }
        EXPECT_EQ(changes, c.steps) << "each Ctrl+Z changed something, none was left over";
        EXPECT_EQ(s.plugin->currentParameters(), start) << "back to the start";
        EXPECT_EQ(s.plugin->programs.currentProgram, startProgram);
        // Guards the case itself: edits without any effect would make the comparison with the
        // start pass for nothing.
        EXPECT_NE(after.first, start) << "the edits did change the sound";
    }
}

TEST(EditorUndo, ASingleCtrlZAfterAWheelBurstLeavesTheDragBeforeIt) {
    Session s;
    s.dragKnob(kDrive, 40);
    const float dragged = s.value(kDrive);
    const float mix = s.value(kMix);
    // Four notches 150 ms apart count as one burst, so the single Ctrl+Z below has to take back
    // all four and stop there.
    s.wheel(kMix, 4, 150);
    ASSERT_NE(s.value(kMix), mix);
    s.ctrlZ();
    EXPECT_EQ(s.value(kMix), mix);
    EXPECT_EQ(s.value(kDrive), dragged) << "the drag before the wheel stays";
}

// ---- the timed save ----

TEST(EditorAutosave, EveryChangeOfTheStateArmsTheCountdownOnce) {
    // Here arms means that tickAutosave finds the state changed on its own, without help from the
    // code that made the change.
    struct Case {
        const char* label;
        void (*change)(Session&);
        bool arms;
    };
    const Case cases[] = {
        {"nothing", [](Session&) {}, false},
        {"a program step", [](Session& s) { s.plugin->port.selectProgram(40); }, true},
        {"a wheel burst", [](Session& s) { s.wheel(kMix, 2, 100); }, true},
        {"a slot switch to a different B",
         [](Session& s) {
             // Makes slot B differ from A. Switching between equal slots would leave nothing new
             // to save.
             s.plugin->history.otherSlot.Mix = 0.01f;
             s.plugin->port.switchSlot();
         },
         true},
        {"an undo of an edit already saved",
         [](Session& s) {
             // The flush brings the saved text level with the edit, so the undo that follows is a
             // fresh difference from what was written.
             s.typeValue(kDrive, "12");
             s.plugin->vault.flushAutosave();
             s.ctrlZ();
         },
         true},
        {"host automation", [](Session& s) { s.plugin->setParameterNormalized(kTone, 0.9f); },
         true},
        {"a project the host loads",
         [](Session& s) {
             // Loading brings in a state the host already holds, so the case expects the countdown
             // to stay at zero.
             const std::string text = "OVTX1:12:";
             s.plugin->loadState(text.data(), text.size());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the Session, so it is destroyed after it and the folder outlives the
        // plug-in that saves there.
        ScopedAppData appData; // each case saves into a folder of its own
        Session s;
        c.change(s);
        s.plugin->vault.autosaveCountdown = 0; // what an edit armed by itself does not count
        // With the countdown forced to zero, this one tick has to notice the difference and start
        // it again.
        s.plugin->vault.tickAutosave();
        EXPECT_EQ(s.plugin->vault.autosaveCountdown > 0, c.arms);
        // Runs one tick beyond the full countdown. Had the save left a difference behind, the
        // additional tick could start a new countdown and the zero expected below would fail.
        for (int32_t tick = 0; tick < kAutosaveTicks + 1; ++tick)
            s.plugin->vault.tickAutosave();
        EXPECT_EQ(s.plugin->vault.autosaveCountdown, 0) << "saved, and nothing more to save";
        if (c.arms) {
            EXPECT_EQ(s.plugin->vault.vaultLastWritten, s.plugin->stateText.writeStateChunk());
        }
    }
}

// ---- keys ----

TEST(EditorKeys, OverTheBrowserOnlyItsOwnKeysAreTaken) {
    Session s;
    // Without a target the digits would be refused anyway, and the test would say nothing about
    // the browser being in the way.
    s.pressKnob(kDrive); // the entry's target, under the browser
    s.editor.browserOpen = true;
    const float drive = s.value(kDrive);
    EXPECT_FALSE(editorWindowKeyDown(s.editor, windowsKeyStroke('1', false), s.now += 10));
    EXPECT_FALSE(editorWindowKeyDown(s.editor, windowsKeyStroke('2', false), s.now += 10));
    EXPECT_FALSE(
        editorWindowKeyDown(s.editor, windowsKeyStroke(kWindowKeyReturn, false), s.now += 10));
    EXPECT_EQ(hostKeyDown(s.editor, '5', 0, 0, s.now += 300), 0);
    EXPECT_EQ(hostKeyDown(s.editor, 'z', 0, 8, s.now += 300), 0) << "Ctrl+Z too";
    EXPECT_EQ(s.value(kDrive), drive) << "nothing typed behind the overlay";
    EXPECT_TRUE(s.editor.valueEntry.text.empty());
    // The view reports no target while the browser covers the panel, so no knob is drawn as
    // waiting for digits.
    EXPECT_EQ(controlPanelStateOf(s.editor).entry.paramIndex, -1) << "no mark, no popup";
    // The counterpart to the refusals above: arrows and Escape belong to the browser and are still
    // taken, from the host as well as from the window.
    EXPECT_EQ(hostKeyDown(s.editor, 0, VKEY_DOWN, 0, s.now += 300), 1);
    EXPECT_TRUE(editorWindowKeyDown(s.editor, windowsKeyStroke(0x1B, false), s.now += 300));
    EXPECT_FALSE(s.editor.browserOpen);
}

// A key can reach the editor twice, through the window and through the host. The second arrival is
// answered 1 without acting only if it is close in time and nothing else happened in between.
TEST(EditorKeys, AnEchoIsOnlyTheSameStrokeWithNothingBetween) {
    struct Case {
        const char* label;
        bool pressBetween;
        int32_t otherKeyBetween; // a window key between the two, 0 for none
        uint64_t gap;            // ms from the window's Return to the host's
        intptr_t answer;         // what the host's Return gets
    };
    const Case cases[] = {
        {"the same stroke both ways", false, 0, 20, 1},
        {"too late for an echo", false, 0, 250, 0},
        {"a press came between", true, 0, 40, 0},
        {"an unused key came between", false, 'Q', 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Session s;
        s.pressKnob(kDrive);
        // Return is used only when there is text to commit, so one digit is typed first.
        finishValueEntry(s.editor, nullptr, entryPushCharAt(s.editor.valueEntry, '7', s.now));
        // Advances the clock and keeps the result as the reference point. The host's Return is
        // stamped start + gap.
        const uint64_t start = s.now += 10;
        ASSERT_TRUE(
            editorWindowKeyDown(s.editor, windowsKeyStroke(kWindowKeyReturn, false), start));
        if (c.pressBetween) s.pressKnob(kMix);
        if (c.otherKeyBetween)
            editorWindowKeyDown(s.editor, windowsKeyStroke(c.otherKeyBetween, false), start + 5);
        // The window's Return has already emptied the entry. A host Return that is not an echo
        // finds nothing to commit, so it gets 0 and stays with the host.
        EXPECT_EQ(hostKeyDown(s.editor, 13, VKEY_RETURN, 0, start + c.gap), c.answer);
    }
}

TEST(EditorKeys, HostKeysWithCtrlUndoAndRedo) {
    struct Case {
        int32_t character;
        int32_t modifiers;
        intptr_t answer;
        bool undone;
    };
    // Modifier values 4 and 8 both act as Ctrl, while 0 and 1 do not. The letter may arrive in
    // either case.
    const Case cases[] = {
        {'z', 4, 1, true},
        {'Z', 8, 1, true},
        {'z', 0, 0, false},
        {'z', 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.character) << " with " << c.modifiers);
        Session s;
        const float drive = s.value(kDrive);
        s.dragKnob(kDrive, 40);
        const float dragged = s.value(kDrive);
        EXPECT_EQ(hostKeyDown(s.editor, c.character, 0, c.modifiers, s.now += 300), c.answer);
        EXPECT_EQ(s.value(kDrive), c.undone ? drive : dragged);
        // Redo needs a preceding undo, so the rows whose key was refused end here.
        if (!c.undone) continue;
        EXPECT_EQ(hostKeyDown(s.editor, 'y', 0, c.modifiers, s.now += 300), 1);
        EXPECT_EQ(s.value(kDrive), dragged) << "Ctrl+Y redoes";
    }
}

// ---- the entry's mark ----

TEST(EditorEntry, TheTargetIsMarkedOnlyWhileTheEntryIsLive) {
    Session s;
    // The real tick is used because controlPanelStateOf takes no time argument. The ticks passed
    // to editorInputTick are then offsets from this press.
    const uint64_t pressed = editorTickNow();
    targetValueEntry(s.editor.valueEntry, kDrive, pressed);
    EXPECT_EQ(controlPanelStateOf(s.editor).entry.paramIndex, kDrive);
    EXPECT_FALSE(editorInputTick(s.editor, pressed + kEntryStaleMs)) << "still live";
    // Cleared so that the flag checked below can only come from the tick that finds the entry
    // stale.
    s.editor.redrawPending = false;
    EXPECT_TRUE(editorInputTick(s.editor, pressed + kEntryStaleMs + 20)) << "its mark goes";
    EXPECT_TRUE(s.editor.redrawPending);
    EXPECT_EQ(controlPanelStateOf(s.editor).entry.paramIndex, -1);
    // Two different fields: the panel's view drops to -1, while the entry itself remembers its
    // knob.
    EXPECT_EQ(s.editor.valueEntry.paramIndex, kDrive) << "the target stays for the next press";
}

TEST(EditorHeader, TheVersionLabelShowsTheProductVersion) {
    Session s;
    TopBarButtonView views[kTopBarButtonCount];
    layoutTopBar(headerStateOf(s.editor), views);
    // Builds the wide text from the narrow one character by character, which suits plain ASCII
    // such as "1.1.1". The sizeof counts the terminating zero, hence the - 1, and it needs
    // kProductVersionText to be an array and not a pointer.
    EXPECT_EQ(std::wstring(views[7].label),
              L"v" + std::wstring(kProductVersionText,
                                  kProductVersionText + sizeof kProductVersionText - 1));
}
