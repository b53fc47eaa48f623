// The audio frame: buffers, silence gate, smoothing targets, clamping, scope, activity.
#include "plugin/PluginInstance.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace {

struct StereoBlock {
    std::vector<float> left, right;
    explicit StereoBlock(int32_t n, float value = 0.0f) : left(n, value), right(n, value) {}
    float* in[2] = {nullptr, nullptr};
    float** channels() {
        in[0] = left.data();
        in[1] = right.data();
        return in;
    }
};

StereoBlock noiseBlock(int32_t n, float level, unsigned seed) {
    StereoBlock b(n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-level, level);
    for (int32_t i = 0; i < n; ++i) {
        b.left[i] = dist(rng);
        b.right[i] = dist(rng);
    }
    return b;
}

std::unique_ptr<PluginInstance> makeInstance() {
    return std::make_unique<PluginInstance>(nullptr);
}

void render(PluginInstance& p, StereoBlock& in, StereoBlock& out) {
    p.processAudio(in.channels(), out.channels(), int32_t(in.left.size()));
}

} // namespace

TEST(SignalEngine, CoefficientsAt48kHz) {
    SignalEngine e;
    e.prepare(48000.0);
    EXPECT_NEAR(e.subCoef, 0.015585f, 1e-6f);
    EXPECT_NEAR(e.toneCoef, 0.16745f, 1e-5f);
    EXPECT_NEAR(e.envAttackCoef, 0.0026008f, 1e-7f);
    EXPECT_NEAR(e.envReleaseCoef, 0.00014877f, 1e-8f);
    EXPECT_NEAR(e.smoothCoef, 0.0034662f, 1e-7f);
    EXPECT_NEAR(e.tuneCoef, 0.0017346f, 1e-7f);
    EXPECT_EQ(e.silenceLimit(), 120000);
    EXPECT_EQ(e.silentSamples, 120000); // prepared engines start silent
}

TEST(SignalEngine, SampleRateIsClampedToTheSupportedRange) {
    SignalEngine e;
    e.prepare(8000.0);
    EXPECT_EQ(e.sampleRate, 22050.0);
    e.prepare(384000.0);
    EXPECT_EQ(e.sampleRate, 192000.0);
}

TEST(SignalEngine, SilenceGateSkipsSilentBlocksWithoutTouchingState) {
    auto p = makeInstance();
    StereoBlock silent(512), out(512, 9.0f);
    const float sidesBefore = p->audio.engine.liveSides;
    render(*p, silent, out);
    for (float v : out.left)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(p->audio.engine.liveSides, sidesBefore);
    EXPECT_EQ(p->audio.engine.scopeWrite, 0);

    StereoBlock tiny(512); // loudest sample 1e-7: still silent
    tiny.left[100] = 1e-7f;
    render(*p, tiny, out);
    EXPECT_EQ(p->audio.engine.scopeWrite, 0);
    EXPECT_EQ(p->audio.engine.silentSamples, p->audio.engine.silenceLimit());

    StereoBlock wake(512); // one sample of 1e-6 leaves the silent state
    wake.right[10] = 1e-6f;
    render(*p, wake, out);
    EXPECT_LT(p->audio.engine.silentSamples, p->audio.engine.silenceLimit());
    EXPECT_GT(p->audio.engine.scopeWrite, 0);
}

TEST(SignalEngine, TwoAndAHalfSecondsOfQuietInputFreezeTheEngine) {
    auto p = makeInstance();
    auto loud = noiseBlock(512, 0.5f, 1);
    StereoBlock out(512), quiet(512, 1e-7f);
    render(*p, loud, out);
    int32_t blocks = 0;
    while (p->audio.engine.silentSamples < p->audio.engine.silenceLimit() && blocks < 1000) {
        render(*p, quiet, out);
        ++blocks;
    }
    EXPECT_EQ(blocks, (120000 + 511) / 512);
    const int32_t scope = p->audio.engine.scopeWrite;
    render(*p, quiet, out);
    EXPECT_EQ(p->audio.engine.scopeWrite, scope);
    for (float v : out.left)
        EXPECT_EQ(v, 0.0f);
}

