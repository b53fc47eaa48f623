// The editor's input decisions driven with synthetic events: typed values, key routing,
// gesture arithmetic, wheel steps, browser navigation, the feedback form and what the host
// is told.
#include "editor/BrowserNavigation.h"
#include "editor/EditorActions.h"
#include "editor/EditorSession.h"
#include "editor/FeedbackForm.h"
#include "editor/InputDecisions.h"
#include "editor/KeyRouting.h"
#include "editor/ValueEntry.h"
#include "editor/WindowsKeyCodes.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "tests/common/RecordingHost.h"
#include "vst2/Vst2Plugin.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A plug-in whose host records its calls, cleared after the construction.
struct RecordedPlugin : Plugin {
    // Construction may already call the host. Clearing here also drops what an earlier plug-in in
    // the same test recorded, since the list is reached through free functions and not through
    // this object.
    RecordedPlugin() : Plugin(recordingHost) { clearHostCalls(); }
};

constexpr uint64_t kT0 = 100000; // an arbitrary tick well away from 0

// The knob press is stamped kT0, so a test can state the age of the entry as an offset from that
// constant.
ValueEntry targetedEntry(int32_t param = kDrive) {
    ValueEntry e;
    targetValueEntry(e, param, kT0);
    return e;
}

// Types each character 10 ms after the previous one and returns the last action.
int32_t typeInto(ValueEntry& e, const std::string& keys, uint64_t& now) {
    // The answer for an empty key string, where the loop never runs.
    int32_t action = kEntryUnused;
    for (char c : keys) {
        // The clock is the caller's variable, so after the call it holds the tick of the last
        // character and the caller can continue from there.
        now += 10;
        action = entryPushCharAt(e, c, now);
    }
    return action;
}

} // namespace

// ---- typed values ----

TEST(ValueEntryText, CharactersBuildTheNumberByTheTextRules) {
    // The text holds ten characters including sign and point, so "-1234567890" keeps only nine
    // digits. A character ignored because of these rules still answers kEntryChanged: it belongs
    // to the entry and must not go on to the host. Return reports the commit but leaves the text,
    // which finishValueEntry clears later.
    struct Case {
        const char* keys;
        const char* text;
        int32_t lastAction;
    } cases[] = {
        {"12.5", "12.5", kEntryChanged},
        {".", "0.", kEntryChanged}, // a point into an empty text gets a zero first
        {"-.", "-0.", kEntryChanged},
        {"12-", "-12", kEntryChanged},                // the sign goes in front
        {"12-+", "+12", kEntryChanged},               // and is replaced there
        {"12345678901", "1234567890", kEntryChanged}, // the eleventh digit is ignored
        {"1.2.3", "1.23", kEntryChanged},             // a second point is ignored
        {"123456789.", "123456789.", kEntryChanged},
        {"1234567890.", "1234567890", kEntryChanged}, // a full text takes no point
        {"1234567890-", "1234567890", kEntryChanged}, // nor a sign
        {"-1234567890", "-123456789", kEntryChanged},
        {"12\b", "1", kEntryChanged},
        {"\b", "", kEntryUnused},
        {"x", "", kEntryUnused},
        {"12\r", "12", kEntryCommit},
        {"\r", "", kEntryUnused},
        {"12\x1b", "", kEntryCancel},
        {"\x1b", "", kEntryUnused},
    };
    for (const Case& c : cases) {
        ValueEntry e = targetedEntry();
        uint64_t now = kT0;
        EXPECT_EQ(typeInto(e, c.keys, now), c.lastAction) << c.keys;
        EXPECT_EQ(e.text, c.text) << c.keys;
    }
}

TEST(ValueEntryText, WindowAndHostKeysTypeTheSameCharacters) {
    // Each row gives one key as the window reports it, the same key as the host reports it by
    // character or key code, and the single character both must produce. A result of 0 means the
    // key types nothing.
    struct Case {
        int32_t windowKey;
        int32_t hostCharacter, hostKey;
        int32_t character;
    } cases[] = {
        {0x35, '5', 0, '5'},
        {0x60 + 7, 0, VKEY_NUMPAD0 + 7, '7'},
        {0x6B, 0, VKEY_ADD, '+'},
        {0xBB, '+', 0, '+'},
        {0x6D, 0, VKEY_SUBTRACT, '-'},
        {0xBD, '-', 0, '-'},
        {0x6E, 0, VKEY_DECIMAL, '.'},
        {0xBE, '.', 0, '.'},
        {0x08, 0, VKEY_BACK, 8},
        {0x0D, 0, VKEY_RETURN, 13},
        {0x0D, 0, VKEY_ENTER, 13},
        {0x1B, 0, VKEY_ESCAPE, 27},
        {0x41, 'a', 0, 'a'}, // a letter types itself, which no entry takes
        {0x20, 200, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryCharOfKey(windowsKeyStroke(c.windowKey, false)), c.character) << c.windowKey;
        EXPECT_EQ(entryCharOfKey(vst2KeyStroke(c.hostCharacter, c.hostKey, 0.0f)), c.character)
            << c.hostKey;
    }
}

