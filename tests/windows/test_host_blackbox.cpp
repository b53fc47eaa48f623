// The built DLL seen from outside, loaded and driven the way a VST 2.4 host does it.
#include "tests/common/RecordingHost.h"
#include "tests/windows/TestPaths.h"
#include "vst2/VstInterface.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using EntryProc = AEffect* (*)(audioMasterCallback);

// The audio calls in these tests pass exactly this many frames, and createRunning announces the
// same number with effSetBlockSize, so buffers of this length always fit a block.
constexpr int32_t kBlock = 512;

// Deterministic noise, -1..1.
std::vector<float> noise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        // The unsigned product wraps modulo 2^32, so a given seed yields the same sequence on
        // every run and platform.
        seed = seed * 1664525u + 1013904223u;
        // Reading the 32-bit word as signed and dividing by 2^31 maps it to the range: 0x40000000
        // gives 0.5 and 0x80000000 gives -1.
        x = float(int32_t(seed)) / 2147483648.0f;
    }
    return v;
}

// Loads the DLL once for the whole suite and gives each test fresh instances. An instance made by
// create() is noted in `live`, and TearDown closes whatever the test has not closed itself, even
// after a fatal assertion ended the test early.
class PluginDll : public ::testing::Test {
  protected:
    static HMODULE module;
    static EntryProc entry;

    static void SetUpTestSuite() {
        module = LoadLibraryW(windowsPath(ORVANE_PLUGIN_DLL).c_str());
        // Without a module the entry stays null. Nothing fails here; SetUp reports it in each
        // test.
        if (module) entry = reinterpret_cast<EntryProc>(GetProcAddress(module, "VSTPluginMain"));
    }
    static void TearDownTestSuite() {
        // By now TearDown has closed the instances of each test. That order matters, because their
        // function pointers lead into the module unloaded here.
        if (module) FreeLibrary(module);
        module = nullptr;
        entry = nullptr;
    }

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls through a
        // null entry. TearDown still runs and finds `live` empty.
        ASSERT_NE(module, nullptr) << "cannot load " << ORVANE_PLUGIN_DLL;
        ASSERT_NE(entry, nullptr) << "no VSTPluginMain export";
        // The host's record of calls outlives a test; clearing it lets a test that expects no host
        // calls see just its own.
        clearHostCalls();
    }
    void TearDown() override {
        for (AEffect* e : live)
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }

    AEffect* create() {
        AEffect* e = entry(recordingHost);
        // A null answer is passed on but not recorded, since TearDown calls through each recorded
        // pointer.
        if (e) live.push_back(e);
        return e;
    }
    void close(AEffect* e) {
        EXPECT_EQ(call(e, effClose), 1);
        // Taken off the list so that TearDown does not close the instance a second time. The
        // pointer is just compared here, not followed.
        std::erase(live, e);
    }
    // A host's usual start: rate, block size, resume.
    AEffect* createRunning(float rate = 48000.0f) {
        // Rate and block size are set while the effect is still suspended; effMainsChanged with
        // value 1 then resumes it, ready for processReplacing.
        AEffect* e = create();
        call(e, effOpen);
        call(e, effSetSampleRate, 0, 0, nullptr, rate);
        call(e, effSetBlockSize, 0, kBlock);
        call(e, effMainsChanged, 0, 1);
        return e;
    }

    static intptr_t call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // A text answer in a buffer filled with '#', so writes past the limit show.
    static std::string text(AEffect* e, int32_t opcode, int32_t index, size_t limit) {
        // Larger than the limits the tests pass (64 at most), so the byte just past the limit is
        // still inside the buffer.
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        call(e, opcode, index, 0, buffer);
        // The search covers `limit` bytes, terminator included: with a limit of 24 a text may have
        // 23 characters, and a terminator at index 24 counts as missing.
        const void* end = std::memchr(buffer, '\0', limit);
        EXPECT_NE(end, nullptr) << "opcode " << opcode << " index " << index
                                << ": no terminator within " << limit << " bytes";
        EXPECT_EQ(buffer[limit], '#') << "opcode " << opcode << " wrote past " << limit;
        // Without a terminator in range, building a string from the buffer could read past its
        // end, so the answer is then empty.
        return end ? std::string(buffer) : std::string();
    }

    // Runs `blocks` blocks of stereo noise of the given gain; answers input and output,
    // each left then right per block.
    struct Run {
        // Both vectors share one layout, so the same index means the same channel and frame in
        // each. Forty blocks give 40 * 2 * 512 = 40960 samples.
        std::vector<float> in, out;
    };
    static Run processNoise(AEffect* e, int blocks, float gain, bool inPlace) {
        Run run;
        std::vector<float> l(kBlock), r(kBlock), outL(kBlock), outR(kBlock);
        for (int b = 0; b < blocks; ++b) {
            // The seed depends on the block number alone, so separate calls with the same gain
            // feed identical input. The comparison of in-place and separate buffers rests on this.
            const std::vector<float> n = noise(2 * kBlock, 17u + uint32_t(b));
            for (int i = 0; i < kBlock; ++i) {
                l[i] = gain * n[i];
                // The second half of the noise serves the right channel, so the two channels
                // differ.
                r[i] = gain * n[kBlock + i];
            }
            // The input is saved before processing, because an in-place call overwrites l and r
            // with the output.
            run.in.insert(run.in.end(), l.begin(), l.end());
            run.in.insert(run.in.end(), r.begin(), r.end());
            float* ins[2] = {l.data(), r.data()};
            float* outs[2] = {outL.data(), outR.data()};
            e->processReplacing(e, ins, inPlace ? ins : outs, kBlock);
            // After an in-place call the result lies in the input buffers, and outL and outR are
            // still untouched.
            const std::vector<float>& resultL = inPlace ? l : outL;
            const std::vector<float>& resultR = inPlace ? r : outR;
            run.out.insert(run.out.end(), resultL.begin(), resultL.end());
            run.out.insert(run.out.end(), resultR.begin(), resultR.end());
        }
        return run;
    }

    // Instances the current test still has open; TearDown closes them.
    std::vector<AEffect*> live;
};

