#pragma once
// The bar both tools keep on standard error's line while a render runs, when standard error
// is a terminal: "\rTOOL [#####.....]  42%", drawn again only when the percentage moves.
#include <cstdint>
#include <string>

struct ProgressLine {
    const char* tool;
    uint64_t total;
    bool enabled;
    uint64_t done = 0;
    int shownPercent = -1;

    // `toTerminal`: standard error is a terminal, as the tool's platform tells.
    ProgressLine(const char* toolName, uint64_t totalFrames, bool toTerminal);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();
    // Counts `frames` more frames rendered.
    void advance(uint64_t frames);
};

// Ends the line a bar is drawn on, if one is, so that what follows starts on its own line.
// Standard error is the process's: one flag for it, whichever bar drew.
void endProgressLine();

// "[#####.....]  42%", the bar drawn after a carriage return.
std::string progressBar(int percent);