TEST(SignalEngine, FaultLatchPassesInputThroughBitExact) {
    auto p = makeInstance();
    p->faultLatch = true;
    auto in = noiseBlock(300, 3.0f, 2); // beyond the clamp: proves nothing processed it
    in.left[5] = std::numeric_limits<float>::quiet_NaN();
    StereoBlock out(300);
    render(*p, in, out);
    EXPECT_EQ(std::memcmp(in.left.data(), out.left.data(), 300 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(in.right.data(), out.right.data(), 300 * sizeof(float)), 0);
}

TEST(SignalEngine, NonFiniteInputCountsAsZeroAndOutputStaysFiniteAndClamped) {
    auto p = makeInstance();
    for (int32_t i : {kDrive, kChamber, kOutTrim, kDecay})
        p->setParameterNormalized(i, 1.0f);
    auto in = noiseBlock(4096, 1.0f, 3);
    in.left[7] = std::numeric_limits<float>::quiet_NaN();
    in.right[9] = std::numeric_limits<float>::infinity();
    in.left[11] = -std::numeric_limits<float>::infinity();
    in.right[13] = 1e30f;
    StereoBlock out(4096);
    for (int block = 0; block < 50; ++block) {
        render(*p, in, out);
        for (int32_t i = 0; i < 4096; ++i) {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]));
            ASSERT_LE(std::fabs(out.left[i]), 2.0f);
            ASSERT_LE(std::fabs(out.right[i]), 2.0f);
        }
    }
    // The samples were finite before the clamp too: the non-finite inputs never reached the
    // stages, which would have spread them through the chamber.
    EXPECT_TRUE(std::isfinite(p->audio.engine.wetPeak));
}

TEST(SignalEngine, TheSafetyClampCountsWhatItCatches) {
    // Full-scale noise at +12 dB trim overshoots; the same noise at 0 dB stays in range.
    struct Case {
        float trim;
        bool caught;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.5f, false}}) {
        auto p = makeInstance();
        p->setParameterNormalized(kOutTrim, c.trim);
        auto in = noiseBlock(4096, 1.0f, 4);
        StereoBlock out(4096);
        for (int block = 0; block < 10; ++block)
            render(*p, in, out);
        EXPECT_EQ(p->audio.engine.caughtByClamp > 0, c.caught) << "trim " << c.trim;
    }
}

TEST(SignalEngine, MixZeroGivesTheDryInput) {
    auto p = makeInstance();
    p->setParameterNormalized(kMix, 0.0f);
    p->setParameterNormalized(kOutTrim, 0.5f);
    auto in = noiseBlock(2048, 0.5f, 4);
    StereoBlock out(2048);
    for (int block = 0; block < 4; ++block)
        render(*p, in, out);
    for (int32_t i = 0; i < 2048; ++i) {
        EXPECT_NEAR(out.left[i], in.left[i], 1e-6f);
        EXPECT_NEAR(out.right[i], in.right[i], 1e-6f);
    }
}

TEST(SignalEngine, BypassGlidesToTheDryInputAtUnityGain) {
    auto p = makeInstance();
    p->setParameterNormalized(kOutTrim, 1.0f); // +12 dB that bypass must undo
    auto in = noiseBlock(512, 0.25f, 5);
    StereoBlock out(512);
    render(*p, in, out);
    p->setParameterNormalized(kBypass, 1.0f);
    for (int block = 0; block < 20; ++block)
        render(*p, in, out); // ~210 ms, 35 time constants
    for (int32_t i = 0; i < 512; ++i)
        EXPECT_NEAR(out.left[i], in.left[i], 1e-4f);
    // The float glide settles within a rounding step of its target (k * error < ulp / 2).
    EXPECT_NEAR(p->audio.engine.mixSmooth, 0.0f, 1e-6f);
    EXPECT_NEAR(p->audio.engine.gainSmooth, 1.0f, 2e-5f);
}

TEST(SignalEngine, MissingBuffersAreResolvedOrNothingIsWritten) {
    auto p = makeInstance();
    auto in = noiseBlock(64, 0.5f, 6);
    StereoBlock out(64, 7.0f);
    float* outs[2] = {out.left.data(), out.right.data()};

    p->processAudio(in.channels(), nullptr, 64);
    p->processAudio(in.channels(), outs, 0);
    p->processAudio(in.channels(), outs, -5);
    float* noLeft[2] = {nullptr, out.right.data()};
    p->processAudio(in.channels(), noLeft, 64);
    for (float v : out.left)
        EXPECT_EQ(v, 7.0f);
    for (float v : out.right)
        EXPECT_EQ(v, 7.0f);

    // No inputs: the first output is processed in place.
    StereoBlock inPlace = noiseBlock(64, 0.5f, 7);
    float* place[2] = {inPlace.left.data(), inPlace.right.data()};
    p->processAudio(nullptr, place, 64);
    for (float v : inPlace.left)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SignalEngine, AMissingRightOutputGetsTheRightResult) {
    auto a = makeInstance(), b = makeInstance();
    auto in = noiseBlock(256, 0.5f, 8);
    StereoBlock full(256), single(256);
    render(*a, in, full);
    float* outs[2] = {single.left.data(), nullptr};
    b->processAudio(in.channels(), outs, 256);
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(single.left[i], full.right[i]);
}