HMODULE PluginDll::module = nullptr;
EntryProc PluginDll::entry = nullptr;

TEST_F(PluginDll, ExportsOneEntryFunctionUnderBothNames) {
    FARPROC vstMain = GetProcAddress(module, "VSTPluginMain");
    FARPROC oldMain = GetProcAddress(module, "main");
    ASSERT_NE(oldMain, nullptr);
    EXPECT_EQ(vstMain, oldMain);

    // Each call is a new instance with its own record.
    AEffect* a = create();
    // This instance does not come from create(), so it has to be added to `live` by hand, after
    // the null check.
    AEffect* b = reinterpret_cast<EntryProc>(oldMain)(recordingHost);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    live.push_back(b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->object, b->object);
}

TEST_F(PluginDll, RecordDescribesAStereoEffect) {
    AEffect* e = create();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, fourCharCode('V', 's', 't', 'P'));
    EXPECT_EQ(e->uniqueID, fourCharCode('O', 'v', 'V', 'x'));
    EXPECT_EQ(e->version, 1110);
    EXPECT_EQ(e->numParams, 18);
    EXPECT_EQ(e->numPrograms, 96);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // Replacing audio and chunk state; the editor flag comes with the editor.
    EXPECT_EQ(e->flags & ~effFlagsHasEditor, effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    // The older process slot holds the very same function, so a host calling it gets replacing
    // output as well, not output added to the buffer.
    EXPECT_EQ(e->process, e->processReplacing);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_TRUE(hostCalls().empty()) << "creating an instance must not call the host";
}

TEST_F(PluginDll, AnswersIdentityQueries) {
    AEffect* e = create();
    EXPECT_EQ(call(e, effOpen), 1);
    EXPECT_EQ(text(e, effGetEffectName, 0, 32), "OrvaneVertexa");
    EXPECT_EQ(text(e, effGetVendorString, 0, 64), "Orvane Audio");
    EXPECT_EQ(text(e, effGetProductString, 0, 64), "OrvaneVertexa");
    EXPECT_EQ(call(e, effGetVendorVersion), 1110);
    EXPECT_EQ(call(e, effGetPlugCategory), kPlugCategEffect);
}