// A default-constructed entry has no target. All three ways in, by character, by window key and by
// host key, have to refuse it and leave the text empty.
TEST(ValueEntryText, WithoutATargetEveryKeyIsUnused) {
    ValueEntry e;
    EXPECT_EQ(entryPushCharAt(e, '5', kT0), kEntryUnused);
    EXPECT_EQ(entryKeyAt(e, windowsKeyStroke(0x35, false), kT0), kEntryUnused);
    EXPECT_EQ(entryKeyAt(e, vst2KeyStroke('5', 0, 0.0f), kT0), kEntryUnused);
    EXPECT_TRUE(e.text.empty());
}

TEST(ValueEntryTime, AHalfTypedNumberOlderThanEightSecondsIsForgotten) {
    // Tries both sides of the limit: exactly kEntryStaleMs still commits, one millisecond more
    // does not.
    for (uint64_t wait : {kEntryStaleMs, kEntryStaleMs + 1}) {
        ValueEntry e = targetedEntry();
        uint64_t now = kT0;
        typeInto(e, "5", now);
        // typeInto has moved now to the tick of the '5', so the wait is measured from the last key
        // and not from the knob press at kT0.
        const int32_t action = entryPushCharAt(e, '\r', now + wait);
        if (wait > kEntryStaleMs) {
            EXPECT_EQ(action, kEntryUnused) << "stale text commits nothing";
            EXPECT_TRUE(e.text.empty());
            EXPECT_EQ(e.lastKeyTick, 0u);
        } else {
            EXPECT_EQ(action, kEntryCommit) << "eight seconds exactly is not stale yet";
        }
    }
}

TEST(ValueEntryTime, DigitsAreTakenOnlyWhileTheEntryIsLive) {
    // Live: text present, or the knob press at most eight seconds ago.
    ValueEntry e = targetedEntry();
    // No text has been typed yet, so only the age of the press counts, and it is one millisecond
    // over the limit.
    EXPECT_EQ(entryPushCharAt(e, '1', kT0 + kEntryStaleMs + 1), kEntryUnused)
        << "a press long ago leaves digits to the host";
    EXPECT_TRUE(e.text.empty());

    e = targetedEntry();
    EXPECT_EQ(entryPushCharAt(e, '1', kT0 + 7000), kEntryChanged);
    // The press is 14 seconds old by now, but the previous digit only 7, and with text present the
    // last key is what counts.
    EXPECT_EQ(entryPushCharAt(e, '2', kT0 + 14000), kEntryChanged)
        << "typing keeps the entry live beyond the press";
    EXPECT_EQ(e.text, "12");

    dropValueEntryText(e); // a press on an empty area
    EXPECT_EQ(e.paramIndex, kDrive);
    // Dropping the text leaves the target in place but takes away what kept the entry live. The
    // age of the press decides again, and at 14010 ms it is too old.
    EXPECT_EQ(entryPushCharAt(e, '3', kT0 + 14010), kEntryUnused);
}

TEST(ValueEntryTime, TheTimerClearsAStaleTextByItself) {
    RecordedPlugin plugin;
    // A reference into the plug-in's own editor state, so the timer call below works on this very
    // entry.
    ValueEntry& e = plugin.editor().valueEntry;
    targetValueEntry(e, kDrive, kT0);
    entryPushCharAt(e, '5', kT0 + 10);
    plugin.editor().redrawPending = false;
    // The last key came at kT0 + 10, so this is exactly the limit. Nothing is cleared and the tick
    // reports no change; one millisecond later it does both.
    EXPECT_FALSE(editorInputTick(plugin.editor(), kT0 + 10 + kEntryStaleMs));
    EXPECT_EQ(e.text, "5");
    EXPECT_TRUE(editorInputTick(plugin.editor(), kT0 + 11 + kEntryStaleMs));
    EXPECT_TRUE(e.text.empty());
    EXPECT_TRUE(plugin.editor().redrawPending);
}

