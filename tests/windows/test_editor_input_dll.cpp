// The built DLL's editor driven with real window messages, the way Windows and a host
// deliver them: the parameters are read back through the host record, the host calls are
// recorded, the vault file is read from disk and the clipboard is read back. Positions come
// from the layout tables (linked from the library), scaled to device pixels.
#include "TestPlugin.h"
#include "editor/BrowserLayout.h"
#include "editor/ChassisLayout.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobTable.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginInstance.h"
#include "tests/common/RecordingHost.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The host's frame: a top-level window that records the keys the editor passes up.
std::vector<UINT> gFrameKeys;

// Records the message and still hands it to the default procedure. Tests count entries here, so a
// key stroke sent as down and up adds two.
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
        gFrameKeys.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* frameClass() {
    // The static initialiser registers the class on the first call only; later calls just return
    // the name.
    static const wchar_t* name = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"InputTestFrame";
        RegisterClassW(&wc);
        return L"InputTestFrame";
    }();
    return name;
}

// Timer messages are delivered only while a queue is being read, so the editor's countdowns
// advance during this loop and stand still between plain sends. The body runs at least once, even
// for 0 ms.
void pump(int32_t milliseconds) {
    const ULONGLONG until = GetTickCount64() + ULONGLONG(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(2);
    } while (GetTickCount64() < until);
}

std::wstring vaultPath() {
    wchar_t appData[MAX_PATH] = {};
    GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    return std::wstring(appData) + L"\\OrvaneAudio\\CrashVault\\OrvaneVertexa_session.chnk";
}