TEST_F(PluginDll, StartsOnTheFirstFactoryProgram) {
    AEffect* e = create();
    EXPECT_EQ(call(e, effGetProgram), 0);
    EXPECT_EQ(text(e, effGetProgramName, 0, 24), "Pentagon Glass Hall");
    // The temporary string lives until the whole expression ends, which gives the plug-in 64
    // writable bytes for the call. The return value is checked here and the text on the next line.
    EXPECT_EQ(call(e, effGetProgramNameIndexed, 95, 0, std::string(64, '#').data()), 1);
    EXPECT_EQ(text(e, effGetProgramNameIndexed, 95, 24), "Infinite Poly Morph");
    // Programs run from 0 to 95, so 96 is the first index past the end: the text comes back empty
    // but terminated, and the answer is 0.
    EXPECT_EQ(text(e, effGetProgramNameIndexed, 96, 24), "");
    EXPECT_EQ(call(e, effGetProgramNameIndexed, 96, 0, std::string(64, '#').data()), 0);

    // The program's values, not a neutral start set; out-of-range indices read 0.
    const struct {
        int32_t index;
        float value;
    } kCases[] = {{0, 2.0f / 3.0f}, {1, 2.0f / 9.0f}, {2, 0.22f}, {7, 0.4f},
                  {13, 0.82f},      {14, 0.5f},       {15, 1.0f}, {16, 1.0f},
                  {17, 0.0f},       {18, 0.0f},       {-1, 0.0f}, {1000, 0.0f}};
    for (const auto& c : kCases)
        EXPECT_NEAR(e->getParameter(e, c.index), c.value, 1e-6f) << "parameter " << c.index;
}

TEST_F(PluginDll, DescribesParametersWithinTheTextLimits) {
    AEffect* e = create();
    // The displays follow from program 0's values. Sides spans 3 to 12, so its stored 2/9 shows as
    // 3 + 9 * 2/9 = 5.00. Indices 18 and -1 lie outside the 18 parameters and must still yield
    // terminated, empty texts.
    const struct {
        int32_t index;
        const char *name, *display, *label;
    } kCases[] = {{0, "ShapeMode", "Prism", ""},
                  {1, "Sides", "5.00", "gon"},
                  {3, "Rotation", "18", "deg"},
                  {7, "TuneMidi", "C3", ""},
                  {14, "OutTrim", "+0.0", "dB"},
                  {15, "SubLock", "ON", ""},
                  {17, "Bypass", "OFF", ""},
                  {18, "", "", ""},
                  {-1, "", "", ""}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(text(e, effGetParamName, c.index, 24), c.name);
        EXPECT_EQ(text(e, effGetParamDisplay, c.index, 24), c.display);
        EXPECT_EQ(text(e, effGetParamLabel, c.index, 16), c.label);
    }
}

TEST_F(PluginDll, HostParameterChangesAreClampedAndNotEchoed) {
    AEffect* e = create();
    e->setParameter(e, 1, 1.0f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 1.0f);
    EXPECT_EQ(text(e, effGetParamDisplay, 1, 24), "12.00");
    // A value outside 0..1 is moved to the nearer end and not ignored: 1.5 reads back as 1, and
    // -0.5 as 0.
    e->setParameter(e, 1, 1.5f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 1.0f);
    e->setParameter(e, 1, -0.5f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.0f);
    EXPECT_EQ(text(e, effGetParamDisplay, 1, 24), "3.00");
    // Writes to indices outside 0..17 must do no harm; reading index 18 afterwards still gives 0.
    e->setParameter(e, 18, 0.5f);
    e->setParameter(e, -1, 0.5f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 18), 0.0f);
    EXPECT_EQ(call(e, effSetProgram, 0, 3), 1);
    EXPECT_EQ(call(e, effGetProgram), 3);
    EXPECT_TRUE(hostCalls().empty()) << "host automation and program changes are not echoed";
}

