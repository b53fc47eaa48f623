#pragma once
// What both tools say about a render: a warning when its input is cut short, and one
// summary line at its end (frames, peak, clipped samples, speed).
#include <cstdint>
#include <string>

struct RenderReport {
    uint64_t frames = 0;
    float peak = 0.0f;
    uint64_t clipped = 0; // samples beyond full scale in an integer output
    bool integerOutput = false;

    // Counts one block of output samples (any layout).
    void add(const float* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const float magnitude = samples[i] < 0.0f ? -samples[i] : samples[i];
            if (magnitude > peak) peak = magnitude;
            if (integerOutput && magnitude > 1.0f) ++clipped;
        }
    }
};

// "1323000 frames, peak -0.4 dBFS, 0 samples clipped, 85.2x real time"; with a hint on
// what to do when samples clipped, naming the tool's own float option (`floatOption`).
// `sampleRate` and `seconds` (wall time) give the speed.
std::string renderSummary(const RenderReport& report, int32_t sampleRate, double seconds,
                          const char* floatOption);

// "warning: PATH is cut short: its data chunk holds HELD of the ANNOUNCED frames its header
// announces", for a WAV input whose data chunk claims more than the file holds.
std::string cutShortWarning(const std::string& path, uint64_t held, uint64_t announced);