std::string readVault() {
    // Binary mode keeps the bytes comparable with chunk(). A file that does not exist reads as an
    // empty string.
    std::ifstream in(vaultPath().c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    // The clipboard owns this handle, so the text is copied out under the lock and the handle is
    // not freed. Any failure on the way gives an empty string.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Shift and Ctrl as GetKeyState will see them: posted and sent key messages do not
// change the keyboard state, so it is set directly.
void holdKey(int virtualKey, bool held) {
    // The whole table is read first so that the other 255 keys keep their state. 0x80 is the bit
    // that marks a key as down.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[virtualKey] = held ? 0x80 : 0;
    SetKeyboardState(state);
}

// Gives each test its own plug-in instance with an open editor inside the shared frame. Tests act
// through window messages or dispatcher calls and then read parameters, the state chunk, recorded
// host calls and the vault file.
class EditorInput : public testing::Test {
  protected:
    void SetUp() override {
        // Must come before the entry point is called: an instance can recover a vault it finds at
        // start-up, and one left by the previous test would leak into this one.
        DeleteFileW(vaultPath().c_str());
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(GetProcAddress(pluginModule(), "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        effect = entry(recordingHost);
        ASSERT_NE(effect, nullptr);
        call(effOpen);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(call(effEditOpen, 0, 0, frame), 1);
        editor = FindWindowExW(frame, nullptr, L"OrvaneVertexaEditorWndClass", nullptr);
        ASSERT_NE(editor, nullptr);
        // Lets the messages from opening the window run, then empties both recorders, so a test
        // counts only what it caused itself.
        pump(30);
        clearHostCalls();
        gFrameKeys.clear();
    }
    void TearDown() override {
        // The key state belongs to the thread and outlives the test, so a test that stops early
        // with Ctrl held would otherwise turn later key strokes into shortcuts.
        holdKey(VK_CONTROL, false);
        holdKey(VK_SHIFT, false);
        // effect is null when SetUp failed before creating it. A test may already have closed the
        // editor, in which case effEditClose arrives a second time here.
        if (effect) {
            call(effEditClose);
            call(effClose);
        }
    }
    // One frame serves every test: destroying a top-level window takes Wine seconds.
    static void SetUpTestSuite() {
        frame = CreateWindowExW(0, frameClass(), L"host", WS_OVERLAPPEDWINDOW, 0, 0, 1300, 800,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Shows the frame without activating it.
        ShowWindow(frame, SW_SHOWNOACTIVATE);
    }
    static void TearDownTestSuite() {
        if (frame) DestroyWindow(frame);
        frame = nullptr;
    }

    // The last dispatcher argument is fixed at 0 here, so a test that passes key modifiers in it
    // has to call the dispatcher directly.
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }
    float value(int32_t index) const { return effect->getParameter(effect, index); }
    // The bytes are copied at once, so a chunk kept in a variable does not depend on the plug-in's
    // buffer. Comparing two chunks compares the whole saved state.
    std::string chunk() {
        const char* data = nullptr;
        const intptr_t size = call(effGetChunk, 0, 0, &data);
        return data ? std::string(data, size_t(size)) : std::string();
    }

    // Logical positions of the tables at the editor's zoom, in device pixels.
    float zoom = 1.0f;
    // At zoom 0.8 a logical 100 becomes pixel 80. The test has to set zoom itself after clicking
    // the zoom dot; the helper does not ask the editor.
    LPARAM at(float x, float y) const {
        return MAKELPARAM(int(std::lround(x * zoom)), int(std::lround(y * zoom)));
    }
    LPARAM knob(int32_t k) const { return at(kKnobs[k].x, kKnobs[k].y); }
    LPARAM topBar(int32_t i) const {
        return at(kTopBarButtons[i].x + kTopBarButtons[i].width / 2,
                  kTopBarButtonY + kTopBarButtonHeight / 2);
    }
    LPARAM centre(const LayoutRect& r) const { return at(r.x + r.w / 2, r.y + r.h / 2); }
    LPARAM dot(int32_t i) const {
        return at(kWindowDots[i].x + kWindowDotSize / 2, kWindowDots[i].y + kWindowDotSize / 2);
    }

    // SendMessageW returns after the window procedure has handled the message, so results can be
    // checked on the next line without pumping.
    void send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        SendMessageW(editor, message, wParam, lParam);
    }
    void click(LPARAM where) {
        send(WM_MOUSEMOVE, 0, where);
        send(WM_LBUTTONDOWN, MK_LBUTTON, where);
        send(WM_LBUTTONUP, 0, where);
    }
    // The low 1 is the repeat count; the two top bits on the release say that the key was down and
    // is now going up. Sent messages bypass TranslateMessage, so no WM_CHAR follows.
    void key(UINT virtualKey) {
        send(WM_KEYDOWN, virtualKey, 1);
        send(WM_KEYUP, virtualKey, LPARAM(0xC0000001u));
    }
    // Digits and capital letters share their codes with the virtual keys, so they pass straight
    // through. Lower-case letters must not be used: 'a' is 0x61, the code of numpad 1.
    void typeKeys(const char* keys) {
        for (const char* k = keys; *k; ++k)
            key(*k == '.' ? VK_OEM_PERIOD : *k == '\r' ? VK_RETURN : UINT(*k));
    }
    // dy is in device pixels and is not scaled by zoom; negative is up, which raises a knob. One
    // move covers the whole distance.
    void drag(LPARAM from, int32_t dy) {
        send(WM_LBUTTONDOWN, MK_LBUTTON, from);
        send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(LOWORD(from), HIWORD(from) + dy));
        send(WM_LBUTTONUP, 0, MAKELPARAM(LOWORD(from), HIWORD(from) + dy));
    }

    AEffect* effect = nullptr;
    static HWND frame;
    HWND editor = nullptr;
};

HWND EditorInput::frame = nullptr;

// These index kKnobs, not the parameters. The parameter is kKnobs[k].parameter, or kDrive for the
// drive knob.
constexpr int32_t kDriveKnob = 4, kSidesKnob = 0;

} // namespace

// Typed numbers are percentages here: 50 gives 0.5. For the other knob 12.5 lies beyond its range
// and ends at 1.0.
TEST_F(EditorInput, ATypedValueIsSetClampedAndAutomatedExactlyOnce) {
    struct Case {
        int32_t knob;
        const char* typed;
        float expected;
    } cases[] = {{kDriveKnob, "50\r", 0.5f}, {kSidesKnob, "12.5\r", 1.0f}};
    for (const Case& c : cases) {
        // The press chooses which knob the typing goes to. The recorder is cleared after it, so
        // the single begin, automate and end counted below belong to the typed value.
        click(knob(c.knob));
        clearHostCalls();
        typeKeys(c.typed);
        const int32_t parameter = kKnobs[c.knob].parameter;
        EXPECT_FLOAT_EQ(value(parameter), c.expected) << c.typed;
        const std::vector<HostCall> automated = callsOf(audioMasterAutomate);
        ASSERT_EQ(automated.size(), 1u) << c.typed;
        EXPECT_EQ(automated[0].index, parameter);
        EXPECT_FLOAT_EQ(automated[0].opt, c.expected);
        EXPECT_EQ(callsOf(audioMasterBeginEdit, parameter).size(), 1u);
        EXPECT_EQ(callsOf(audioMasterEndEdit, parameter).size(), 1u);
        EXPECT_TRUE(gFrameKeys.empty()) << "the editor used every key";
    }
}

// Two strokes, each with a down and an up, make the four messages expected. Through the dispatcher
// the same refusal is a return value of 0.
TEST_F(EditorInput, KeysTheEditorDoesNotUseReachTheHostsWindow) {
    key(VK_SPACE);
    key('5'); // no knob was pressed: digits are the host's too
    EXPECT_EQ(gFrameKeys.size(), 4u);
    EXPECT_EQ(SendMessageW(editor, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTALLKEYS));
    EXPECT_EQ(call(effEditKeyDown, '5', 0), 0);
}

// Some hosts offer a key through effEditKeyDown and also let the window message through. The
// second arrival of '3' has to be dropped; counted twice, the entry would read 33 and set 0.33.
TEST_F(EditorInput, AKeyFromTheHostAndFromTheWindowActsOnce) {
    const float before = value(kDrive);
    click(knob(kDriveKnob));
    EXPECT_EQ(call(effEditKeyDown, '3', 0), 1);
    send(WM_KEYDOWN, '3', 1); // the same stroke, dispatched after the host saw it
    EXPECT_EQ(call(effEditKeyDown, 0, VKEY_RETURN), 1);
    EXPECT_FLOAT_EQ(value(kDrive), 0.03f) << "3 %, not 33 %; it was " << before;
}

TEST_F(EditorInput, TheZoomDotResizesAndTellsTheHost) {
    click(dot(kDotZoom));
    // The width travels in index and the height in value: 80 % of 1240 by 760 is 992 by 608.
    std::vector<HostCall> sized = callsOf(audioMasterSizeWindow);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].index, 992);
    EXPECT_EQ(sized[0].value, 608);
    RECT client = {};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 992);
    EXPECT_EQ(client.bottom, 608);

    // The dot has moved with the zoom, so the second click needs the new scale to hit it. That
    // click returns to full size.
    zoom = 0.8f;
    click(dot(kDotZoom));
    sized = callsOf(audioMasterSizeWindow);
    ASSERT_EQ(sized.size(), 2u);
    EXPECT_EQ(sized[1].index, 1240);
    EXPECT_EQ(sized[1].value, 760);
}