TEST(SignalEngine, SignalActiveDropsOnTheFortySixthQuietBlock) {
    auto p = makeInstance();
    EXPECT_FALSE(p->audio.signalActive);
    auto loud = noiseBlock(128, 0.5f, 9);
    StereoBlock quiet(128, 1e-5f), out(128);
    render(*p, loud, out);
    EXPECT_TRUE(p->audio.signalActive);
    for (int block = 1; block <= 45; ++block)
        render(*p, quiet, out);
    EXPECT_TRUE(p->audio.signalActive);
    render(*p, quiet, out);
    EXPECT_FALSE(p->audio.signalActive);
    StereoBlock nan(128, std::numeric_limits<float>::quiet_NaN());
    render(*p, nan, out); // a NaN never counts as signal
    EXPECT_FALSE(p->audio.signalActive);
}

struct ScopeCase {
    double rate;
    int32_t samplesPerPoint;
};

TEST(SignalEngine, ScopeIsDecimatedByTheSampleRate) {
    for (ScopeCase c : {ScopeCase{48000, 26}, ScopeCase{22050, 12}, ScopeCase{192000, 106}}) {
        SignalEngine e;
        e.prepare(c.rate);
        std::vector<float> in(c.samplesPerPoint * 10, 0.1f), out(in.size());
        e.process(in.data(), in.data(), out.data(), out.data(), int32_t(in.size()) - 1);
        EXPECT_EQ(e.scopeWrite, 9) << c.rate;
        e.process(in.data(), in.data(), out.data(), out.data(), 1);
        EXPECT_EQ(e.scopeWrite, 10) << c.rate;
    }
}

TEST(SignalEngine, SpinAndTuneAreLimited) {
    SignalEngine e;
    e.prepare(48000.0);
    ParameterSet s;
    s.SpinHz = 50.0f;
    s.TuneMidi = 200.0f;
    s.EnvMorph = 0.0f;
    s.Rotation = 0.0f;
    e.setParameters(s);
    std::vector<float> in(480, 0.1f), out(480);
    e.process(in.data(), in.data(), out.data(), out.data(), 480);
    EXPECT_NEAR(e.spinPhase, 480 * 6.0f * 6.2831855f / 48000.0f, 1e-4f);
    EXPECT_EQ(e.tuneSmooth, 84.0f);
}

TEST(SignalEngine, ProcessingRestoresTheCallersFloatingPointMode) {
    auto p = makeInstance();
    const unsigned before = _mm_getcsr();
    _mm_setcsr(before & ~0x8040u);
    const unsigned caller = _mm_getcsr();
    auto in = noiseBlock(64, 0.5f, 10);
    StereoBlock out(64);
    render(*p, in, out);
    EXPECT_EQ(_mm_getcsr(), caller);
    p->processAudio(in.channels(), nullptr, 64); // an early exit restores it too
    EXPECT_EQ(_mm_getcsr(), caller);
    _mm_setcsr(before);
}

TEST(SignalEngine, ProgramChangeResetsAtTheStartOfTheNextBlock) {
    auto p = makeInstance();
    auto in = noiseBlock(512, 0.5f, 11);
    StereoBlock out(512);
    render(*p, in, out);
    EXPECT_GT(p->audio.engine.envelope, 0.0f);
    const float envelope = p->audio.engine.envelope;
    p->selectProgram(12);
    EXPECT_EQ(p->audio.engine.envelope, envelope) << "the reset waits for the next block";
    StereoBlock silent(512);
    render(*p, silent, out); // the reset puts the engine back into its silent state
    EXPECT_EQ(p->audio.engine.envelope, 0.0f);
    for (float v : out.left)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(p->audio.engine.engineParams.Drive, 0.72f);
}

// A single huge but finite sample (the input sanitising keeps it) must not leave a stage's
// state non-finite for good: whatever it did to its own block, the engine follows the
// material again from the block after next, on every program.
TEST(SignalEngine, RecoversFromASingleHugeSampleOnEveryProgram) {
    constexpr int32_t kBlock = 512;
    constexpr int kSpikeBlock = 6, kBlocks = 14;
    const float kSpikes[] = {1e6f, 1e30f, 3e38f, std::numeric_limits<float>::max()};
    auto p = makeInstance();
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        for (float spike : kSpikes) {
            SCOPED_TRACE("program " + std::to_string(program) + ", spike " + std::to_string(spike));
            p->selectProgram(program);
            StereoBlock out(kBlock);
            for (int block = 0; block < kBlocks; ++block) {
                auto in = noiseBlock(kBlock, 0.25f, unsigned(block + 1));
                if (block == kSpikeBlock) in.left[kBlock / 2] = in.right[kBlock / 2 + 1] = spike;
                render(*p, in, out);
                if (block <= kSpikeBlock + 1) continue;
                float peak = 0.0f;
                for (int32_t i = 0; i < kBlock; ++i) {
                    ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]));
                    peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
                }
                ASSERT_GT(peak, 1e-3f) << "block " << block << " is silent";
            }
        }
    }
}
