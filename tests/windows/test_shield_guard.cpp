// The guard mechanism itself, white-box: real faults inside bodies, the record each one
// leaves in the crash log, the latch, and the caller's floating-point mode.
#include "ShieldLog.h"
#include "shield/HostShield.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <windows.h>
#include <xmmintrin.h>

namespace {

// Reads the variable itself, since these tests change it to move the log. An unset variable gives
// n = 0 and so an empty string.
std::wstring appData() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

__attribute__((noinline)) void throwingBody(void*) {
    throw std::runtime_error("escaped");
}

__attribute__((noinline)) void nullWriteBody(void* context) {
    // 0x8040 joins MXCSR's flush-to-zero bit (0x8000) and denormals-are-zero bit (0x0040). Setting
    // them before the write leaves the thread in a changed mode when the fault strikes, which is
    // what the floating-point test needs the guard to undo.
    _mm_setcsr(_mm_getcsr() | 0x8040); // the audio body switches flush-to-zero on first
    *static_cast<volatile int*>(context) = 1;
}

__attribute__((noinline)) void divideByZeroBody(void* context) {
    // The volatile read keeps the compiler from working out the division beforehand, so the
    // processor raises the fault at run time.
    volatile int zero = *static_cast<int*>(context);
    volatile int result = 10 / zero;
    (void)result;
}

__attribute__((noinline)) void foreignCodeBody(void*) {
    // This code belongs to neither a C++ throw nor a processor fault, and its record is expected
    // to carry no number, just UNKNOWN_EXCEPTION.
    RaiseException(0xE0001234u, 0, 0, nullptr);
}

__attribute__((noinline)) void quietBody(void* context) {
    *static_cast<int*>(context) += 1;
}

struct FaultCase {
    void (*body)(void*);
    void* context;
    const char* component;
    const char* exceptionLine;
};

int zero = 0;

} // namespace

TEST(ShieldGuard, EachFaultIsCaughtLatchedAndRecordedOnce) {
    DeleteFileW(shieldLogPath().c_str());
    const FaultCase cases[] = {
        {throwingBody, nullptr, kShieldDispatch, "  Exception: 0x20474343 (CPP_EXCEPTION)\r\n"},
        {nullWriteBody, nullptr, kShieldProcess,
         "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"},
        {divideByZeroBody, &zero, kShieldParameter,
         "  Exception: 0xC0000094 (INT_DIVIDE_BY_ZERO)\r\n"},
        {foreignCodeBody, nullptr, kShieldWindow, "  Exception: UNKNOWN_EXCEPTION\r\n"},
    };
    size_t records = 0;
    for (const FaultCase& c : cases) {
        std::atomic<bool> latch{false};
        EXPECT_FALSE(runGuarded(c.component, latch, c.body, c.context)) << c.exceptionLine;
        EXPECT_TRUE(latch);
        const std::string log = readShieldLog();
        // The log is deleted once, before the loop, so the expected total grows 1, 2, 3, 4: a case
        // that wrote two records or none would break the sequence.
        EXPECT_EQ(countOf(log, "[ORVANE HOST SHIELD ACTIVE]"), ++records);
        EXPECT_EQ(countOf(log, c.exceptionLine), 1u) << log;
        EXPECT_NE(log.find(std::string("  Component: ") + c.component + "\r\n"), std::string::npos);
    }
    // Text mode: every line ends in CR LF and each record is followed by a blank line.
    const std::string log = readShieldLog();
    EXPECT_EQ(countOf(log, "Auto-bypassed cleanly without host crash.\r\n\r\n"), records);
    EXPECT_EQ(countOf(log, "  Plugin:    OrvaneVertexa\r\n"), records);
}

TEST(ShieldGuard, AddressLineHasSixteenUpperCaseDigits) {
    DeleteFileW(shieldLogPath().c_str());
    std::atomic<bool> latch{false};
    runGuarded(kShieldProcess, latch, nullWriteBody, nullptr);
    const std::string log = readShieldLog();
    const size_t at = log.find("  Address:   0x");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 15 characters long (2 spaces, "Address:", 3 spaces, "0x"), so the
    // digits start at at + 15 and the line end follows at at + 31.
    const std::string digits = log.substr(at + 15, 16);
    for (char c : digits)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << digits;
    EXPECT_EQ(log.substr(at + 31, 2), "\r\n");
}

TEST(ShieldGuard, NormalBodiesRunUntouched) {
    std::atomic<bool> latch{false};
    int calls = 0;
    EXPECT_TRUE(runGuarded(kShieldDispatch, latch, quietBody, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(latch);
}

TEST(ShieldGuard, CallersFloatingPointModeIsRestoredAfterAFault) {
    const unsigned saved = _mm_getcsr();
    const unsigned caller = (saved & ~0x8040u) | 0x6000u; // no flush-to-zero, round to zero
    _mm_setcsr(caller);
    std::atomic<bool> latch{false};
    runGuarded(kShieldProcess, latch, nullWriteBody, nullptr);
    // If the guard left the mode alone, this would read caller | 0x8040.
    const unsigned after = _mm_getcsr();
    // Put back before the comparison, so that the test framework does not go on running with
    // round-to-zero.
    _mm_setcsr(saved);
    EXPECT_EQ(after, caller);
}

TEST(ShieldGuard, UnusableLogLocationsSkipTheRecordButStillCatch) {
    const std::wstring real = appData();
    // A file where the folder should be: the log cannot be opened.
    const std::wstring blocked = real + L"\\blocked-appdata";
    CreateDirectoryW(blocked.c_str(), nullptr);
    HANDLE f = CreateFileW((blocked + L"\\OrvaneAudio").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    const std::wstring tooLong = real + L"\\" + std::wstring(240, L'x');
    for (const std::wstring& value : {blocked, tooLong}) {
        SetEnvironmentVariableW(L"APPDATA", value.c_str());
        std::atomic<bool> latch{false};
        EXPECT_FALSE(runGuarded(kShieldDispatch, latch, throwingBody, nullptr));
        EXPECT_TRUE(latch);
    }
    // Third case: no variable at all, with a hardware fault in place of the C++ throw.
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    std::atomic<bool> latch{false};
    EXPECT_FALSE(runGuarded(kShieldDispatch, latch, nullWriteBody, nullptr));
    EXPECT_TRUE(latch);
    SetEnvironmentVariableW(L"APPDATA", real.c_str());

    // The logger still works afterwards: nothing was left half-taken.
    DeleteFileW(shieldLogPath().c_str());
    // The latch is still set from the fault above, so the single record expected here also shows
    // that a set latch does not stop runGuarded from running the body.
    runGuarded(kShieldDispatch, latch, throwingBody, nullptr);
    EXPECT_EQ(countOf(readShieldLog(), "[ORVANE HOST SHIELD ACTIVE]"), 1u);
}
