/*
 * Finds the shield's log under APPDATA, reads it unconverted and counts phrases in it; a log that
 * cannot be opened reads as empty text.
 */
#pragma once
// The crash log as the shield writes it, read back whole.
#include <cstdio>
#include <string>
#include <windows.h>

inline std::wstring shieldLogPath() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    return std::wstring(buffer, n) + L"\\OrvaneAudio\\CrashReports\\host_shield_log.txt";
}

inline std::string readShieldLog() {
    std::string text;
    if (FILE* f = _wfopen(shieldLogPath().c_str(), L"rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
inline size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}
