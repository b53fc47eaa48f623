// Windows file layer of the session vault.
#include "plugin/SessionVault.h"
#include <cwchar>
#include <windows.h>

namespace {

constexpr int kTemporaryAttempts = 8;

// Sixteen hexadecimal digits from the system's random source.
std::wstring unpredictableSuffix() {
    using GenRandom = BOOLEAN(WINAPI*)(void*, ULONG);
    static const auto genRandom = reinterpret_cast<GenRandom>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                       "SystemFunction036")));
    unsigned long long value = 0;
    if (!genRandom || !genRandom(&value, sizeof value)) {
        // No random source: the time and the thread still make a name a planter must race.
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        value = (unsigned long long)now.QuadPart * 0x9E3779B97F4A7C15ull ^ GetCurrentThreadId();
    }
    wchar_t text[17];
    swprintf(text, 17, L"%016llx", value);
    return text;
}

} // namespace

namespace vaultfs {

// Five tries have four 5 ms sleeps between them, so a file that stays busy holds up the calling
// thread for roughly 20 ms.
constexpr int kReplaceAttempts = 5;

std::wstring applicationDataFolder() {
    wchar_t buffer[260];
    // On success the returned length leaves out the closing zero, so 259 characters is the longest
    // value accepted.
    DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, 260);
    if (n == 0 || n >= 260) return std::wstring(); // missing, or too long for the buffer
    return std::wstring(buffer, n);
}

void createFolder(const std::wstring& path) {
    CreateDirectoryW(path.c_str(), nullptr);
}

bool replaceFileAtomically(const std::wstring& path, const std::string& bytes) {
    // A new file under a name nobody can guess, made here and nowhere else: never through a
    // reparse point or over a file planted at that name.
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kTemporaryAttempts; ++attempt) {
        temp = path + L".tmp." + unpredictableSuffix();
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    // Nobody may have linked the file elsewhere meanwhile: what is moved is ours alone.
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = GetFileInformationByHandle(file, &info) && info.nNumberOfLinks == 1 &&
              !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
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
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return ((long long)info.nFileSizeHigh << 32) | info.nFileSizeLow;
}

void removeStaleTemporaries(const std::wstring& folder, const std::wstring& name,
                            int32_t entryLimit) {
    const std::wstring pattern = folder + L"\\" + name + L".tmp.*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowFile;
    GetSystemTimeAsFileTime(&nowFile);
    const auto ticks = [](const FILETIME& t) {
        return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime;
    };
    const unsigned long long minute = 60ull * 10000000ull; // in 100 ns units
    int32_t seen = 0;
    do {
        // The entry's own time (the search never follows a reparse point); a save in
        // progress is never touched.
        if (++seen > entryLimit) break;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            ticks(nowFile) - ticks(found.ftLastWriteTime) > minute)
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void removeStaleTemporaries(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    removeStaleTemporaries(path.substr(0, slash), path.substr(slash + 1), kTemporaryScanLimit);
}

} // namespace vaultfs