TEST(ValueEntryCommit, ATypedValueIsOneClampedGestureAndOneUndoStep) {
    // Expected values are normalised to 0..1. Sides run from 3 to 12, so 7.5 gives (7.5 - 3) / 9 =
    // 0.5. Drive takes a percentage, where 50 gives 0.5 and -20 is clamped to 0. An output trim of
    // 0 sits in the middle of its range.
    struct Case {
        int32_t param;
        const char* typed;
        float normalized;
    } cases[] = {
        {kSides, "12.5", 1.0f}, // 12.5 sides clamps to 12
        {kSides, "7.5", 0.5f},  {kDrive, "-20", 0.0f}, {kDrive, "50", 0.5f}, {kOutTrim, "0", 0.5f},
    };
    for (const Case& c : cases) {
        RecordedPlugin plugin;
        PluginInstance& p = *plugin;
        EditorState& es = plugin.editor();
        // Uses the real tick because the digits below are stamped with it too; kT0 could make the
        // press look long past.
        targetValueEntry(es.valueEntry, c.param, editorTickNow());
        const size_t undoBefore = p.history.undoStack.size();
        for (const char* k = c.typed; *k; ++k)
            ASSERT_TRUE(
                finishValueEntry(es, nullptr, entryPushCharAt(es.valueEntry, *k, editorTickNow())));
        // Only the commit is of interest, so calls made up to this point are dropped.
        clearHostCalls();
        EXPECT_TRUE(
            finishValueEntry(es, nullptr, entryPushCharAt(es.valueEntry, '\r', editorTickNow())));
        EXPECT_NEAR(p.normalizedValue(c.param), c.normalized, 1e-6f) << c.typed;
        // The host must see one complete gesture in this order: begin, one value, end. The value
        // is read back from the plug-in because the calls are compared exactly, while the check
        // above allows a tolerance.
        const std::vector<HostCall> expected = {
            {audioMasterBeginEdit, c.param, 0, 0.0f},
            {audioMasterAutomate, c.param, 0, p.normalizedValue(c.param)},
            {audioMasterEndEdit, c.param, 0, 0.0f}};
        EXPECT_EQ(hostCalls(), expected) << c.typed;
        // However many digits were typed, the commit adds a single undo step.
        EXPECT_EQ(p.history.undoStack.size(), undoBefore + 1);
        EXPECT_TRUE(es.valueEntry.text.empty()) << "the popup is gone";
    }
}

TEST(ValueEntryCommit, TextsThatNameNoNumberCommitNothing) {
    // A sign alone is no number, but "-0." reads as zero and is committed. In all three cases
    // Return is taken and the text is cleared.
    for (const char* typed : {"-", "+", "-0."}) {
        RecordedPlugin plugin;
        PluginInstance& p = *plugin;
        EditorState& es = plugin.editor();
        const float before = p.normalizedValue(kDrive);
        targetValueEntry(es.valueEntry, kDrive, editorTickNow());
        for (const char* k = typed; *k; ++k)
            entryPushCharAt(es.valueEntry, *k, editorTickNow());
        clearHostCalls();
        EXPECT_TRUE(
            finishValueEntry(es, nullptr, entryPushCharAt(es.valueEntry, '\r', editorTickNow())));
        const bool isNumber = std::string(typed) == "-0.";
        EXPECT_EQ(hostCalls().empty(), !isNumber) << typed;
        // Drive must keep its old value after a lone sign, and drop to 0 after "-0.".
        EXPECT_EQ(p.normalizedValue(kDrive), isNumber ? 0.0f : before) << typed;
        EXPECT_TRUE(es.valueEntry.text.empty());
    }
}

// ---- key routing ----

namespace {

constexpr int32_t kVkEscape = 0x1B, kVkUp = 0x26, kVkDown = 0x28, kVkSpace = 0x20;

} // namespace

// A false or 0 answer hands the key to the host. The test goes through three states in turn: no
// target, a target whose press is too old, and a live target.
TEST(KeyRouting, KeysTheEditorDoesNotUseGoToTheHost) {
    RecordedPlugin plugin;
    EditorState& es = plugin.editor();
    const uint64_t now = editorTickNow();
    EXPECT_FALSE(editorWindowKeyDown(es, windowsKeyStroke(0x35, false), now))
        << "no knob target yet";
    EXPECT_EQ(plugin.hostKey('5', 0), 0);

    // Places the press one millisecond beyond the limit, so the target exists but no longer takes
    // digits.
    targetValueEntry(es.valueEntry, kDrive, now - kEntryStaleMs - 1);
    EXPECT_FALSE(editorWindowKeyDown(es, windowsKeyStroke(0x35, false), now))
        << "the press is long past";
    EXPECT_FALSE(editorWindowChar(es, '5', now)) << "its character goes up as well";
    EXPECT_FALSE(editorWindowKeyUp(es, windowsKeyStroke(0x35, false)));
    EXPECT_EQ(plugin.hostKey('5', 0), 0);

    targetValueEntry(es.valueEntry, kDrive, now);
    EXPECT_FALSE(editorWindowKeyDown(es, windowsKeyStroke(kVkSpace, false), now))
        << "space stays the host's";
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x35, false), now + 1));
    // The key-down has already typed the digit. Its character message is only held back from the
    // host, not typed again, which is why the text ends as "5" and not "55".
    EXPECT_TRUE(editorWindowChar(es, '5', now + 2)) << "the character of a used key stays";
    EXPECT_TRUE(editorWindowKeyUp(es, windowsKeyStroke(0x35, false)));
    // The first key-up used up the memory of the key-down, so another one without a new key-down
    // goes to the host.
    EXPECT_FALSE(editorWindowKeyUp(es, windowsKeyStroke(0x35, false))) << "only once per key-down";
    EXPECT_EQ(es.valueEntry.text, "5");
}