TEST_F(EditorInput, AKnobDragAtZoomEightyCountsLogicalPixels) {
    click(dot(kDotZoom));
    zoom = 0.8f;
    const float before = value(kDrive);
    // 50 / 0.8 = 62.5 logical pixels give 0.3, or 0.0048 per pixel. Counting device pixels instead
    // would give 0.24, far outside the tolerance.
    drag(knob(kDriveKnob), -50); // 62.5 logical pixels
    EXPECT_NEAR(value(kDrive), before + 0.3f, 1e-4f);
}

TEST_F(EditorInput, TheVaultIsWrittenAtAKnobReleaseAndThirtyTicksAfterAClick) {
    // Nothing is pumped between the drag and the read, so the file must have been written while
    // the release was handled.
    drag(knob(kDriveKnob), -40);
    EXPECT_EQ(readVault(), chunk()) << "written at once by the release";

    click(centre(kOutputToggles[1].rect)); // MATCH: a click edit
    const std::string afterClick = chunk();
    ASSERT_NE(afterClick, readVault());
    // 30 ticks of 16 ms take 480 ms. 150 ms covers about nine of them, and the 1500 ms below
    // leaves ample room for a slow timer.
    pump(150); // fewer than 30 ticks of 16 ms
    EXPECT_NE(readVault(), afterClick) << "not before the countdown ran out";
    pump(1500);
    EXPECT_EQ(readVault(), afterClick);
}

TEST_F(EditorInput, APendingAutosaveIsWrittenWhenTheEditorCloses) {
    click(centre(kOutputToggles[0].rect));
    const std::string edited = chunk();
    EXPECT_NE(readVault(), edited);
    // No message loop has run since the click, so the countdown cannot have finished; closing has
    // to write the file itself.
    call(effEditClose);
    EXPECT_EQ(readVault(), edited);
}

