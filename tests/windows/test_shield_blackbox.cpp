// The shield seen from a misbehaving host: calls with pointers into unmapped memory.
// Each returns neutrally, leaves one record, latches only that instance into a bit-exact
// pass-through, and appends to an existing log.
#include "ShieldLog.h"
#include "TestPlugin.h"
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#include <xmmintrin.h>

namespace {

// An address nothing is mapped at: reserved, never committed.
void* unmappedMemory() {
    // The function-level static makes one reservation for the whole test run, and it is not
    // released. Touching any byte of its 64 KiB raises an access violation, and both the 200-byte
    // chunk and the 256-sample channels (1024 bytes each) used below fit inside it.
    static void* page = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
    return page;
}

// in and out point into this object's own vectors, so a copied Block would still aim at the
// original's samples. The outputs start as zeros and the inputs are sines, so an output nobody
// wrote does not count as passed through.
struct Block {
    std::vector<float> l, r, ol, orr;
    float* in[2];
    float* out[2];
    explicit Block(int n) : l(n), r(n), ol(n), orr(n) {
        for (int i = 0; i < n; ++i) {
            l[i] = 0.6f * std::sin(0.03f * i);
            r[i] = 0.4f * std::sin(0.05f * i + 1.0f);
        }
        in[0] = l.data();
        in[1] = r.data();
        out[0] = ol.data();
        out[1] = orr.data();
    }
    void process(AEffect* e) { e->processReplacing(e, in, out, int32_t(l.size())); }
    bool passedThrough() const { return ol == l && orr == r; }
};

void expectLatched(AEffect* e) {
    Block b(512);
    for (int i = 0; i < 3; ++i) {
        b.process(e);
        EXPECT_TRUE(b.passedThrough());
    }
}

// Only the last of the three blocks is judged: one differing sample in either channel is enough to
// show processing, and the left output must be finite.
void expectProcessing(AEffect* e) {
    Block b(512);
    for (int i = 0; i < 3; ++i)
        b.process(e);
    EXPECT_FALSE(b.passedThrough());
    for (float v : b.ol)
        EXPECT_TRUE(std::isfinite(v));
}

class ShieldBlackBox : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(pluginModule(), nullptr);
        ASSERT_NE(unmappedMemory(), nullptr);
        // A log that already holds a record of someone else's.
        CreateDirectoryW(
            (shieldLogPath().substr(0, shieldLogPath().rfind(L"\\CrashReports"))).c_str(), nullptr);
        // CreateDirectoryW makes one level at a time, so the parent of CrashReports is created
        // first. Both results are ignored because the directories may already exist; the open
        // below fails if the path is unusable.
        CreateDirectoryW(shieldLogPath().substr(0, shieldLogPath().rfind(L'\\')).c_str(), nullptr);
        // Mode "wb" truncates, so the record counts in each test start from this one earlier
        // entry, and it keeps the \r\n pairs as written.
        FILE* f = _wfopen(shieldLogPath().c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        fputs(kEarlier, f);
        fclose(f);
    }
    static constexpr const char* kEarlier = "[earlier record of another host]\r\n\r\n";
};

} // namespace

TEST_F(ShieldBlackBox, ChunkFromUnmappedMemoryIsRefusedAndRecorded) {
    AEffect* faulty = newPluginInstance();
    AEffect* healthy = newPluginInstance();
    ASSERT_TRUE(faulty && healthy);
    EXPECT_EQ(faulty->dispatcher(faulty, effSetChunk, 0, 200, unmappedMemory(), 0.0f), 0);
    const std::string log = readShieldLog();
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(log.rfind(kEarlier, 0), 0u) << "the existing log must be appended to";
    EXPECT_EQ(countOf(log, "[ORVANE HOST SHIELD ACTIVE]"), 1u);
    EXPECT_EQ(countOf(log, "  Component: Dispatcher\r\n"), 1u);
    EXPECT_EQ(countOf(log, "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"), 1u);
    expectLatched(faulty);
    expectProcessing(healthy);
    // Everything but the audio keeps working on the latched instance.
    EXPECT_EQ(faulty->dispatcher(faulty, effGetVendorVersion, 0, 0, nullptr, 0.0f), 1110);
    faulty->setParameter(faulty, 13, 0.3f);
    EXPECT_FLOAT_EQ(faulty->getParameter(faulty, 13), 0.3f);
    EXPECT_EQ(faulty->dispatcher(faulty, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(healthy->dispatcher(healthy, effClose, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(ShieldBlackBox, TextOpcodeWithUnmappedBufferIsRecorded) {
    AEffect* e = newPluginInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dispatcher(e, effGetParamName, 3, 0, unmappedMemory(), 0.0f), 0);
    // The instance has already faulted once here, so this call shows that a latched dispatcher
    // still runs and still records.
    EXPECT_EQ(e->dispatcher(e, effGetEffectName, 0, 0, unmappedMemory(), 0.0f), 0);
    const std::string log = readShieldLog();
    EXPECT_EQ(countOf(log, "  Component: Dispatcher\r\n"), 2u); // one record per fault
    expectLatched(e);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(ShieldBlackBox, AudioWithUnmappedChannelsIsRecordedAndTheFpModeRestored) {
    AEffect* faulty = newPluginInstance();
    AEffect* healthy = newPluginInstance();
    ASSERT_TRUE(faulty && healthy);
    std::vector<float> out(256);
    // Only the inputs are unmapped; the outputs are valid and share one buffer, whose contents are
    // not checked.
    float* badIn[2] = {static_cast<float*>(unmappedMemory()),
                       static_cast<float*>(unmappedMemory())};
    float* outs[2] = {out.data(), out.data()};
    const unsigned saved = _mm_getcsr();
    // 0x8040 is flush-to-zero (bit 15) plus denormals-are-zero (bit 6). With both cleared
    // beforehand, a mode left switched on by the faulting call shows up as a difference.
    const unsigned caller = saved & ~0x8040u;
    _mm_setcsr(caller);
    faulty->processReplacing(faulty, badIn, outs, 256);
    const unsigned after = _mm_getcsr();
    // The test's own mode comes back before any expectation runs. The comparison covers the whole
    // register, sticky exception flags included.
    _mm_setcsr(saved);
    EXPECT_EQ(after, caller);

    const std::string log = readShieldLog();
    EXPECT_EQ(countOf(log, "  Component: ProcessReplacing\r\n"), 1u);
    EXPECT_EQ(countOf(log, "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n"), 1u);
    const size_t at = log.find("  Address:   0x");
    ASSERT_NE(at, std::string::npos);
    // The label is 15 characters long, so the 16 upper-case hex digits start at +15 and the line
    // must end at +31.
    for (char c : log.substr(at + 15, 16))
        EXPECT_TRUE(isdigit(c) || (c >= 'A' && c <= 'F'));
    EXPECT_EQ(log.substr(at + 31, 2), "\r\n");
    expectLatched(faulty);
    expectProcessing(healthy);
    faulty->dispatcher(faulty, effClose, 0, 0, nullptr, 0.0f);
    healthy->dispatcher(healthy, effClose, 0, 0, nullptr, 0.0f);
}