TEST(KeyRouting, EscapeClosesTheBrowserBeforeItCancelsATypedValue) {
    // The order of precedence has to be the same for a key from the window and one from the host.
    for (bool viaHost : {false, true}) {
        RecordedPlugin plugin;
        EditorState& es = plugin.editor();
        const uint64_t now = editorTickNow();
        targetValueEntry(es.valueEntry, kDrive, now);
        entryPushCharAt(es.valueEntry, '5', now);
        // Both things Escape could act on are present at once, so the first press shows which one
        // goes first.
        es.browserOpen = true;
        // Each round stays with one route. An echo is a stroke arriving by the other route, so the
        // three presses count as three strokes.
        auto escape = [&] {
            return viaHost ? plugin.hostKey(27, VKEY_ESCAPE) == 1
                           : editorWindowKeyDown(es, windowsKeyStroke(kVkEscape, false),
                                                 editorTickNow() + 1000);
        };
        EXPECT_TRUE(escape());
        EXPECT_FALSE(es.browserOpen);
        EXPECT_EQ(es.valueEntry.text, "5") << "the typed value survives";
        EXPECT_TRUE(escape());
        EXPECT_TRUE(es.valueEntry.text.empty()) << "now Escape cancels it";
        EXPECT_FALSE(escape()) << "and a third Escape belongs to the host";
    }
}

TEST(KeyRouting, CtrlZAndCtrlYUndoAndRedoAndTellTheHost) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    const uint64_t now = editorTickNow();
    const float before = p.normalizedValue(kDrive);
    // With no history there is nothing to undo, yet the key is kept, and the host hears of no
    // change.
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x5A, true), now))
        << "an empty history still takes it";
    EXPECT_TRUE(hostCalls().empty());

    // The snapshot holds the state to return to, so it has to be taken before the edit. Here the
    // test does by hand what the editor's gestures do for the user.
    p.history.pushUndoSnapshot();
    p.editParameter(kDrive, 0.9f);
    clearHostCalls();
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x5A, true), now + 1000));
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), before);
    // Undo announces only the parameter that changed, as a complete gesture carrying the restored
    // value, so that the host's automation follows.
    const std::vector<HostCall> undone = {{audioMasterBeginEdit, kDrive, 0, 0.0f},
                                          {audioMasterAutomate, kDrive, 0, before},
                                          {audioMasterEndEdit, kDrive, 0, 0.0f}};
    EXPECT_EQ(hostCalls(), undone);

    clearHostCalls();
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x59, true), now + 2000));
    EXPECT_FLOAT_EQ(p.normalizedValue(kDrive), 0.9f);
    EXPECT_EQ(callsOf(audioMasterAutomate).size(), 1u);

    EXPECT_FALSE(editorWindowKeyDown(es, windowsKeyStroke(0x5A, false), now + 3000))
        << "Z alone is not undo";
}

// The Ctrl flag turns Z and Y into commands but does not keep a digit away from a live entry.
TEST(KeyRouting, DigitsWithCtrlStillReachTheValueEntry) {
    RecordedPlugin plugin;
    EditorState& es = plugin.editor();
    const uint64_t now = editorTickNow();
    targetValueEntry(es.valueEntry, kDrive, now);
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x37, true), now));
    EXPECT_EQ(es.valueEntry.text, "7");
}

TEST(KeyRouting, AStrokeArrivingBothWaysActsOnce) {
    // Either route may deliver the stroke first, and the result must not depend on which.
    for (bool hostFirst : {false, true}) {
        RecordedPlugin plugin;
        EditorState& es = plugin.editor();
        const uint64_t now = editorTickNow();
        targetValueEntry(es.valueEntry, kDrive, now);
        if (hostFirst) {
            EXPECT_EQ(hostKeyDown(es, '5', 0, 0, now), 1);
            // Five milliseconds after the host's '5' this is the same stroke. It is answered as
            // taken so that it goes no further, but the text stays "5".
            EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x35, false), now + 5))
                << "taken, not acted";
        } else {
            EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(0x35, false), now));
            EXPECT_EQ(hostKeyDown(es, '5', 0, 0, now + 5), 1);
        }
        EXPECT_EQ(es.valueEntry.text, "5");
        // The next stroke of the same key is a new one.
        EXPECT_EQ(hostKeyDown(es, '5', 0, 0, now + 60), 1);
        EXPECT_EQ(es.valueEntry.text, "55");
        // A late arrival from the other way is no echo.
        EXPECT_TRUE(
            editorWindowKeyDown(es, windowsKeyStroke(0x35, false), now + 60 + kKeyEchoMs + 1));
        EXPECT_EQ(es.valueEntry.text, "555");
    }
}