TEST_F(EditorInput, RecoverLoadsTheVaultFoundAtStartUpNotTheInstancesOwnSaves) {
    // The state a crashed session left: program 8 with its own values.
    call(effSetProgram, 0, 7);
    const std::string crashed = chunk();
    // The old instance is closed before the file is written, because closing an editor can write
    // the vault and would replace the planted state. The inner block then closes the stream before
    // the new instance looks for the file.
    call(effEditClose);
    call(effClose);
    {
        std::ofstream out(vaultPath().c_str(), std::ios::binary);
        out << crashed;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    // Stored in the fixture's own members, so the helpers and TearDown work on the new instance.
    // The editor handle must be looked up again, since the old window is gone.
    effect =
        reinterpret_cast<Entry>(GetProcAddress(pluginModule(), "VSTPluginMain"))(recordingHost);
    ASSERT_EQ(call(effEditOpen, 0, 0, frame), 1);
    editor = FindWindowExW(frame, nullptr, L"OrvaneVertexaEditorWndClass", nullptr);
    ASSERT_NE(editor, nullptr);

    // This replaces the file on disk, so Recover can only succeed from a copy taken before the
    // drag.
    drag(knob(kDriveKnob), -40); // the first release after the crash writes the vault
    EXPECT_NE(readVault(), crashed);
    clearHostCalls();
    click(topBar(kRecoverButton));
    EXPECT_EQ(chunk(), crashed);
    // Program numbers count from 0, so 7 is the eighth program.
    EXPECT_EQ(call(effGetProgram), 7);
    EXPECT_FALSE(callsOf(audioMasterAutomate).empty()) << "the host hears the changed values";
    EXPECT_EQ(callsOf(audioMasterUpdateDisplay).size(), 1u);
}

TEST_F(EditorInput, SlotsAndUndoThroughClicksAndKeys) {
    drag(knob(kDriveKnob), -50);
    const float first = value(kDrive);
    // Copies the first drag's value to slot B. The second drag then changes slot A alone, which
    // leaves the two slots with different values to switch between.
    click(topBar(4)); // A -> B
    drag(knob(kDriveKnob), -50);
    const float second = value(kDrive);
    ASSERT_NE(first, second);
    clearHostCalls();
    click(topBar(3)); // slot B holds the copy
    EXPECT_FLOAT_EQ(value(kDrive), first);
    // A slot switch must report the changed parameter once, with the value now in force.
    ASSERT_EQ(callsOf(audioMasterAutomate, kDrive).size(), 1u);
    EXPECT_FLOAT_EQ(callsOf(audioMasterAutomate, kDrive)[0].opt, first);
    click(topBar(3));
    EXPECT_FLOAT_EQ(value(kDrive), second);

    holdKey(VK_CONTROL, true);
    key('Z');
    EXPECT_FLOAT_EQ(value(kDrive), first) << "undo returns to before the second drag";
    key('Y');
    EXPECT_FLOAT_EQ(value(kDrive), second);
    holdKey(VK_CONTROL, false);
    EXPECT_TRUE(gFrameKeys.empty());
}

TEST_F(EditorInput, TheWheelStepsOncePerNotchAtScreenCoordinates) {
    const float before = value(kDrive);
    // Wheel messages carry screen coordinates, unlike the other mouse messages, so the knob's
    // position is converted. The table position is used unscaled because this test stays at zoom
    // 1.
    POINT p = {LONG(kKnobs[kDriveKnob].x), LONG(kKnobs[kDriveKnob].y)};
    ClientToScreen(editor, &p);
    const LPARAM screen = MAKELPARAM(p.x, p.y);
    // A notch is 120. Three messages of 40 add up to one: the first two change nothing but must be
    // remembered, and the third makes one step of 0.025.
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 40), screen);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 40), screen);
    EXPECT_FLOAT_EQ(value(kDrive), before);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, 40), screen);
    EXPECT_NEAR(value(kDrive), before + 0.025f, 1e-6f);
}

