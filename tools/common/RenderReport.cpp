/*
 * Turns a finished render's counters into the closing summary line, and words the warning for an
 * input that holds fewer frames than announced.
 */
#include "tools/common/RenderReport.h"
#include <cmath>
#include <cstdio>

std::string renderSummary(const RenderReport& report, int32_t sampleRate, double seconds,
                          const char* floatOption) {
    char peak[32];
    // Zero has no finite logarithm, so a silent render gets a word instead; a peak of 0.5 reads
    // -6.0 dBFS.
    if (report.peak > 0.0f)
        std::snprintf(peak, sizeof peak, "%+.1f dBFS", 20.0 * std::log10(double(report.peak)));
    else
        std::snprintf(peak, sizeof peak, "silent");
    char speed[32];
    // 1323000 frames at 44100 Hz are 30 s of audio, so 0.5 s of work reads 60.0x real time; a rate
    // of 0 counts as no audio.
    const double audioSeconds = sampleRate > 0 ? double(report.frames) / sampleRate : 0.0;
    if (seconds > 0.0)
        std::snprintf(speed, sizeof speed, "%.1fx real time", audioSeconds / seconds);
    else
        std::snprintf(speed, sizeof speed, "too fast to time");
    char line[256];
    std::snprintf(line, sizeof line, "%llu frames, peak %s, %llu samples clipped, %s",
                  (unsigned long long)report.frames, peak, (unsigned long long)report.clipped,
                  speed);
    std::string text = line;
    if (report.clipped > 0)
        text +=
            std::string("; the output clipped: render with ") + floatOption + " or a lower OutTrim";
    return text;
}

std::string cutShortWarning(const std::string& path, uint64_t held, uint64_t announced) {
    return "warning: " + path + " is cut short: its data chunk holds " + std::to_string(held) +
           " of the " + std::to_string(announced) + " frames its header announces";
}
