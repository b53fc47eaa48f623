// The Linux editor's pictures and paint times, through the .so in a frame window of this
// tool's own on the X display it is given (scripts/build.sh starts one with xvfb-run).
//
//   vertexa-editor-x11 PLUGIN.so --screenshots DIR [--state NAME] [--dpi DPI]
//   vertexa-editor-x11 PLUGIN.so --paint-bench [PAINTS]
//
// Each named state gets a fresh instance and is reached as a user or host would reach it
// (clicks, drags and keys through the X server, audio through the audio callback,
// parameters through the host record), the clicks aimed at the middles of the controls as
// the editor's own layout tables place them, as on Windows.
#include "editor/BrowserLayout.h"
#include "editor/EditorSession.h"
#include "editor/FeedbackForm.h"
#include "editor/HeaderLayout.h"
#include "editor/KnobTable.h"
#include "plugin/PluginInstance.h"
#include "tools/native/EditorHostX11.h"
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

// Last: it brings the X headers, whose macros (None, Bool) would clash with names above.
#include "editor/EditorWindowX11.h"

namespace {

float gScale = 1.0f; // the desktop's scale: points of the states are logical pixels

void mouseAt(const EditorHostX11& h, int32_t x, int32_t y) {
    h.moveTo(int32_t(float(x) * gScale), int32_t(float(y) * gScale));
}

void click(const EditorHostX11& h, const LayoutRect& r) {
    h.click(int32_t(rectCentreX(r) * gScale), int32_t(rectCentreY(r) * gScale));
}

void stateFresh(EditorHostX11&) {}

void stateAnimated(EditorHostX11& h) {
    h.feedAudio(1.5);
}

void stateBrowser(EditorHostX11& h) {
    click(h, topBarButtonRect(kTopBarProgram)); // the program label opens the browser
    click(h, browserCategoryRect(4));           // the fourth category
    const LayoutRect row = browserListRect(3);  // hover the fourth list row
    mouseAt(h, int32_t(rectCentreX(row)), int32_t(rectCentreY(row)));
}

// Saves what plays under `name` through the browser's SAVE and name field. A second
// Return confirms the replace question a name already saved by an earlier run asks.
void saveThroughBrowser(EditorHostX11& h, const char* name) {
    click(h, kBrowserSave);
    h.type(name);
    h.key(XK_Return);
    h.key(XK_Return);
}

void stateBrowserUser(EditorHostX11& h) {
    click(h, topBarButtonRect(kTopBarProgram));
    saveThroughBrowser(h, "Deep Glass Drone");
    click(h, topBarButtonRect(kTopBarNext));
    saveThroughBrowser(h, "Bright Star Lead");
    click(h, topBarButtonRect(kTopBarNext));
    click(h, topBarButtonRect(kTopBarNext));
    saveThroughBrowser(h, "Wooden Pluck Kit");
}

void stateKnobEntry(EditorHostX11& h) {
    // Drag DRIVE up by 40 px and type 62 while the button is still down.
    const KnobLayout& drive = kKnobs[knobForParameter(kDrive)];
    const int32_t x = int32_t(drive.x), y = int32_t(drive.y);
    mouseAt(h, x, y);
    h.press();
    mouseAt(h, x, y - 40);
    h.type("62");
}

void stateFeedback(EditorHostX11& h) {
    click(h, topBarButtonRect(kTopBarFeedback));
    click(h, kFeedbackForm.categories[1]); // DSP GLITCH
    h.type("Soft crackle on program 12 at 44.1 kHz when Drive passes 80 %.");
}

void stateZoom(EditorHostX11& h) {
    click(h, windowDotRect(kDotZoom)); // the amber dot
}

void stateHidden(EditorHostX11& h) {
    click(h, windowDotRect(kDotHide)); // the red dot
}

void stateBypass(EditorHostX11& h) {
    h.effect()->setParameter(h.effect(), kBypass, 1.0f);
}

// An update service whose last check found a newer release.
struct NewerReleaseFound final : UpdateGuest {
    bool updateAvailable() const override { return true; }
    bool runUpdateFlow(void*) override { return true; }
    void closeUpdatePanel() override {}
    void closeAndRelease(void (*release)(void*), void* context) override { release(context); }
};

void stateUpdate(EditorHostX11& h) {
    // No host can make a release check succeed offline: the tool is built from the same
    // tree as the module and puts in an update service that found one.
    static_cast<PluginInstance*>(h.effect()->object)->updateClient =
        std::make_unique<NewerReleaseFound>();
}

// An edit's timed save makes RECOVER appear: every picture waits for that save (bounded).
void waitForTheTimedSave(EditorHostX11& h) {
    const auto* instance = static_cast<const PluginInstance*>(h.effect()->object);
    for (int32_t waited = 0; waited < 3000 && instance->vault.saveOwed(); waited += 20)
        h.pump(20);
}

struct NamedState {
    const char* name;
    void (*reach)(EditorHostX11&);
};

const NamedState kStates[] = {
    {"fresh", stateFresh},          {"animated", stateAnimated}, {"browser", stateBrowser},
    {"knob-entry", stateKnobEntry}, {"zoom-80", stateZoom},      {"bypass", stateBypass},
    {"update", stateUpdate},        {"feedback", stateFeedback}, {"browser-user", stateBrowserUser},
    {"hidden", stateHidden},
};

int runScreenshots(const std::string& module, const std::string& dir, const std::string& only,
                   int32_t dpi) {
    ::mkdir(dir.c_str(), 0755);
    gScale = float(dpi) / 96.0f;
    int written = 0;
    for (const NamedState& state : kStates) {
        if (!only.empty() && only != state.name) continue;
        EditorHostX11 host;
        std::string error;
        if (!host.load(module, error)) {
            std::fprintf(stderr, "screenshots: %s\n", error.c_str());
            return 1;
        }
        host.setDesktopDpi(dpi);
        if (!host.openEditor()) {
            std::fprintf(stderr, "screenshots: the editor did not open\n");
            return 1;
        }
        state.reach(host);
        host.pump(120);
        waitForTheTimedSave(host);
        const std::string scaled = dpi == 96 ? "" : "-" + std::to_string(dpi * 100 / 96);
        const std::string path = dir + "/editor-" + state.name + scaled + ".png";
        int32_t width = 0, height = 0;
        if (!host.capture(path, width, height)) {
            std::fprintf(stderr, "screenshots: cannot capture the state %s\n", state.name);
            return 1;
        }
        std::printf("%s: %dx%d -> %s\n", state.name, width, height, path.c_str());
        ++written;
    }
    if (written == 0) {
        std::fprintf(stderr, "screenshots: no state named %s\n", only.c_str());
        return 2;
    }
    return 0;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whole paints of the open editor, each asked for and then run by one idle call (the
// events, the paint into the back buffer and its copy to the X server, which is waited
// for): a fresh picture, and one after each 1/60 s of audio so that the well moves.
int runPaintBench(const std::string& module, int32_t paints) {
    EditorHostX11 host;
    std::string error;
    if (!host.load(module, error) || !host.openEditor()) {
        std::fprintf(stderr, "paint bench: %s\n", error.empty() ? "no editor" : error.c_str());
        return 1;
    }
    auto& instance = *static_cast<PluginInstance*>(host.effect()->object);
    EditorState& editor = editorStateOf(*instance.editor);
    auto measure = [&](bool audio) {
        std::vector<double> times;
        for (int32_t i = 0; i < paints; ++i) {
            if (audio) host.feedAudio(1.0 / 60.0);
            editor.redrawPending = true;
            const double start = nowMs();
            host.call(effEditIdle);
            if (X11EditorWindow* window = x11WindowOf(editor)) XSync(window->display, False);
            times.push_back(nowMs() - start);
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    measure(false); // the first paints make what later paints keep
    const double still = measure(false);
    const double moving = measure(true);
    std::printf("paint bench (%d paints each, median): %.2f ms a paint, %.2f ms while audio "
                "plays\n",
                paints, still, moving);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string module, shots, only;
    int32_t benchPaints = 0, dpi = 96;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--screenshots" && i + 1 < argc)
            shots = argv[++i];
        else if (a == "--state" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--dpi" && i + 1 < argc)
            dpi = std::max(96, std::atoi(argv[++i]));
        else if (a == "--paint-bench") {
            benchPaints = 200;
            if (i + 1 < argc && std::atoi(argv[i + 1]) > 0) benchPaints = std::atoi(argv[++i]);
        } else if (module.empty())
            module = a;
    }
    if (module.empty() || (shots.empty() && benchPaints == 0)) {
        std::fprintf(stderr, "usage: vertexa-editor-x11 PLUGIN.so --screenshots DIR [--state NAME] "
                             "[--dpi DPI] | --paint-bench [PAINTS]\n");
        return 2;
    }
    if (!shots.empty()) return runScreenshots(module, shots, only, dpi);
    return runPaintBench(module, benchPaints);
}