TEST_F(EditorInput, ALostCaptureEndsTheDrag) {
    const LPARAM from = knob(kDriveKnob);
    send(WM_LBUTTONDOWN, MK_LBUTTON, from);
    EXPECT_EQ(GetCapture(), editor);
    // Takes the mouse away in mid-drag without any button release. The gesture must still be
    // closed exactly once, or the host would go on treating the parameter as being held.
    send(WM_CANCELMODE);
    const float after = value(kDrive);
    // The button is still flagged as down, so the editor has to know from its own state that the
    // drag is over.
    send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(LOWORD(from), HIWORD(from) - 80));
    EXPECT_FLOAT_EQ(value(kDrive), after) << "no drag goes on";
    EXPECT_EQ(callsOf(audioMasterEndEdit, kDrive).size(), 1u);
    EXPECT_EQ(readVault(), chunk()) << "ended as a release ends it";
}

TEST_F(EditorInput, ADoubleClickResetsAKnob) {
    drag(knob(kDriveKnob), -60);
    // Windows delivers a double click in this order, with the second press as WM_LBUTTONDBLCLK in
    // place of another WM_LBUTTONDOWN. The earlier drag moves the value away first, so the reset
    // has something to do.
    send(WM_LBUTTONDOWN, MK_LBUTTON, knob(kDriveKnob));
    send(WM_LBUTTONUP, 0, knob(kDriveKnob));
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, knob(kDriveKnob));
    send(WM_LBUTTONUP, 0, knob(kDriveKnob));
    EXPECT_FLOAT_EQ(value(kDrive), parameterRow(kDrive)->resetNormalized);
}

TEST_F(EditorInput, TheFeedbackFormOpensTakesTextCopiesItsReportAndCloses) {
    click(topBar(6));
    const intptr_t program = call(effGetProgram);
    click(topBar(2));
    EXPECT_EQ(call(effGetProgram), program) << "the open form takes every press";
    for (char c : std::string("Hum at 12 "))
        send(WM_CHAR, WPARAM(c), 1);
    // Removes the trailing space, which is why the report below ends in "Hum at 12".
    send(WM_CHAR, 8, 1); // Backspace
    // A key-down without its character adds no text, yet the form must still keep it from the
    // host.
    key(VK_SPACE);
    EXPECT_TRUE(gFrameKeys.empty()) << "typing does not reach the host";
    click(centre(kFeedbackForm.categories[1]));
    click(centre(kFeedbackForm.copyReport));
    // The report is a JSON line, the chosen category and the typed text, separated by CR LF as
    // Windows text expects.
    EXPECT_EQ(clipboardText(), L"{\"plugin\":\"OrvaneVertexa\",\"version\":\"1.1.1\",\"sr\":48000,"
                               L"\"preset\":\"Pentagon Glass Hall\"}\r\nDSP GLITCH\r\nHum at 12");
    click(centre(kFeedbackForm.close));
    // The same click that did nothing under the form now steps by one, which shows that it was the
    // form that held it back.
    click(topBar(2));
    EXPECT_EQ(call(effGetProgram), program + 1) << "the editor answers presses again";
}

// ---- edits a producer can trust: each case through the window procedure and the dispatcher

constexpr int32_t kMixKnob = 9;

TEST_F(EditorInput, EveryCtrlZUndoesExactlyOneEdit) {
    const float drive = value(kDrive), mix = value(kMix);
    // Two typed values, each after a press on its knob.
    click(knob(kDriveKnob));
    typeKeys("12\r");
    click(knob(kMixKnob));
    typeKeys("34\r");
    ASSERT_FLOAT_EQ(value(kDrive), 0.12f);
    ASSERT_FLOAT_EQ(value(kMix), 0.34f);
    // A burst of wheel notches on MIX.
    POINT p = {LONG(kKnobs[kMixKnob].x), LONG(kKnobs[kMixKnob].y)};
    ClientToScreen(editor, &p);
    // Four full notches in a row, with no other edit between them, have to collapse into one undo
    // step.
    for (int notch = 0; notch < 4; ++notch)
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(p.x, p.y));
    ASSERT_GT(value(kMix), 0.34f);

    holdKey(VK_CONTROL, true);
    // Undo walks back from the newest edit: MIX from the wheel value to 0.34, MIX to its starting
    // value, then DRIVE. Checking both knobs shows that no step takes a neighbour with it.
    key('Z');
    EXPECT_FLOAT_EQ(value(kMix), 0.34f) << "the whole wheel burst, nothing more";
    EXPECT_FLOAT_EQ(value(kDrive), 0.12f);
    key('Z');
    EXPECT_FLOAT_EQ(value(kMix), mix) << "the second typed value";
    EXPECT_FLOAT_EQ(value(kDrive), 0.12f);
    key('Z');
    EXPECT_FLOAT_EQ(value(kDrive), drive) << "the first typed value";
    holdKey(VK_CONTROL, false);
}

