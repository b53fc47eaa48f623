/*
 * Ends failed runs and makes the texts that error messages are built from. Wide strings from
 * Windows are turned into UTF-8 before they reach the narrow format strings of fail.
 */
#include "tools/common/ProgressLine.h"
#include "tools/common/ToolLimits.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostFiles.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <windows.h>

[[noreturn]] void fail(int code, const char* format, ...) {
    // Output printed so far goes out ahead of the error line when both streams share a
    // destination.
    std::fflush(stdout);
    removePartialOutput();
    endProgressLine(); // the message starts on its own line
    std::fputs("vertexa-host: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(code);
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    // The first call only measures. The explicit length leaves out the terminator, so n is exactly
    // the number of bytes the second call writes.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string shown(const std::wstring& text) {
    return echoed(utf8(text));
}

std::string systemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which LocalFree must release. Inserts are ignored because
    // no arguments are supplied for them.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    // System texts end in a full stop and a line break: "Access is denied.\r\n" for code 5 becomes
    // "Access is denied (error 5)".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) text = L"system error";
    return utf8(text) + " (error " + std::to_string(code) + ")";
}

std::string lastSystemMessage() {
    // Call this before another system call can replace the thread's last error.
    return systemMessage(GetLastError());
}

bool errorsGoToConsole() {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // The null device is a character device too; only a real console also answers GetConsoleMode.
    return GetFileType(err) == FILE_TYPE_CHAR && GetConsoleMode(err, &mode);
}