TEST(KeyRouting, BrowserArrowsWorkFromTheWindowAndFromTheHost) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    es.browserOpen = true;
    uint64_t now = editorTickNow();
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(kVkDown, false), now));
    EXPECT_EQ(p.programs.currentProgram, 1);
    // This call passes no tick, so it follows the window's stroke by real time, which is short
    // enough to count as its echo. The program must not move a second time.
    EXPECT_EQ(plugin.hostKey(0, VKEY_DOWN), 1) << "the echo of that stroke";
    EXPECT_EQ(p.programs.currentProgram, 1);
    // A full second later and a different key, so it acts and goes back to program 0.
    EXPECT_EQ(hostKeyDown(es, 0, VKEY_UP, 0, now + 1000), 1);
    EXPECT_EQ(p.programs.currentProgram, 0);
    // Three strokes arrived but only two changed the program, so the host is told twice.
    EXPECT_EQ(callsOf(audioMasterUpdateDisplay).size(), 2u);
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty()) << "the host re-reads; nothing echoed";
    es.browserOpen = false;
    EXPECT_FALSE(editorWindowKeyDown(es, windowsKeyStroke(kVkDown, false), now + 2000));
    EXPECT_EQ(hostKeyDown(es, 0, VKEY_DOWN, 0, now + 3000), 0);
}

// ---- gestures ----

TEST(GestureArithmetic, KnobDragsCountDevicePixelsOverTheZoom) {
    // The value is start + (startY - y) / zoom * step, clamped to 0..1. For the fifth row that is
    // 0.9 + 200 * 0.0048 = 1.86, which ends at 1. Dividing by the zoom keeps the feel equal at
    // every editor size.
    struct Case {
        float start;
        int32_t startY, y;
        float zoom;
        bool fine;
        float expected;
    } cases[] = {
        {0.2f, 500, 400, 0.8f, false, 0.8f}, // 100 device px = 125 logical px x 0.0048
        {0.2f, 500, 400, 1.0f, false, 0.68f},
        {0.2f, 500, 400, 1.0f, true, 0.32f},  // Shift: 0.0012 per pixel
        {0.5f, 500, 600, 1.0f, false, 0.02f}, // down lowers
        {0.9f, 500, 300, 1.0f, false, 1.0f},  // clamped
        {0.1f, 500, 700, 1.0f, false, 0.0f},
        {0.5f, 500, 400, 0.0f, false, 0.98f}, // a broken zoom counts as 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(knobDragValue(c.start, c.startY, c.y, c.zoom, c.fine), c.expected, 1e-5f)
            << c.startY - c.y << " px at zoom " << c.zoom;
}

TEST(GestureArithmetic, PolygonDragsMorphSidesAcrossAndStarUp) {
    // One side takes 31.25 logical pixels, or 125 with Shift, and the star depth moves by 0.0045
    // per pixel. In the fourth row 400 / 31.25 = 12.8 sides would reach 17.8, clamped to 12. In
    // the last row the star would reach 0.25 - 300 * 0.0045 = -1.1, clamped to 0.
    struct Case {
        int32_t dx, dy;
        float zoom;
        bool fine;
        float sides, star;
    } cases[] = {
        {25, 0, 0.8f, false, 6.0f, 0.25f},    // 31.25 logical px: exactly one side
        {125, 0, 1.0f, true, 6.0f, 0.25f},    // Shift: 125 px per side
        {0, -100, 1.0f, false, 5.0f, 0.7f},   // up deepens the star
        {400, 0, 1.0f, false, 12.0f, 0.25f},  // clamped at 12
        {-400, 300, 1.0f, false, 3.0f, 0.0f}, // and at 3 and 0
    };
    for (const Case& c : cases) {
        // Each drag begins at 5 sides and a star of 0.25, with 300, 300 as an arbitrary starting
        // point.
        const PolygonDragValues v =
            polygonDragValues(5.0f, 0.25f, 300, 300, 300 + c.dx, 300 + c.dy, c.zoom, c.fine);
        EXPECT_NEAR(v.sides, c.sides, 1e-4f) << c.dx << "," << c.dy;
        EXPECT_NEAR(v.star, c.star, 1e-4f) << c.dx << "," << c.dy;
    }
}

TEST(GestureArithmetic, WheelStepsOncePerNotchWhateverTheDeltas) {
    // A notch is 120 units. Smaller deltas add up until they reach it: 40 + 40 + 40 gives one step
    // and leaves 0, so the fourth 40 gives none. After 100, a delta of -100 starts again from
    // zero, and the next -20 completes -120 and steps down once.
    struct Case {
        std::vector<int32_t> deltas;
        std::vector<int32_t> steps;
    } cases[] = {
        {{120}, {1}},
        {{-120}, {-1}},
        {{240}, {2}},
        {{0, 0}, {0, 0}},
        {{40, 40, 40, 40}, {0, 0, 1, 0}}, // a precision touchpad
        {{-30, -30, -30, -30}, {0, 0, 0, -1}},
        {{100, -100, -20}, {0, 0, -1}}, // turning back drops the rest of the first turn
        {{119, 1, 119}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Carried from message to message within a case by reference, and reset for each case so
        // that no leftover leaks into the next.
        int32_t remainder = 0;
        for (size_t i = 0; i < c.deltas.size(); ++i)
            EXPECT_EQ(wheelSteps(remainder, c.deltas[i]), c.steps[i]) << "message " << i;
    }
}

TEST(GestureArithmetic, WheelNotchesOnKnobsAndTheWell) {
    // A normal notch moves a knob by 0.025 and a fine one by 0.005, and the result is clamped to
    // 0..1.
    EXPECT_NEAR(knobWheelValue(0.5f, true, false), 0.525f, 1e-6f);
    EXPECT_NEAR(knobWheelValue(0.5f, false, true), 0.495f, 1e-6f);
    EXPECT_EQ(knobWheelValue(0.99f, true, false), 1.0f);
    EXPECT_EQ(knobWheelValue(0.01f, false, false), 0.0f);
    // A notch turns the well by 12 degrees and wraps at the full circle: 354 + 12 = 366 becomes 6,
    // and 6 - 12 becomes 354.
    EXPECT_NEAR(wheelRotationDegrees(354.0f, true), 6.0f, 1e-4f);
    EXPECT_NEAR(wheelRotationDegrees(6.0f, false), 354.0f, 1e-4f);
}

// ---- browser ----

namespace {

// Collects the program numbers in ascending order, so a position in the result equals the row in
// the browser's list for that category when it is not scrolled.
std::vector<int32_t> presetsOfCategory(int32_t category) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kNumPrograms; ++i)
        if (kFactoryPresets[i].category == category) out.push_back(i);
    return out;
}

} // namespace

