#pragma once
// The crash shield's log as the tests on POSIX systems find it: under APPDATA, which each
// test run points at a folder of its own.
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string shieldLog() {
    const char* root = std::getenv("APPDATA");
    std::string text;
    if (!root) return text;
    FILE* f = std::fopen(
        (std::string(root) + "/OrvaneAudio/CrashReports/host_shield_log.txt").c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// How often `part` stands in `text`, overlaps counted.
inline size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
