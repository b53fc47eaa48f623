// Windows guards: structured-exception handling around every body, and the crash log
// written from the exception filter while the faulting frames are still on the stack.
#include "shield/CrashRecord.h"
#include "shield/HostShield.h"
#include <atomic>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <windows.h>
#include <xmmintrin.h>

namespace {

constexpr DWORD kStackOverflow = 0xC00000FDu;

// Process-wide logger state. The buffers are static because the logger may run on a
// thread whose stack has just overflowed.
std::atomic<bool> shieldLogBusy{false}; // the crash log's busy gate
wchar_t gAppData[kShieldPathCapacity];
wchar_t gProductFolder[kShieldPathCapacity];
wchar_t gReportFolder[kShieldPathCapacity];
wchar_t gLogFile[kShieldPathCapacity];
char gRecord[1024];
char gLocalTime[64];

void clearBuffers() {
    gAppData[0] = gProductFolder[0] = gReportFolder[0] = gLogFile[0] = L'\0';
    gRecord[0] = gLocalTime[0] = '\0';
}

__attribute__((noinline)) void writeShieldRecord(const char* component,
                                                 EXCEPTION_POINTERS* pointers) {
    if (!pointers || !pointers->ExceptionRecord) return;
    if (shieldLogBusy.exchange(true, std::memory_order_acquire))
        return; // another record is being written
    clearBuffers();
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", gAppData, kShieldPathCapacity);
    if (n > 0 && n < kShieldPathCapacity &&
        composeShieldPaths(gAppData, gProductFolder, gReportFolder, gLogFile)) {
        CreateDirectoryW(gProductFolder, nullptr);
        CreateDirectoryW(gReportFolder, nullptr);
        if (FILE* log = _wfopen(gLogFile, L"a")) {
            const time_t now = time(nullptr);
            if (const tm* local = localtime(&now))
                strftime(gLocalTime, sizeof gLocalTime, "%Y-%m-%d %H:%M:%S", local);
            const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
            const size_t length = formatShieldRecord(
                gRecord, sizeof gRecord, gLocalTime, component, record->ExceptionCode,
                uint64_t(uintptr_t(record->ExceptionAddress)), GetCurrentThreadId());
            if (length) fwrite(gRecord, 1, length, log);
            fclose(log);
        }
    }
    shieldLogBusy.store(false, std::memory_order_release);
}

// A fault while the record is written is swallowed here and never reaches the host.
LONG shieldFilter(EXCEPTION_POINTERS* pointers, const char* component) {
    __try {
        writeShieldRecord(component, pointers);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

__attribute__((noinline)) bool runGuarded(const char* component, std::atomic<bool>& latch,
                                          void (*body)(void*), void* context) {
    const unsigned callerMode = _mm_getcsr();
    DWORD code = 0;
    __try {
        body(context);
        return true;
    } __except (shieldFilter(GetExceptionInformation(), component)) {
        code = GetExceptionCode();
    }
    // The body may have left flush-to-zero on: the host's thread gets its own mode back.
    _mm_setcsr(callerMode);
    if (code == kStackOverflow) _resetstkoflw();
    latch.store(true, std::memory_order_relaxed);
    return false;
}