TEST(BrowserNavigation, ArrowsWithTheCurrentProgramOutsideTheCategory) {
    const std::vector<int32_t> category = presetsOfCategory(3);
    ASSERT_EQ(category.size(), 12u);
    for (int32_t direction : {+1, -1}) {
        RecordedPlugin plugin;
        PluginInstance& p = *plugin;
        EditorState& es = plugin.editor();
        // Starts from a program that the list of category 3 does not contain, so there is no
        // current row to step from. Selecting it directly leaves no undo step, hence exactly one
        // is expected after the arrow.
        p.selectProgram(presetsOfCategory(0)[0]);
        es.browserOpen = true;
        es.browserCategory = 3;
        ASSERT_TRUE(browserStepProgram(es, direction));
        EXPECT_EQ(p.programs.currentProgram, direction > 0 ? category.front() : category.back())
            << "Down selects the first row, Up the last";
        ASSERT_EQ(p.history.undoStack.size(), 1u) << "a program step is one undo step";
        p.history.undo();
        EXPECT_EQ(p.programs.currentProgram, presetsOfCategory(0)[0]) << "and Ctrl+Z takes it back";
    }
}

TEST(BrowserNavigation, ArrowsWrapAndKeepTheCurrentProgramInView) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    es.browserOpen = true;
    p.selectProgram(95);
    // Program 95 is the last one, so a step down wraps to 0 and the list jumps back to its top.
    ASSERT_TRUE(browserStepProgram(es, +1));
    EXPECT_EQ(p.programs.currentProgram, 0);
    EXPECT_EQ(es.browserScroll, 0);
    ASSERT_TRUE(browserStepProgram(es, -1));
    EXPECT_EQ(p.programs.currentProgram, 95);
    // The list shows ten rows of 96 programs, so 86 is the furthest it scrolls. Placing program 95
    // on the third row would need 93, which is cut to 86.
    EXPECT_EQ(es.browserScroll, 86);
    p.selectProgram(49);
    ASSERT_TRUE(browserStepProgram(es, +1));
    EXPECT_EQ(p.programs.currentProgram, 50);
    // 50 - 2 = 48 lies within the limits, so here the third-row placement holds unclamped.
    EXPECT_EQ(es.browserScroll, 48) << "the current program on the third row";
}

