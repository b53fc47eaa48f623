/*
 * Turns a caught fault into the text of one log record and works out the folders and file it
 * belongs in. formatShieldRecord gets the exception's text from shieldExceptionName and prints
 * everything into the caller's buffer, while composeShieldPaths builds three paths with
 * appendPath, each one starting from the path before it. No state is kept between calls, and the
 * caller owns every output buffer. Text that does not fit is reported as a failure, so the return
 * value has to be checked before a buffer is used.
 */
#include "shield/CrashRecord.h"
#include "ProductIdentity.h"
#include <cstdio>
#include <cwchar>

namespace {

struct ExceptionName {
    uint32_t code;
    const char* text;
};

const ExceptionName kExceptionNames[] = {
    {0x80000002u, "0x80000002 (DATATYPE_MISALIGNMENT)"},
    {0x80000003u, "0x80000003 (BREAKPOINT)"},
    {0x80000004u, "0x80000004 (SINGLE_STEP)"},
    {0xC0000005u, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {0xC0000006u, "0xC0000006 (IN_PAGE_ERROR)"},
    {0xC000001Du, "0xC000001D (ILLEGAL_INSTRUCTION)"},
    {0xC0000025u, "0xC0000025 (NONCONTINUABLE_EXCEPTION)"},
    {0xC000008Cu, "0xC000008C (ARRAY_BOUNDS_EXCEEDED)"},
    {0xC000008Du, "0xC000008D (FLT_DENORMAL_OPERAND)"},
    {0xC000008Eu, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
    {0xC000008Fu, "0xC000008F (FLT_INEXACT_RESULT)"},
    {0xC0000090u, "0xC0000090 (FLT_INVALID_OPERATION)"},
    {0xC0000091u, "0xC0000091 (FLT_OVERFLOW)"},
    {0xC0000092u, "0xC0000092 (FLT_STACK_CHECK)"},
    {0xC0000093u, "0xC0000093 (FLT_UNDERFLOW)"},
    {0xC0000094u, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {0xC0000095u, "0xC0000095 (INT_OVERFLOW)"},
    {0xC0000096u, "0xC0000096 (PRIV_INSTRUCTION)"},
    {0xC00000FDu, "0xC00000FD (STACK_OVERFLOW)"},
    {0xE06D7363u, "0xE06D7363 (CPP_EXCEPTION)"},
    // A C++ exception thrown by our own toolchain's runtime carries this code.
    {0x20474343u, "0x20474343 (CPP_EXCEPTION)"},
};

// Appends `suffix` to `dest` (which holds `length` units); false when it would not fit.
bool appendPath(wchar_t* dest, size_t& length, const wchar_t* suffix) {
    const size_t add = std::wcslen(suffix);
    // The 1 is the terminator: at length 250 a suffix of 9 units gives 260 and fits, one of 10
    // gives 261 and is refused with dest and length unchanged.
    if (length + add + 1 > kShieldPathCapacity) return false;
    // The terminator is copied too, so dest is a complete string after each step; length leaves it
    // out, and the next suffix overwrites it.
    std::wmemcpy(dest + length, suffix, add + 1);
    length += add;
    return true;
}

} // namespace

// The answer is a static string and never null, so it can go straight to a %s and is not freed.
const char* shieldExceptionName(uint32_t code) {
    for (const ExceptionName& e : kExceptionNames)
        if (e.code == code) return e.text;
    return "UNKNOWN_EXCEPTION";
}

size_t formatShieldRecord(char* out, size_t capacity, const char* localTime, const char* component,
                          uint32_t code, uint64_t address, uint32_t threadId) {
    // The address is printed by hand: every runtime agrees on 16 upper-case digits then.
    const int n = std::snprintf(
        out, capacity,
        "[%s] [ORVANE HOST SHIELD ACTIVE]\n"
        "  Plugin:    %s\n"
        "  Component: %s\n"
        "  Exception: %s\n"
        "  Address:   0x%08X%08X\n"
        "  Thread ID: %lu (0x%lX)\n"
        "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.\n\n",
        localTime, kProductName, component ? component : "Unknown", shieldExceptionName(code),
        unsigned(address >> 32), unsigned(address & 0xFFFFFFFFu), (unsigned long)threadId,
        (unsigned long)threadId);
    // snprintf answers the length the whole text needs, so n equal to capacity already means that
    // the last character was lost.
    if (n < 0 || size_t(n) >= capacity) return 0;
    return size_t(n);
}

bool composeShieldPaths(const wchar_t* appData, wchar_t* productFolder, wchar_t* reportFolder,
                        wchar_t* logFile) {
    productFolder[0] = reportFolder[0] = logFile[0] = L'\0';
    size_t length = 0;
    // The chain stops at the first part that does not fit. With the vendor folder OrvaneAudio, the
    // longest appData that passes all three paths has 214 units: 214 + 12 + 13 + 20 is 259, plus
    // the terminator.
    bool ok = appendPath(productFolder, length, appData) &&
              appendPath(productFolder, length, L"\\") &&
              appendPath(productFolder, length, kVendorFolderName);
    size_t reportLength = 0;
    ok = ok && appendPath(reportFolder, reportLength, productFolder) &&
         appendPath(reportFolder, reportLength, L"\\CrashReports");
    size_t fileLength = 0;
    ok = ok && appendPath(logFile, fileLength, reportFolder) &&
         appendPath(logFile, fileLength, L"\\host_shield_log.txt");
    // A path finished before the failure is emptied as well, so no caller can make a folder for a
    // log that has no path.
    if (!ok) productFolder[0] = reportFolder[0] = logFile[0] = L'\0';
    return ok;
}