TEST_F(PluginDll, CanDoAnswersOnlyItsOwnWords) {
    AEffect* e = create();
    // The match is exact: another case or a trailing space turns a yes into a no.
    const struct {
        const char* text;
        intptr_t answer;
    } kCases[] = {
        {"bypass", 1}, {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
        {"Bypass", 0}, {"bypass ", 0},          {"sendVstEvents", 0},       {"", 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(call(e, effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_EQ(call(e, effCanDo, 0, 0, nullptr), 0);
}

// The output clamp holds a sample beyond +-2 at exactly +-2. Noise up to full scale leaves it
// nothing to catch, so no sample sits there; noise at eight times full scale needs it.
TEST_F(PluginDll, ProcessesNoiseIntoChangedOutputThatTheClampOnlyHoldsWhenItMust) {
    const struct {
        float rate, gain;
    } kCases[] = {{48000.0f, 0.5f}, {44100.0f, 1.0f}, {96000.0f, 0.5f}, {48000.0f, 8.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, gain " << c.gain);
        // Each case gets a new instance, so no tail from a louder or differently clocked case
        // reaches the next one.
        AEffect* e = createRunning(c.rate);
        const Run run = processNoise(e, 40, c.gain, false);
        size_t changed = 0, nonFinite = 0, outOfRange = 0, atLimit = 0;
        for (size_t i = 0; i < run.out.size(); ++i) {
            // Non-finite samples are sorted out first, because NaN compares false with everything
            // and would slip through the range tests below.
            if (!std::isfinite(run.out[i]))
                ++nonFinite;
            else if (std::fabs(run.out[i]) > 2.0f)
                ++outOfRange;
            else if (std::fabs(run.out[i]) == 2.0f)
                ++atLimit;
            // Counted apart from the classes above. A NaN fails this comparison too and never
            // counts as changed.
            if (std::fabs(run.out[i] - run.in[i]) > 1e-4f) ++changed;
        }
        EXPECT_EQ(nonFinite, 0u);
        EXPECT_EQ(outOfRange, 0u);
        if (c.gain <= 1.0f) {
            EXPECT_EQ(atLimit, 0u) << "the engine needed the clamp at full scale";
        } else {
            EXPECT_GT(atLimit, 0u) << "the clamp had nothing to catch";
        }
        // Of 40960 samples at least 20481 must differ from the input by more than 1e-4.
        EXPECT_GT(changed, run.out.size() / 2) << "the effect left its input as it was";
    }
}

// The engine reads a non-finite input sample as 0: the output is the one zeros in its place
// give, bit for bit, not merely finite.
TEST_F(PluginDll, NonFiniteInputSamplesCountAsZero) {
    // Both instances get the same setup, so the three replaced samples are the one difference
    // between their inputs.
    AEffect* withSpecials = createRunning();
    AEffect* withZeros = createRunning();
    std::vector<float> l = noise(kBlock, 5), r = noise(kBlock, 6);
    std::vector<float> zl = l, zr = r;
    l[10] = NAN;
    r[20] = INFINITY;
    l[30] = -INFINITY;
    zl[10] = zr[20] = zl[30] = 0.0f;
    std::vector<float> aL(kBlock), aR(kBlock), bL(kBlock), bR(kBlock);
    float* ins[2] = {l.data(), r.data()};
    float* zeros[2] = {zl.data(), zr.data()};
    float* a[2] = {aL.data(), aR.data()};
    float* b[2] = {bL.data(), bR.data()};
    // The same input runs four times, so a special value that had entered the engine's state would
    // still show in a later block.
    for (int block = 0; block < 4; ++block) {
        withSpecials->processReplacing(withSpecials, ins, a, kBlock);
        withZeros->processReplacing(withZeros, zeros, b, kBlock);
        ASSERT_EQ(std::memcmp(aL.data(), bL.data(), kBlock * sizeof(float)), 0) << block;
        ASSERT_EQ(std::memcmp(aR.data(), bR.data(), kBlock * sizeof(float)), 0) << block;
    }
}

TEST_F(PluginDll, InPlaceProcessingMatchesSeparateBuffers) {
    // Each run needs an instance of its own: a second run on the first one would start with the
    // tail of the earlier audio.
    const Run separate = processNoise(createRunning(), 20, 0.5f, false);
    const Run inPlace = processNoise(createRunning(), 20, 0.5f, true);
    ASSERT_EQ(separate.out.size(), inPlace.out.size());
    for (size_t i = 0; i < separate.out.size(); ++i)
        ASSERT_EQ(separate.out[i], inPlace.out[i]) << "sample " << i;
}

TEST_F(PluginDll, ClosedRecordIsInert) {
    AEffect* e = createRunning();
    processNoise(e, 2, 0.5f, false);
    // The record is called again below, so it has to stay valid memory after effClose; just its
    // answers change.
    close(e);

    EXPECT_EQ(call(e, effGetVendorVersion), 0);
    EXPECT_EQ(call(e, effCanDo, 0, 0, const_cast<char*>("bypass")), 0);
    EXPECT_EQ(call(e, effClose), 0);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    e->setParameter(e, 0, 0.5f);
    // The outputs start at 7, a value the output clamp at 2 rules out, so any write by a closed
    // instance would show, even one of silence.
    std::vector<float> in = noise(kBlock, 9), outL(kBlock, 7.0f), outR(kBlock, 7.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    e->processReplacing(e, ins, outs, kBlock);
    e->process(e, ins, outs, kBlock);
    for (int i = 0; i < kBlock; ++i) {
        ASSERT_EQ(outL[i], 7.0f) << "frame " << i;
        ASSERT_EQ(outR[i], 7.0f) << "frame " << i;
    }
}

TEST_F(PluginDll, InstancesAreIndependent) {
    AEffect* a = create();
    AEffect* b = create();
    call(a, effSetProgram, 0, 2);
    b->setParameter(b, 1, 0.5f);
    EXPECT_EQ(call(a, effGetProgram), 2);
    EXPECT_EQ(call(b, effGetProgram), 0);
    EXPECT_EQ(text(a, effGetProgramName, 0, 24), "Triangle Vault");
    EXPECT_EQ(text(b, effGetProgramName, 0, 24), "Pentagon Glass Hall");
    // Program 2 puts Sides at 0, which displays as 3.00; the 0.5 set on the other instance must
    // not appear here.
    EXPECT_FLOAT_EQ(a->getParameter(a, 1), 0.0f);
    EXPECT_FLOAT_EQ(b->getParameter(b, 1), 0.5f);

    // Closing one instance must leave the other's parameters, dispatcher and audio working, so
    // nothing they share may be torn down with it.
    close(a);
    EXPECT_FLOAT_EQ(b->getParameter(b, 1), 0.5f);
    EXPECT_EQ(call(b, effGetVendorVersion), 1110);
    const Run run = processNoise(b, 4, 0.5f, false);
    for (float v : run.out)
        ASSERT_TRUE(std::isfinite(v));
}

TEST_F(PluginDll, ChunkCarriesTheStateToAnotherInstance) {
    AEffect* a = create();
    AEffect* b = create();
    call(a, effSetProgram, 0, 7);
    // The edit has to follow the program change, which loads the program's own values over the
    // parameters.
    a->setParameter(a, 4, 0.9f);

    const char* chunk = nullptr;
    // The plug-in stores the address of its own text in `chunk` and answers the length; the test
    // does not free that memory.
    const intptr_t size = call(a, effGetChunk, 0, 0, &chunk);
    ASSERT_NE(chunk, nullptr);
    // More than the six characters of the prefix, so reading them on the next line stays inside
    // the text.
    ASSERT_GT(size, 6);
    EXPECT_EQ(std::string(chunk, 6), "OVTX1:");
    // A terminator follows the text but is not part of the announced size.
    EXPECT_EQ(std::strlen(chunk), size_t(size));

    EXPECT_EQ(call(b, effSetChunk, 0, size, const_cast<char*>(chunk)), 1);
    EXPECT_EQ(call(b, effGetProgram), 7);
    // The tolerance is wider than for direct reads, because the values pass through decimal text:
    // 2/3 is written as 0.666667.
    for (int32_t i = 0; i < 18; ++i)
        EXPECT_NEAR(b->getParameter(b, i), a->getParameter(a, i), 1e-4f) << "parameter " << i;

    // A refused text leaves the instance as it was.
    char garbage[] = "OVTX9:nothing";
    // The size leaves out the array's terminator: 13 bytes for this text.
    EXPECT_EQ(call(b, effSetChunk, 0, intptr_t(sizeof garbage - 1), garbage), 0);
    EXPECT_EQ(call(b, effGetProgram), 7);
    EXPECT_NEAR(b->getParameter(b, 4), 0.9f, 1e-4f);
}

} // namespace
