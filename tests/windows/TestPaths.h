#pragma once
// Paths of build products as the Windows side sees them. The build passes Unix paths;
// Wine shows the Unix root as drive Z:.
#include <string>
#include <windows.h>

inline std::wstring windowsPath(const char* path) {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    const int n = MultiByteToWideChar(CP_UTF8, 0, p.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, p.c_str(), -1, wide.data(), n);
    return wide;
}
