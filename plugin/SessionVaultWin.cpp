// Windows file layer of the session vault.
#include "plugin/SessionVault.h"
#include <atomic>
#include <windows.h>

namespace vaultfs {

constexpr int kReplaceAttempts = 5;

std::wstring applicationDataFolder() {
    wchar_t buffer[260];
    DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, 260);
    if (n == 0 || n >= 260) return std::wstring(); // missing, or too long for the buffer
    return std::wstring(buffer, n);
}

void createFolder(const std::wstring& path) {
    CreateDirectoryW(path.c_str(), nullptr);
}

bool replaceFileAtomically(const std::wstring& path, const std::string& bytes) {
    static std::atomic<unsigned> counter{0};
    const std::wstring temp = path + L".tmp." + std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(counter.fetch_add(1));
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        ok = WriteFile(file, bytes.data() + done, DWORD(bytes.size() - done), &written, nullptr) &&
             written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // Another process reading the vault at this moment (a second host, a virus scanner)
    // can hold the file for a moment: try the replace a few times before giving up.
    for (int attempt = 0; ok && attempt < kReplaceAttempts; ++attempt) {
        if (MoveFileExW(temp.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt + 1 == kReplaceAttempts)
            ok = false;
        else
            Sleep(5);
    }
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

// A file on a disk that is neither a reparse point (a link, a junction, a placeholder) nor
// a folder: pipes, devices and consoles are refused before anything is read from them.
static bool plainDiskFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
}

bool readFileUpTo(const std::wstring& path, size_t limit, std::string& bytes) {
    // The reparse point itself is opened, never what it points at; no pipe server is waited
    // for (a busy one fails the open at once).
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT |
                        SECURITY_IDENTIFICATION,
                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (!plainDiskFile(file)) {
        CloseHandle(file);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    DWORD n = 0;
    while (bytes.size() <= limit) {
        const DWORD wanted = DWORD(bytesToAsk(sizeof buffer, limit, bytes.size()));
        if (!ReadFile(file, buffer, wanted, &n, nullptr) || n == 0) break;
        bytes.append(buffer, n);
    }
    CloseHandle(file);
    return true;
}

long long fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) return -1;
    return ((long long)info.nFileSizeHigh << 32) | info.nFileSizeLow;
}

void removeStaleTemporaries(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    const std::wstring folder = path.substr(0, slash + 1);
    const std::wstring pattern = path + L".tmp.*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowFile;
    GetSystemTimeAsFileTime(&nowFile);
    const auto ticks = [](const FILETIME& t) {
        return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime;
    };
    const unsigned long long minute = 60ull * 10000000ull; // in 100 ns units
    do {
        if (ticks(nowFile) - ticks(found.ftLastWriteTime) > minute)
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace vaultfs
