// Windows side of the preset folder.
#include "plugin/UserPresets.h"
#include <algorithm>
#include <windows.h>

namespace presetfs {

// Lets the system filter by pattern, then checks each name's real end. That check sets bit 0x20 in
// both characters, which makes letters compare without case: "PAD.OVTX" passes like "Pad.ovtx". A
// search that cannot start, or matches nothing, gives an empty list with `cut` false.
std::vector<std::string> filesEndingWith(const std::wstring& folder, std::string_view suffix,
                                         int32_t entryLimit, bool& cut) {
    std::vector<std::string> names;
    cut = false;
    const std::wstring pattern = folder + L"\\*" + std::wstring(suffix.begin(), suffix.end());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return names;
    int32_t seen = 0;
    do {
        // Counted before the directory and suffix checks, so skipped matches use up the limit too.
        // Exactly `entryLimit` matches leave `cut` false; one more sets it.
        if (++seen > entryLimit) {
            cut = true;
            break;
        }
        // In a do-while, continue goes to the condition, so the search still advances.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Preset names are ASCII: any other character becomes one the name rule refuses.
        std::string name;
        for (const wchar_t* c = found.cFileName; *c; ++c)
            name += *c < 0x80 ? char(*c) : '?';
        // The pattern also matches short 8.3 names and longer extensions: check the end.
        if (name.size() >= suffix.size() &&
            std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                       [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
            names.push_back(std::move(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

namespace {

// Asks for attributes only and shares everything, so a file that others hold open for reading or
// writing can still be identified. `info` counts only when this returns true.
bool identityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

} // namespace

Identity sameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!identityOf(a, first) || !identityOf(b, second)) return Identity::Unknown;
    // A file index is unique only within its volume, and comes in two 32-bit halves, so all three
    // numbers must agree.
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
                   first.nFileIndexHigh == second.nFileIndexHigh &&
                   first.nFileIndexLow == second.nFileIndexLow
               ? Identity::Same
               : Identity::Different;
}

bool removeFile(const std::wstring& path) {
    // GetLastError is read only after a failed delete. An already missing file counts as gone,
    // which removeUserPreset needs when two spellings name one file.
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::wstring pathFromCommandLine(const std::string& path) {
    if (path.empty()) return std::wstring();
    // The first call only measures, the second fills. The explicit length keeps a terminator out
    // of the count: the two bytes of "é" give n = 1. A failed conversion returns an empty path.
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), out.data(), n);
    return out;
}

} // namespace presetfs
