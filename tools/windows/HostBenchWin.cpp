/*
 * Measures how long the plug-in takes to process a generated stereo signal and prints the CPU
 * time, the wall time and how many times faster than real time each one is. Both clocks are read
 * just before and just after processAll, so making the input object and switching the plug-in on
 * are not counted.
 */
#include "tools/windows/HostRender.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <windows.h>

namespace {

// The CPU time the process has used, kernel and user.
double processSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // A FILETIME counts units of 100 ns in two 32-bit halves: 10,000,000 units times 1e-7 is 1
    // second.
    auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// The steady clock does not jump when the system time is set; only differences between two
// readings mean anything.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void bench(Plugin& plugin, const Options& o, int32_t rate) {
    Input input = generatedInput(rate, o.benchSeconds);
    const size_t frames = input.frames;
    plugin.call(effMainsChanged, 0, 1);

    const double cpu0 = processSeconds(), wall0 = wallSeconds();
    // The sink drops each block, so no file writing enters the figures.
    processAll(plugin, input, frames, o.block, nullptr, [](float*, size_t) {});
    const double cpu = processSeconds() - cpu0, wall = wallSeconds() - wall0;

    // Ten seconds of audio processed in 0.5 s of CPU time is reported as 20.0x.
    const double audio = double(frames) / rate;
    std::printf(
        "bench:       program %lld \"%s\", %d Hz, %d-frame blocks, %.1f s of stereo audio\n",
        (long long)plugin.call(effGetProgram), plugin.text(effGetProgramName).c_str(), rate,
        o.block, audio);
    std::printf("time:        %.3f s CPU, %.3f s wall\n", cpu, wall);
    // The process clock ticks coarsely on some systems: a run shorter than a tick has no
    // CPU figure.
    if (cpu > 0.0)
        std::printf("real time:   %.1fx (CPU), %.1fx (wall)\n", audio / cpu,
                    audio / std::max(wall, 1e-9));
    else
        std::printf("real time:   CPU time below the clock's resolution, %.1fx (wall)\n",
                    audio / std::max(wall, 1e-9));
}
