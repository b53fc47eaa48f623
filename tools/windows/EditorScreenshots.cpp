// Screenshots of the editor in named states, for looking at and for the README. Each
// state gets a fresh instance, is reached the way a user or host would reach it (clicks,
// drags and keys sent to the window, audio through the audio callback, parameters
// through the host record), and is captured with api().PrintWindow. The clicks aim at the
// middles of the controls as the editor's own layout tables place them.
#include "editor/BrowserLayout.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobTable.h"
#include "plugin/PluginInstance.h"
#include "tools/windows/EditorHarness.h"
#include "tools/windows/EditorTools.h"
#include <cstdio>
#include <cwchar>
#include <string>

int runPaintBench(const std::wstring& dll, int32_t paints); // EditorPaintBench.cpp

namespace {

// The states name points in logical pixels of the editor at zoom 100 %; the window itself
// is sized in device pixels, so on a scaled display each point is scaled the same way.
void mouseAt(HWND editor, UINT message, int32_t x, int32_t y, WPARAM keys = 0) {
    const int32_t dpi = int32_t(api().GetDpiForSystem());
    sendMouse(editor, message, x * dpi / 96, y * dpi / 96, keys);
}

void mouseAt(HWND editor, UINT message, const LayoutRect& r, WPARAM keys = 0) {
    mouseAt(editor, message, int32_t(rectCentreX(r)), int32_t(rectCentreY(r)), keys);
}

void click(HWND editor, const LayoutRect& r) {
    mouseAt(editor, WM_MOUSEMOVE, r);
    mouseAt(editor, WM_LBUTTONDOWN, r, MK_LBUTTON);
    mouseAt(editor, WM_LBUTTONUP, r);
}

void stateFresh(EditorSession&) {}

void stateAnimated(EditorSession& s) {
    feedAudio(s.effect, 1.5);
}

void stateBrowser(EditorSession& s) {
    click(s.editor, topBarButtonRect(kTopBarProgram));   // the program label opens the browser
    click(s.editor, browserCategoryRect(4));             // the fourth category
    mouseAt(s.editor, WM_MOUSEMOVE, browserListRect(3)); // hover the fourth list row
}

// Saves what plays under `name` through the browser's SAVE and name field. A second
// Return confirms the replace question a name already saved by an earlier run asks.
void saveThroughBrowser(EditorSession& s, const char* name) {
    click(s.editor, kBrowserSave);
    for (const char* c = name; *c; ++c)
        api().SendMessageW(s.editor, WM_CHAR, WPARAM(*c), 1);
    for (int i = 0; i < 2; ++i)
        api().SendMessageW(s.editor, WM_CHAR, WPARAM(13), 1);
}

void stateBrowserUser(EditorSession& s) {
    click(s.editor, topBarButtonRect(kTopBarProgram)); // the program label opens the browser
    saveThroughBrowser(s, "Deep Glass Drone");
    click(s.editor, topBarButtonRect(kTopBarNext));
    saveThroughBrowser(s, "Bright Star Lead");
    click(s.editor, topBarButtonRect(kTopBarNext));
    click(s.editor, topBarButtonRect(kTopBarNext));
    saveThroughBrowser(s, "Wooden Pluck Kit");
}

void stateKnobEntry(EditorSession& s) {
    // Drag DRIVE up by 40 px and type 62 while the button is still down.
    const KnobLayout& drive = kKnobs[knobForParameter(kDrive)];
    const int32_t x = int32_t(drive.x), y = int32_t(drive.y);
    mouseAt(s.editor, WM_MOUSEMOVE, x, y);
    mouseAt(s.editor, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    mouseAt(s.editor, WM_MOUSEMOVE, x, y - 40, MK_LBUTTON);
    sendKey(s.editor, '6');
    sendKey(s.editor, '2');
}

void stateFeedback(EditorSession& s) {
    click(s.editor, topBarButtonRect(kTopBarFeedback));
    click(s.editor, kFeedbackForm.categories[1]); // DSP GLITCH
    for (const char* c = "Soft crackle on program 12 at 44.1 kHz when Drive passes 80 %."; *c; ++c)
        api().SendMessageW(s.editor, WM_CHAR, WPARAM(*c), 1);
}

void stateZoom(EditorSession& s) {
    click(s.editor, windowDotRect(kDotZoom)); // the amber dot
}

void stateHidden(EditorSession& s) {
    click(s.editor, windowDotRect(kDotHide)); // the red dot
}
void stateBypass(EditorSession& s) {
    s.effect->setParameter(s.effect, kBypass, 1.0f);
}

// An update service whose last check found a newer release.
struct NewerReleaseFound final : UpdateGuest {
    bool updateAvailable() const override { return true; }
    bool runUpdateFlow(void*) override { return true; }
    void closeUpdatePanel() override {}
    void closeAndRelease(void (*release)(void*), void* context) override { release(context); }
};

void stateUpdate(EditorSession& s) {
    // No host can make a release check succeed offline: the tool is built from the same
    // tree as the DLL and puts in an update service that found one.
    static_cast<PluginInstance*>(s.effect->object)->updateClient =
        std::make_unique<NewerReleaseFound>();
}

// An edit's timed save makes RECOVER appear: a picture taken before it or after it would
// depend on how fast this machine paints, so every picture waits for that save (bounded).
void waitForTheTimedSave(EditorSession& s) {
    const auto* instance = static_cast<const PluginInstance*>(s.effect->object);
    const ULONGLONG until = GetTickCount64() + 3000;
    while (GetTickCount64() < until && instance->vault.saveOwed())
        pumpMessages(20);
}

struct NamedState {
    const wchar_t* name;
    void (*reach)(EditorSession&);
};

const NamedState kStates[] = {
    {L"fresh", stateFresh},
    {L"animated", stateAnimated},
    {L"browser", stateBrowser},
    {L"knob-entry", stateKnobEntry},
    {L"zoom-80", stateZoom},
    {L"bypass", stateBypass},
    {L"update", stateUpdate},
    {L"feedback", stateFeedback},
    {L"browser-user", stateBrowserUser},
    {L"hidden", stateHidden},
};

int runScreenshots(const std::wstring& dll, const std::wstring& dir, const std::wstring& only) {
    CreateDirectoryW(dir.c_str(), nullptr);
    // The folder's own separator, so the paths printed read like the one given.
    const wchar_t* separator =
        dir.find(L'\\') == std::wstring::npos && dir.find(L'/') != std::wstring::npos ? L"/"
                                                                                      : L"\\";
    int written = 0;
    for (const NamedState& state : kStates) {
        if (!only.empty() && only != state.name) continue;
        EditorSession session;
        std::string error;
        if (!openEditorSession(dll, session, error)) {
            std::fprintf(stderr, "screenshots: %s\n", error.c_str());
            return 1;
        }
        state.reach(session);
        pumpMessages(120);
        waitForTheTimedSave(session);
        CapturedImage image;
        // On a scaled display the files say so: editor-fresh-200.png at 192 dpi.
        const UINT dpi = api().GetDpiForSystem();
        const std::wstring scaled = dpi == 96 ? L"" : L"-" + std::to_wstring(dpi * 100 / 96);
        const std::wstring path = dir + separator + L"editor-" + state.name + scaled + L".png";
        const bool ok = captureEditor(session.editor, image) && savePng(image, path);
        closeEditorSession(session);
        if (!ok) {
            std::fprintf(stderr, "screenshots: cannot capture the state %ls\n", state.name);
            return 1;
        }
        std::printf("%ls: %dx%d -> %ls\n", state.name, image.width, image.height, path.c_str());
        ++written;
    }
    if (written == 0) {
        std::fprintf(stderr, "screenshots: no state named %ls\n", only.c_str());
        return 2;
    }
    return 0;
}

} // namespace

int runEditorToolsIfAsked(int argc, wchar_t** argv) {
    std::wstring dll, shots, only;
    int32_t benchPaints = 0;
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--screenshots" && i + 1 < argc) {
            shots = argv[++i];
            asked = true;
        } else if (a == L"--state" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == L"--paint-bench") {
            asked = true;
            benchPaints = 200;
            if (i + 1 < argc && std::wcstol(argv[i + 1], nullptr, 10) > 0)
                benchPaints = int32_t(std::wcstol(argv[++i], nullptr, 10));
        } else if (dll.empty() && a.rfind(L"--", 0) != 0) {
            dll = a;
        }
    }
    if (!asked) return -1;
    if (dll.empty()) {
        std::fprintf(stderr, "missing the plug-in path (try --help)\n");
        return 2;
    }
    if (!shots.empty()) return runScreenshots(dll, shots, only);
    return runPaintBench(dll, benchPaints);
}
