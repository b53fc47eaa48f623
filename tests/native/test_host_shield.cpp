// The shield's record text, its path composition and the native guard.
#include "plugin/PluginInstance.h"
#include "shield/CrashRecord.h"
#include "shield/HostShield.h"
#include "tests/common/ShieldLogText.h"
#include "vst2/Vst2Plugin.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <xmmintrin.h>

TEST(CrashRecord, RecordHasSevenAlignedLinesAndABlankLine) {
    char text[1024];
    // The returned length covers the closing blank line but no terminator, so cutting the buffer
    // at n must give the whole text. The address is padded to sixteen hex digits: 0x7ffab1234c0
    // has eleven and gets five zeros in front.
    const size_t n = formatShieldRecord(text, sizeof text, "2026-12-20 10:11:12", "Dispatcher",
                                        0xC0000005u, 0x7ffab1234c0ull, 4660);
    EXPECT_EQ(std::string(text, n),
              "[2026-12-20 10:11:12] [ORVANE HOST SHIELD ACTIVE]\n"
              "  Plugin:    OrvaneVertexa\n"
              "  Component: Dispatcher\n"
              "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\n"
              "  Address:   0x000007FFAB1234C0\n"
              "  Thread ID: 4660 (0x1234)\n"
              "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.\n\n");
    // With the time "t" the first line takes 32 characters, so 40 bytes would hold it but not the
    // rest. The result 0 shows that a record is refused whole and not cut after a line that fits.
    EXPECT_EQ(formatShieldRecord(text, 40, "t", "c", 1, 2, 3), 0u); // too small: nothing
    formatShieldRecord(text, sizeof text, "t", nullptr, 1, 2, 3);
    EXPECT_NE(std::string(text).find("  Component: Unknown\n"), std::string::npos);
}

