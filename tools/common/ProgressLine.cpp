/*
 * Draws a render's percentage bar over itself on standard error: advance counts frames and redraws
 * on a changed percentage, and endProgressLine, also run by the destructor, closes the line once.
 */
#include "tools/common/ProgressLine.h"
#include <algorithm>
#include <cstdio>

namespace {
bool lineOpen = false; // a bar is on standard error's current line
} // namespace

ProgressLine::ProgressLine(const char* toolName, uint64_t totalFrames, bool toTerminal)
    : tool(toolName), total(totalFrames), enabled(toTerminal && totalFrames > 0) {}

ProgressLine::~ProgressLine() {
    endProgressLine();
}

void ProgressLine::advance(uint64_t frames) {
    done += frames;
    // Worked out before the enabled check, so a total of 0 is divided as 1. 300 of 900 frames give
    // 33; frames past the total stay at 100.
    const int percent = int(std::min<uint64_t>(100, done * 100 / std::max<uint64_t>(total, 1)));
    if (!enabled || percent == shownPercent) return;
    shownPercent = percent;
    std::fprintf(stderr, "\r%s %s", tool, progressBar(percent).c_str());
    std::fflush(stderr);
    lineOpen = true;
}

void endProgressLine() {
    if (lineOpen) std::fputc('\n', stderr);
    lineOpen = false;
}

std::string progressBar(int percent) {
    constexpr int kWidth = 40;
    // The clamp keeps both cell counts from going negative and the tail within its 8 bytes; 42
    // fills 42 * 40 / 100 = 16 cells.
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    const int filled = percent * kWidth / 100;
    char tail[8];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    std::string bar = "[";
    bar.append(size_t(filled), '#');
    bar.append(size_t(kWidth - filled), '.');
    return bar + tail;
}