TEST(BrowserNavigation, TheWheelStopsAtBothEndsOfTheList) {
    RecordedPlugin plugin;
    EditorState& es = plugin.editor();
    es.browserOpen = true;
    EXPECT_FALSE(browserWheelScroll(es, true)) << "up at the top";
    // One row short of the end: the notch moves only as far as 86 and still reports a change. The
    // next one finds nothing left to move and reports none.
    es.browserScroll = 85;
    EXPECT_TRUE(browserWheelScroll(es, false));
    EXPECT_EQ(es.browserScroll, 86);
    EXPECT_FALSE(browserWheelScroll(es, false)) << "down at the end";

    // The argument is the position in the category column, one more than the category number: 4
    // selects category 3. Changing category also returns the scroll to 0, because the old offset
    // could lie beyond a shorter list.
    ASSERT_TRUE(browserChooseCategory(es, 4));
    EXPECT_EQ(es.browserCategory, 3);
    EXPECT_EQ(es.browserScroll, 0);
    EXPECT_TRUE(browserWheelScroll(es, false));
    // Twelve presets in ten visible rows leave a limit of 2, reached with the first notch.
    EXPECT_FALSE(browserWheelScroll(es, false)) << "twelve presets scroll by two at most";
    EXPECT_EQ(es.browserScroll, 2);
    EXPECT_TRUE(browserChooseCategory(es, 9)) << "the user presets";
    EXPECT_EQ(es.browserCategory, kBrowserUserCategory);
    // Position 9 is the last entry of the column, so 10 is refused.
    EXPECT_FALSE(browserChooseCategory(es, 10));
}

TEST(BrowserNavigation, ClickedRowsLoadAfterAnUndoSnapshotAndTellTheHost) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    es.browserOpen = true;
    ASSERT_TRUE(browserChooseCategory(es, 2)); // category 1
    const std::vector<int32_t> category = presetsOfCategory(1);
    clearHostCalls();
    // With the scroll at 0, row 3 is the fourth preset of the category. Rows count from the top of
    // the visible list, not from the start of all programs.
    ASSERT_TRUE(browserChooseRow(es, 3));
    EXPECT_EQ(p.programs.currentProgram, category[3]);
    EXPECT_EQ(p.history.undoStack.size(), 1u);
    // A program change is announced with a single display update and no automation calls, leaving
    // the host to read the new values itself.
    EXPECT_EQ(hostCalls(), (std::vector<HostCall>{{audioMasterUpdateDisplay, 0, 0, 0.0f}}));
    // Scroll 3 plus row 9 gives position 12, while the twelve presets occupy 0 to 11. The click is
    // refused and loads nothing.
    es.browserScroll = 3;
    EXPECT_FALSE(browserChooseRow(es, 9)) << "the thirteenth of twelve is an empty row";
    EXPECT_TRUE(es.browserOpen) << "the browser stays open";
}

TEST(BrowserNavigation, TheArrowsOfTheTopBarWrapAroundAllPrograms) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    // The plug-in starts on program 0, so a step back wraps to 95 and the step forward returns to
    // 0. Ending on the starting program still leaves two undo steps, since each step counts by
    // itself.
    stepProgramFromEditor(es, -1);
    EXPECT_EQ(p.programs.currentProgram, 95);
    stepProgramFromEditor(es, +1);
    EXPECT_EQ(p.programs.currentProgram, 0);
    EXPECT_EQ(callsOf(audioMasterUpdateDisplay).size(), 2u);
    EXPECT_EQ(p.history.undoStack.size(), 2u) << "each program step can be undone";
}

// ---- whole-set actions ----

TEST(EditorActions, SlotsAndCopiesAnnounceOnlyWhatChanged) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    // The copy makes both slots equal and reports 0 changed parameters. The two edits below then
    // make Drive and Mix the only differences between them.
    EXPECT_EQ(editorCopySlot(es), 0) << "a copy leaves the current set as it is";
    p.editParameter(kDrive, 0.9f);
    p.editParameter(kMix, 0.1f);
    clearHostCalls();
    // Returns how many parameters the switch changed. Each of them gets its own begin, automate
    // and end; equal parameters are passed over in silence.
    EXPECT_EQ(editorSwitchSlot(es), 2);
    EXPECT_TRUE(p.history.slotBActive);
    const std::vector<HostCall> automated = callsOf(audioMasterAutomate);
    ASSERT_EQ(automated.size(), 2u);
    EXPECT_EQ(automated[0].index, kDrive);
    // The host has to receive the value that is valid after the switch, not the 0.9 of the slot
    // just left.
    EXPECT_FLOAT_EQ(automated[0].opt, p.normalizedValue(kDrive));
    EXPECT_EQ(automated[1].index, kMix);
    EXPECT_EQ(callsOf(audioMasterBeginEdit).size(), 2u);
    EXPECT_EQ(callsOf(audioMasterEndEdit).size(), 2u);
}

// ---- feedback form ----

namespace {

float centreX(const LayoutRect& r) {
    return r.x + r.w / 2;
}
float centreY(const LayoutRect& r) {
    return r.y + r.h / 2;
}

} // namespace