// Codes outside the table share one name without their number, and zero counts as such a code. Two
// different codes lead to CPP_EXCEPTION, so the number in front is what tells them apart in a log.
TEST(CrashRecord, ExceptionNames) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0xC0000005u, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {0xC0000094u, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
        {0xC00000FDu, "0xC00000FD (STACK_OVERFLOW)"},
        {0x80000003u, "0x80000003 (BREAKPOINT)"},
        {0xE06D7363u, "0xE06D7363 (CPP_EXCEPTION)"},
        {0x20474343u, "0x20474343 (CPP_EXCEPTION)"},
        {0xE0001234u, "UNKNOWN_EXCEPTION"},
        {0u, "UNKNOWN_EXCEPTION"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(shieldExceptionName(code), name);
}

TEST(CrashRecord, PathsThatDoNotFitAreRefusedNotCut) {
    wchar_t product[kShieldPathCapacity], reports[kShieldPathCapacity], log[kShieldPathCapacity];
    ASSERT_TRUE(composeShieldPaths(L"C:\\Users\\me\\AppData\\Roaming", product, reports, log));
    EXPECT_EQ(std::wstring(log),
              L"C:\\Users\\me\\AppData\\Roaming\\OrvaneAudio\\CrashReports\\host_shield_log.txt");
    EXPECT_EQ(std::wstring(reports), L"C:\\Users\\me\\AppData\\Roaming\\OrvaneAudio\\CrashReports");

    // The longest folder whose log path still fits, and one unit more.
    const size_t suffix = std::wstring(L"\\OrvaneAudio\\CrashReports\\host_shield_log.txt").size();
    // One unit of the capacity is kept for the terminator. The suffix is 45 units long, so the
    // longest folder that fits is the capacity less 46.
    const std::wstring fits(kShieldPathCapacity - 1 - suffix, L'a');
    EXPECT_TRUE(composeShieldPaths(fits.c_str(), product, reports, log));
    EXPECT_EQ(std::wstring(log).size(), kShieldPathCapacity - 1);
    const std::wstring tooLong = fits + L"a";
    EXPECT_FALSE(composeShieldPaths(tooLong.c_str(), product, reports, log));
    // The array still held the path of the call before, so an empty string here shows that a
    // refusal clears the output and leaves no stale path to open.
    EXPECT_EQ(log[0], L'\0');
}

namespace {
__attribute__((noinline)) void throwingBody(void*) {
    // Sets flush-to-zero (0x8000) and denormals-are-zero (0x0040) in the SSE control register. The
    // throw leaves before anything could undo this, so putting the register back falls to the
    // guard.
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the audio body does before it faults
    throw std::runtime_error("escaped");
}
__attribute__((noinline)) void quietBody(void* context) {
    *static_cast<int*>(context) = 7;
}
// Read through at run time, so the compiler cannot see the bad pointer coming: the first
// page, which is never mapped (and not null, which the undefined-behaviour checker stops at
// before the fault happens).
volatile uintptr_t gNowhere = 16;
__attribute__((noinline)) void faultingBody(void*) {
    _mm_setcsr(_mm_getcsr() | 0x8040);
    (void)*reinterpret_cast<volatile int*>(gNowhere);
}
// A guard inside a guard: the inner one catches its fault, the outer body goes on.
__attribute__((noinline)) void nestedBody(void* context) {
    // The latch belongs to this guard alone. The outer guard has its own, which must stay clear
    // when the fault has been caught in here.
    std::atomic<bool> innerLatch{false};
    const bool innerOk = runGuarded(kShieldWindow, innerLatch, faultingBody, nullptr);
    *static_cast<int*>(context) = !innerOk && innerLatch ? 1 : -1;
}

} // namespace

TEST(HostShieldNative, EscapingExceptionsLatchAndRestoreTheCallersMode) {
    std::atomic<bool> latch{false};
    int out = 0;
    EXPECT_TRUE(runGuarded(kShieldProcess, latch, quietBody, &out));
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(latch);

    // Both mode bits are cleared first, so the change made by the body is visible whatever mode
    // the test thread started in. With the bits already set, a guard that restored nothing would
    // still pass.
    const unsigned caller = _mm_getcsr() & ~0x8040u;
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(caller);
    EXPECT_FALSE(runGuarded(kShieldDispatch, latch, throwingBody, nullptr));
    EXPECT_EQ(_mm_getcsr(), caller);
    _mm_setcsr(saved);
    EXPECT_TRUE(latch);
}

TEST(HostShieldNative, RealFaultsInsideABodyAreRecordedLatchedAndCaughtAgain) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer takes a fault for its own report before any handler jumps back.
    GTEST_SKIP() << "real faults are not catchable under the thread sanitizer";
#endif
    // Earlier tests may have left records in the log, so the checks look just at what is appended
    // after this length. That works as long as the log grows and is not rewritten.
    const std::string before = shieldLog();
    for (int round = 0; round < 2; ++round) { // no signal stays blocked after the first
        std::atomic<bool> latch{false};
        const unsigned caller = _mm_getcsr() & ~0x8040u;
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(caller);
        EXPECT_FALSE(runGuarded(kShieldParameter, latch, faultingBody, nullptr));
        EXPECT_EQ(_mm_getcsr(), caller);
        _mm_setcsr(saved);
        EXPECT_TRUE(latch);
    }
    // The third fault happens one guard deeper. The outer call returns true because its body ran
    // to the end, and nested is 1 only if the inner call failed and set its own latch; 0 would
    // mean the body never got that far.
    std::atomic<bool> outerLatch{false};
    int nested = 0;
    EXPECT_TRUE(runGuarded(kShieldDispatch, outerLatch, nestedBody, &nested));
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(outerLatch);

    const std::string added = shieldLog().substr(before.size());
    // Two rounds and the nested fault make three records. The outer guard adds none, so the inner
    // record carries the component of the inner call, WndProc, and not that of the dispatcher.
    EXPECT_EQ(countOf(added, "[ORVANE HOST SHIELD ACTIVE]"), 3u) << added;
    EXPECT_EQ(countOf(added, "  Component: SetParameter\n"), 2u) << added;
    EXPECT_EQ(countOf(added, "  Component: WndProc\n"), 1u) << added;
    EXPECT_EQ(countOf(added, "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\n"), 3u);
}

TEST(HostShieldNative, ALatchedInstanceKeepsAnsweringAndPassesAudioThrough) {
    AEffect* effect = createVst2Plugin(nullptr);
    auto* instance = static_cast<PluginInstance*>(effect->object);
    // Set by hand in place of a real fault, so this test also runs where faults cannot be caught.
    instance->faultLatch = true;
    effect->setParameter(effect, kMix, 0.25f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kMix), 0.25f);
    EXPECT_EQ(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), 1110);
    // The channels differ and the outputs start at zero, so swapped channels or silence would both
    // fail. The exact comparison below demands a plain copy of the input.
    std::vector<float> l(128, 0.5f), r(128, -0.25f), ol(128), orr(128);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    effect->processReplacing(effect, in, out, 128);
    EXPECT_EQ(ol, l);
    EXPECT_EQ(orr, r);
    // Closing has to come last: in VST2 effClose ends the life of the effect, so neither pointer
    // may be used after it.
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
}
