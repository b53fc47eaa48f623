// What the open editor costs a Linux host while audio plays, measured from outside as a
// producer feels it: one process that loads the .so as a host does, plays the test signal
// through it at real-time pace on an audio thread (512-frame blocks at 48 kHz, each block
// waiting for its moment), and opens the editor in a frame window of its own on its
// user-interface thread, which calls effEditIdle as hosts do from their loop. The process's
// CPU time (every thread) is read over alternating stretches with the editor closed and
// open; the editor's cost is the difference, in per cent of one core, beside the paints a
// second the window took. The X server's CPU time over the same stretches is given too when
// it is a private one (xvfb-run), read from its /proc entry.
//
//   editor-bench-x11 PLUGIN.so [--seconds S] [--rounds N] [--program P] [--idle-ms MS]
//                    [--dpi DPI]   (the desktop's Xft.dpi: 192 is 200 %)
#include "bench/ProcStat.h"
#include "bench/RealTimePlayback.h"
#include "editor/EditorSession.h"
#include "plugin/PluginInstance.h"
#include "tools/native/EditorHostX11.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

// Last: it brings the X headers, whose macros (None, Bool) would clash with names above.
#include "editor/EditorWindowX11.h"

namespace {

constexpr int32_t kRate = kPlaybackRate;
constexpr int32_t kBlock = kPlaybackBlock;

double wallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A /proc/PID/stat file's parent, name and user plus system clock ticks.
bool readStat(const std::string& pid, long& parent, double& ticks, std::string& name) {
    FILE* f = std::fopen(("/proc/" + pid + "/stat").c_str(), "rb");
    if (!f) return false;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    return parseProcStat(text, parent, ticks, name);
}

// The X server started for this run: the Xvfb whose parent is an ancestor of this process.
std::string findDisplayServer() {
    std::vector<long> ancestors;
    long parent = 0;
    double ticks = 0;
    std::string name;
    if (!readStat("self", parent, ticks, name)) return "";
    for (int depth = 0; depth < 12 && parent > 1; ++depth) {
        ancestors.push_back(parent);
        if (!readStat(std::to_string(parent), parent, ticks, name)) break;
    }
    std::string server;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const std::string pid = entry->d_name;
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            if (readStat(pid, parent, ticks, name) && name == "Xvfb" &&
                std::find(ancestors.begin(), ancestors.end(), parent) != ancestors.end()) {
                server = pid;
                break;
            }
        }
        closedir(proc);
    }
    return server;
}

double displayServerSeconds(const std::string& pid) {
    long parent = 0;
    double ticks = 0;
    std::string name;
    if (pid.empty() || !readStat(pid, parent, ticks, name)) return 0.0;
    return ticks / double(sysconf(_SC_CLK_TCK));
}

int32_t gIdleMs = 15;

// The editor's pictures copied out so far (the bench is built from the same tree as the
// module and reads the count the window keeps).
uint64_t paintsSoFar(const EditorHostX11& host) {
    auto* instance = static_cast<PluginInstance*>(host.effect()->object);
    if (!instance->editor) return 0;
    const X11EditorWindow* window = x11WindowOf(editorStateOf(*instance->editor));
    return window ? window->paints : 0;
}

struct Stretch {
    double cpu, display, wall;
    uint64_t paints;
};

Stretch measure(const EditorHostX11& host, double duration, const std::string& server) {
    const double cpu0 = processCpuSeconds(), x0 = displayServerSeconds(server), w0 = wallSeconds();
    const uint64_t p0 = paintsSoFar(host);
    host.pump(int32_t(duration * 1000.0), gIdleMs);
    const double wall = wallSeconds() - w0;
    return {(processCpuSeconds() - cpu0) / wall * 100.0,
            (displayServerSeconds(server) - x0) / wall * 100.0, wall, paintsSoFar(host) - p0};
}

} // namespace

int main(int argc, char** argv) {
    std::string module;
    double stretch = 10.0;
    int32_t rounds = 3, program = -1, dpi = 96;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            stretch = std::max(1.0, std::atof(argv[++i]));
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program" && i + 1 < argc)
            program = std::atoi(argv[++i]);
        else if (a == "--dpi" && i + 1 < argc)
            dpi = std::max(96, std::atoi(argv[++i]));
        else if (a == "--idle-ms" && i + 1 < argc)
            gIdleMs = std::max(1, std::atoi(argv[++i]));
        else
            module = a;
    }
    EditorHostX11 host;
    std::string error;
    if (module.empty() || !host.load(module, error)) {
        std::fprintf(stderr,
                     "usage: editor-bench-x11 PLUGIN.so [--seconds S] [--rounds N] [--program P] "
                     "[--idle-ms MS] [--dpi DPI] (%s)\n",
                     error.empty() ? "no module given" : error.c_str());
        return 2;
    }
    if (program >= 0) host.call(effSetProgram, 0, program);
    host.setDesktopDpi(dpi);
    host.call(effStartProcess);
    const std::string server = findDisplayServer();
    RealTimePlayback playback;
    playback.start(host.effect());
    // The editor is made on its first opening, and its knob bodies are drawn on its first
    // paint: both once per instance, before anything is measured.
    host.openEditor();
    host.pump(1000, gIdleMs);
    host.closeEditor();
    host.pump(500, gIdleMs);

    std::printf("editor-bench-x11: %d-frame blocks at %d Hz in real time, %.0f s stretches, "
                "effEditIdle every %d ms, Xft.dpi %d\n",
                kBlock, kRate, stretch, gIdleMs, dpi);
    std::vector<double> extra, extraDisplay, rates;
    for (int32_t round = 0; round < rounds; ++round) {
        const Stretch closed = measure(host, stretch, server);
        host.openEditor();
        host.pump(500, gIdleMs); // the first paint after opening
        const Stretch open = measure(host, stretch, server);
        host.closeEditor();
        host.pump(500, gIdleMs);
        const double rate = double(open.paints) / open.wall;
        std::printf("  round %d: closed %5.2f %%, open %5.2f %%: editor %+5.2f %% of a core, "
                    "%5.1f paints/s",
                    round + 1, closed.cpu, open.cpu, open.cpu - closed.cpu, rate);
        if (!server.empty()) std::printf(", X server %+5.2f %%", open.display - closed.display);
        std::printf("\n");
        extra.push_back(open.cpu - closed.cpu);
        extraDisplay.push_back(open.display - closed.display);
        rates.push_back(rate);
    }
    std::printf("editor open while audio plays: %+.2f %% of one core (median of %d), %.1f "
                "paints/s",
                median(extra), rounds, median(rates));
    if (!server.empty()) std::printf("; X server %+.2f %%", median(extraDisplay));
    std::printf("\n");
    playback.stop();
    return 0;
}
