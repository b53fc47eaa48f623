#pragma once
// Running audio through the plug-in: where it comes from (HostInput.cpp), a render into a
// WAV file (HostRender.cpp) and a timed run (HostBenchWin.cpp).
#include "tools/common/TestSignal.h"
#include "tools/windows/HostOptions.h"
#include "tools/windows/HostPlugin.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ProgressLine;

// Where a render's input comes from: a decoded file or the generated signal, either way
// read forward block by block.
struct Input {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    size_t frames = 0;
    std::vector<float> fileSamples; // interleaved, `channels` wide
    std::unique_ptr<TestSignalSource> generated;
    size_t position = 0;

    // The next `count` frames, interleaved `channels` wide, silence past the end.
    void read(float* out, size_t count);
};

Input generatedInput(int32_t rate, double seconds);
// --generate or --in, checked against the tools' limits; a bad file ends the host.
Input loadInput(const Options& o);

// Set by Ctrl-C or a closed console (on a thread of the system's): the render stops at the
// end of its block and removes its temporary file.
extern std::atomic<bool> gInterrupted;

// Runs `totalFrames` frames of the input (then silence) through the plug-in block by block
// and hands each block of output (interleaved, the plug-in's output count wide) to `sink`.
void processAll(Plugin& plugin, Input& input, size_t totalFrames, int32_t block,
                ProgressLine* progress, const std::function<void(float*, size_t)>& sink);

void renderToFile(Plugin& plugin, const Options& o, Input& input);
void bench(Plugin& plugin, const Options& o, int32_t rate);