// Every button of the top bar and the chassis is one edit: the host hears it inside its
// own gesture, and one Ctrl+Z takes back that button and nothing before it.
TEST_F(EditorInput, EveryButtonIsOneGestureAndOneUndoStep) {
    struct Case {
        const char* label;
        int32_t parameter;
        LPARAM where;
    };
    // The positions are computed while the fixture's zoom is 1. The note and octave buttons both
    // write kTuneMidi, so they share a parameter but are separate cases.
    const Case cases[] = {
        {"BYPASS", kBypass, topBar(kTopBarBypass)},
        {"a shape mode", kShapeMode, centre(kShapeModeButtons[0].rect)},
        {"a note", kTuneMidi, centre(kNoteButtons[7].rect)},
        {"an octave", kTuneMidi, centre(kOctaveButtons[3].rect)},
        {"an output switch", kOutputToggles[0].parameter, centre(kOutputToggles[0].rect)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An edit before the button, which its Ctrl+Z must leave alone.
        click(knob(kDriveKnob));
        typeKeys("21\r");
        ASSERT_FLOAT_EQ(value(kDrive), 0.21f);
        const std::string before = chunk();
        clearHostCalls();
        click(c.where);
        ASSERT_NE(chunk(), before) << "the button changed the sound";
        // Keeps the gesture calls for this parameter in the order they came. Comparing the whole
        // list catches a missing, repeated or misplaced call at once.
        std::vector<int32_t> heard;
        for (const HostCall& call : hostCalls())
            if (call.index == c.parameter &&
                (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterAutomate ||
                 call.opcode == audioMasterEndEdit))
                heard.push_back(call.opcode);
        EXPECT_EQ(heard, (std::vector<int32_t>{audioMasterBeginEdit, audioMasterAutomate,
                                               audioMasterEndEdit}));
        holdKey(VK_CONTROL, true);
        key('Z');
        holdKey(VK_CONTROL, false);
        // Comparing the full chunk also catches a side effect on some other parameter. It means
        // that the next case starts from the same sound, too.
        EXPECT_EQ(chunk(), before) << "one Ctrl+Z undoes the button only";
        EXPECT_FLOAT_EQ(value(kDrive), 0.21f);
    }
}

TEST_F(EditorInput, AProgramClickCanBeUndone) {
    click(topBar(2)); // ">"
    ASSERT_EQ(call(effGetProgram), 1);
    holdKey(VK_CONTROL, true);
    key('Z');
    holdKey(VK_CONTROL, false);
    EXPECT_EQ(call(effGetProgram), 0);
}

TEST_F(EditorInput, AProgramStepIsKeptForRecover) {
    click(topBar(2)); // ">", no knob edit
    const std::string stepped = chunk();
    // The countdown of 30 ticks takes about 480 ms, so 1200 ms is more than twice what is needed.
    pump(1200); // the timer sees the new state, counts down and saves
    EXPECT_EQ(readVault(), stepped);
}

TEST_F(EditorInput, KeysOverTheBrowserNeverReachTheHiddenEntry) {
    const float drive = value(kDrive);
    click(knob(kDriveKnob)); // the entry's target
    click(topBar(1));        // the program label opens the browser
    gFrameKeys.clear();
    // With the browser open, all three strokes must pass by the drive entry. Each is a down and an
    // up, hence the six messages, and the dispatcher route below must refuse its keys as well.
    typeKeys("12\r");
    EXPECT_FLOAT_EQ(value(kDrive), drive);
    EXPECT_EQ(gFrameKeys.size(), 6u) << "three strokes passed on to the host";
    EXPECT_EQ(call(effEditKeyDown, '4', 0), 0);
    EXPECT_EQ(call(effEditKeyDown, 0, VKEY_RETURN), 0);
    EXPECT_FLOAT_EQ(value(kDrive), drive);
}

TEST_F(EditorInput, AReturnAfterAPressIsNeverTakenForAnEcho) {
    click(knob(kDriveKnob));
    typeKeys("40\r");
    ASSERT_FLOAT_EQ(value(kDrive), 0.4f);
    click(knob(kMixKnob));
    // The Return that ended the typing came through the window, so a later Return from the host
    // could be mistaken for its second arrival. After a new press and another key it has to count
    // as a fresh stroke, and with nothing typed it is refused.
    key(VK_F5); // a key the editor does not use
    EXPECT_EQ(call(effEditKeyDown, 0, VKEY_RETURN), 0) << "nothing typed: the host's key";
}

TEST_F(EditorInput, HostKeysWithCtrlUndoAndRedo) {
    const float drive = value(kDrive);
    drag(knob(kDriveKnob), -40);
    const float dragged = value(kDrive);
    ASSERT_NE(dragged, drive);
    // The last argument carries the modifiers. Both 8 and 4 count as Ctrl, matching the command
    // and control keys, and the letter works in either case.
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'z', 0, nullptr, 8.0f), 1);
    EXPECT_FLOAT_EQ(value(kDrive), drive);
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'Y', 0, nullptr, 4.0f), 1);
    EXPECT_FLOAT_EQ(value(kDrive), dragged);
    EXPECT_EQ(effect->dispatcher(effect, effEditKeyDown, 'z', 0, nullptr, 0.0f), 0)
        << "without Ctrl it is the host's key";
}

