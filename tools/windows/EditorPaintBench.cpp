// Paint times of the editor: whole paints (every section, the knob faces blitted, the
// block transfer out) into a memory device context, as WM_PRINTCLIENT asks for them.
// "Warm" paints reuse the instance's knob bodies, the editor's static layer and its tiles;
// "while audio plays" paints are warm paints with a frame of audio (1/60 s, not timed)
// before each, so the well moves every time; a "tick" is the window's own cycle while audio
// plays (a frame of audio, then the timer tick and the paint it asks for, copied to the
// window); a "cold" paint is the first paint of a fresh instance (its frame kept hidden until
// then), which renders them.
#include "editor/EditorSession.h"
#include "editor/EditorWindow.h"
#include "plugin/PluginInstance.h"
#include "tools/common/TestSignal.h"
#include "tools/windows/EditorHarness.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

float gZoom = 1.0f;

// The zoom a user would pick with the amber dot, set before the window opens. The editor
// is made by the first effEditOpen and keeps its zoom across a close: open it once
// free-standing, close it, then set the zoom.
void setZoom(AEffect* effect) {
    auto* instance = static_cast<PluginInstance*>(effect->object);
    if (!instance->editor) {
        effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    }
    if (instance->editor) editorStateOf(*instance->editor).zoom = gZoom;
}

struct Target {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    explicit Target(HWND editor) {
        RECT r = {};
        api().GetClientRect(editor, &r);
        HDC screen = api().GetDC(nullptr);
        dc = api().CreateCompatibleDC(screen);
        bitmap = api().CreateCompatibleBitmap(screen, std::max<LONG>(1, r.right),
                                              std::max<LONG>(1, r.bottom));
        api().ReleaseDC(nullptr, screen);
        previous = api().SelectObject(dc, bitmap);
    }
    ~Target() {
        api().SelectObject(dc, previous);
        api().DeleteObject(bitmap);
        api().DeleteDC(dc);
    }
};

// The test signal a frame of 1/60 s at a time, as a host plays it between two paints.
struct Playback {
    static constexpr int32_t kRate = 48000, kFrame = kRate / 60;
    TestSignalSource source;
    std::vector<float> interleaved = std::vector<float>(2 * kFrame);
    std::vector<float> inL = std::vector<float>(kFrame), inR = inL, outL = inL, outR = inL;
    explicit Playback(int32_t frames) : source(kRate, double(frames) / 60.0 + 1.0) {}
    void playFrame(AEffect* effect) {
        source.render(interleaved.data(), kFrame);
        for (int32_t i = 0; i < kFrame; ++i) {
            inL[size_t(i)] = interleaved[size_t(2 * i)];
            inR[size_t(i)] = interleaved[size_t(2 * i + 1)];
        }
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        effect->processReplacing(effect, ins, outs, kFrame);
    }
};

double timePaint(HWND editor, HDC dc) {
    const double start = nowMs();
    api().SendMessageW(editor, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    api().GdiFlush();
    return nowMs() - start;
}

// One timer tick and the paint it invalidated, as the window's own message loop runs them.
double timeTick(HWND editor) {
    const double start = nowMs();
    api().SendMessageW(editor, WM_TIMER, kEditorTimerId, 0);
    api().UpdateWindow(editor);
    api().GdiFlush();
    return nowMs() - start;
}

void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("  %-34s median %6.2f ms   worst %6.2f ms   (%zu paints)\n", what, median,
                times.back(), times.size());
}

bool benchZoom(const std::wstring& dll, float zoom, int32_t paints) {
    gZoom = zoom;
    std::string error;
    std::vector<double> warm, playing, ticks, cold;
    // Cold: the first paint of fresh instances.
    const int32_t coldRuns = std::max<int32_t>(5, paints / 20);
    for (int32_t i = 0; i < coldRuns; ++i) {
        EditorSession s;
        if (!openEditorSession(dll, s, error, setZoom, false)) {
            std::fprintf(stderr, "paint-bench: %s\n", error.c_str());
            return false;
        }
        Target t(s.editor);
        cold.push_back(timePaint(s.editor, t.dc));
        closeEditorSession(s);
    }
    // Warm: one instance with audio flowing, so the well shows live values.
    EditorSession s;
    if (!openEditorSession(dll, s, error, setZoom)) return false;
    feedAudio(s.effect, 0.5);
    Target t(s.editor);
    RECT r = {};
    api().GetClientRect(s.editor, &r);
    timePaint(s.editor, t.dc); // renders the faces
    for (int32_t i = 0; i < paints; ++i)
        warm.push_back(timePaint(s.editor, t.dc));
    Playback playback(2 * paints); // the playing paints, then the ticks
    for (int32_t i = 0; i < paints; ++i) {
        playback.playFrame(s.effect);
        playing.push_back(timePaint(s.editor, t.dc));
    }
    pumpMessages(50);
    for (int32_t i = 0; i < paints; ++i) {
        playback.playFrame(s.effect);
        ticks.push_back(timeTick(s.editor));
    }
    closeEditorSession(s);

    std::printf("zoom %.1f (%ldx%ld):\n", zoom, r.right, r.bottom);
    report("warm knob cache", warm);
    report("warm, while audio plays", playing);
    report("tick while audio plays (to window)", ticks);
    report("cold knob cache (first paint)", cold);
    return true;
}

} // namespace

int runPaintBench(const std::wstring& dll, int32_t paints) {
    if (!benchZoom(dll, 1.0f, paints) || !benchZoom(dll, 0.8f, paints)) return 1;
    return 0;
}