TEST(FeedbackForm, TakesTextChoosesACategoryAndCloses) {
    RecordedPlugin plugin;
    EditorState& es = plugin.editor();
    EditorState& e = es;
    openFeedbackForm(e);
    const uint64_t now = editorTickNow();
    // The final 'x' is there to be removed by the Backspace below, leaving "Hi!".
    for (char c : std::string("Hi!x"))
        EXPECT_TRUE(editorWindowChar(es, c, now));
    EXPECT_TRUE(editorWindowChar(es, 8, now)) << "Backspace";
    EXPECT_EQ(std::string(e.feedbackMessage), "Hi!");
    // Space produces no change here, but passing it on could start the host's playback while the
    // user is writing.
    EXPECT_TRUE(editorWindowKeyDown(es, windowsKeyStroke(kVkSpace, false), now))
        << "the form keeps keys";

    const LayoutRect& dsp = kFeedbackForm.categories[1];
    EXPECT_EQ(feedbackFormPress(e, centreX(dsp), centreY(dsp)), kFeedbackPressChanged);
    EXPECT_EQ(
        feedbackFormPress(e, centreX(kFeedbackForm.copyReport), centreY(kFeedbackForm.copyReport)),
        kFeedbackPressCopy);
    // The report is three parts separated by line breaks: the header as one line of JSON, the
    // chosen category, and the message. Choosing categories[1] above gives the second part.
    EXPECT_EQ(feedbackReportText(es),
              "{\"plugin\":\"OrvaneVertexa\",\"version\":\"1.1.1\",\"sr\":48000,"
              "\"preset\":\"Pentagon Glass Hall\"}\nDSP GLITCH\nHi!");
    // Two pixels inside the corner of the panel lies on no control. The press reports nothing, and
    // the form stays open for the next one.
    EXPECT_EQ(feedbackFormPress(e, kFeedbackForm.panel.x + 2, kFeedbackForm.panel.y + 2),
              kFeedbackPressNothing);
    EXPECT_EQ(feedbackFormPress(e, centreX(kFeedbackForm.close), centreY(kFeedbackForm.close)),
              kFeedbackPressClosed);
    EXPECT_FALSE(e.feedbackOpen);
    EXPECT_FALSE(editorWindowKeyDown(es, windowsKeyStroke(kVkSpace, false), now))
        << "keys reach the host again";
}

TEST(FeedbackForm, TheMessageKeepsToItsLimitAndEscapeCloses) {
    RecordedPlugin plugin;
    EditorState& es = plugin.editor();
    EditorState& e = es;
    openFeedbackForm(e);
    // Types five characters more than fit. The surplus is dropped, so the length stops at the
    // limit and the text already written is kept.
    for (int32_t i = 0; i < kFeedbackMessageLimit + 5; ++i)
        feedbackFormChar(e, 'a' + i % 26);
    EXPECT_EQ(e.feedbackLength, kFeedbackMessageLimit);
    EXPECT_FALSE(feedbackFormChar(e, 'z'));
    EXPECT_FALSE(feedbackFormChar(e, 7)) << "control characters are not text";
    // Escape closes the form even when the message is full, and is answered 1 so that the host
    // does not act on it too.
    EXPECT_EQ(plugin.hostKey(27, VKEY_ESCAPE), 1);
    EXPECT_FALSE(e.feedbackOpen);
}

TEST(FeedbackForm, TheHeaderNamesThisBuildAndShowsTheRate) {
    RecordedPlugin plugin;
    PluginInstance& p = *plugin;
    EditorState& es = plugin.editor();
    // The rate is held as a floating-point number but must appear in the header as a whole one,
    // 44100 without decimals.
    p.audio.sampleRate = 44100.0;
    EXPECT_EQ(feedbackReportHeader(es),
              std::string("{\"plugin\":\"OrvaneVertexa\",\"version\":\"") + kProductVersionText +
                  "\",\"sr\":44100,\"preset\":\"Pentagon Glass Hall\"}");
}

TEST(FeedbackForm, HostKeysTypeIntoTheFormInsteadOfReachingTheHost) {
    RecordedPlugin plugin;
    EditorState& es = plugin.editor();
    openFeedbackForm(es);
    // The character and the key code arrive together here, and the form must type one space from
    // them, not two.
    EXPECT_EQ(plugin.hostKey(' ', 7), 1) << "space types a space, it does not start playback";
    EXPECT_EQ(plugin.hostKey('o', 0), 1);
    EXPECT_EQ(plugin.hostKey('k', 0), 1);
    // Backspace comes as a key code without a character. It removes the 'k', and the leading space
    // stays in the message.
    EXPECT_EQ(plugin.hostKey(0, VKEY_BACK), 1);
    EXPECT_EQ(std::string(es.feedbackMessage), " o");
}
