#pragma once
#include <string>
#include <string_view>

// Paths are wide strings, as the Windows file API wants. Preset names, and on POSIX whole
// paths, are bytes held one to a wide character: these two turn one form into the other.
inline std::wstring widenBytes(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        out += wchar_t(c);
    return out;
}

inline std::string narrowBytes(const std::wstring& path) {
    std::string out;
    out.reserve(path.size());
    for (wchar_t c : path)
        out += char(c & 0xFF);
    return out;
}