TEST_F(EditorInput, TheRedDotLeavesALineAndAClickBringsTheEditorBack) {
    click(dot(kDotHide));
    EXPECT_TRUE(IsWindowVisible(editor)) << "the host's frame is never left empty";
    // This click is spent on bringing the editor back. The value is read after it, so the drag
    // alone accounts for the change.
    click(knob(kDriveKnob));
    EXPECT_TRUE(IsWindowVisible(editor));
    const float before = value(kDrive);
    drag(knob(kDriveKnob), -40);
    EXPECT_NE(value(kDrive), before) << "the editor answers again";
}

// ---- user presets, saved and loaded through the editor's own window

TEST_F(EditorInput, AUserPresetIsSavedFromTheBrowserListedLoadedAndUndone) {
    wchar_t appData[MAX_PATH] = {};
    GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    const std::wstring file = std::wstring(appData) + L"\\OrvaneAudio\\Presets\\Night Drive.ovtx";
    // A file left by an earlier run would make the existence check below pass without any save.
    DeleteFileW(file.c_str());

    drag(knob(kDriveKnob), -50);
    const float saved = value(kDrive);
    click(topBar(1)); // the program label opens the browser
    click(centre(kBrowserSave));
    // Each letter arrives as a real keyboard sends it, first the key and then the character. The
    // virtual key for a lower-case letter is its capital: 'i' is 105, minus 32 is 73, 'I'.
    for (const char* c = "Night Drive"; *c; ++c) {
        send(WM_KEYDOWN, WPARAM(*c >= 'a' && *c <= 'z' ? *c - 32 : *c), 1);
        send(WM_CHAR, WPARAM(*c), 1);
    }
    send(WM_KEYDOWN, VK_RETURN, 1);
    send(WM_CHAR, 13, 1);
    EXPECT_TRUE(gFrameKeys.empty()) << "no key typed into the name reached the host";
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "the file is there";

    // Another sound, then the saved one from its row.
    click(topBar(2)); // ">"
    // The program stepped to must have another drive value, or loading the preset would prove
    // nothing.
    ASSERT_NE(value(kDrive), saved);
    clearHostCalls();
    click(centre(browserListRect(0)));
    EXPECT_FLOAT_EQ(value(kDrive), saved);
    // Reads the DLL's own object directly, which works only while the test and the DLL are built
    // with the same PluginInstance layout.
    auto* instance = static_cast<PluginInstance*>(effect->object);
    EXPECT_EQ(instance->programs.shownUserPreset(), "Night Drive") << "the top bar names it";
    EXPECT_EQ(callsOf(audioMasterUpdateDisplay).size(), 1u)
        << "the host re-reads, as for a program";

    key(VK_ESCAPE); // the browser takes only its own keys: closed, Ctrl+Z is the editor's
    holdKey(VK_CONTROL, true);
    key('Z');
    holdKey(VK_CONTROL, false);
    EXPECT_NE(value(kDrive), saved) << "Ctrl+Z undoes the load";
    EXPECT_TRUE(instance->programs.shownUserPreset().empty())
        << instance->programs.shownUserPreset();
    // Removes the preset so that it does not appear in the browser list of later tests.
    DeleteFileW(file.c_str());
}
