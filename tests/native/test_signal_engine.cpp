// The audio frame: buffers, silence gate, smoothing targets, clamping, scope, activity.
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include <xmmintrin.h>

namespace {

// Checks the engine both directly and through PluginInstance::processAudio, by comparing output
// buffers and by reading the engine's own counters and filter states. Most tests build an
// instance, fill a StereoBlock with a constant or seeded noise, render it block by block and look
// at the last block or at a state that carries over between blocks. Because the engine remembers
// across calls, the number and order of renders before a check are part of each test. Comparisons
// between two instances rely on both getting the same parameters and blocks in the same order.
struct StereoBlock {
    std::vector<float> left, right;
    explicit StereoBlock(int32_t n, float value = 0.0f) : left(n, value), right(n, value) {}
    float* in[2] = {nullptr, nullptr};
    // Rebuilds the pointers on each call: a copied block, such as zeros = specials below, has
    // vectors of its own, so pointers copied along with it could lead to the other block's
    // samples.
    float** channels() {
        in[0] = left.data();
        in[1] = right.data();
        return in;
    }
};

// Fills both channels from one generator, so left and right differ. A fixed seed gives the same
// samples on each run, which lets tests compare blocks exactly.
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
    return headlessInstance();
}

// The frame count comes from the left input alone, so out must hold at least as many samples as
// in.
void render(PluginInstance& p, StereoBlock& in, StereoBlock& out) {
    p.processAudio(in.channels(), out.channels(), int32_t(in.left.size()));
}

} // namespace

TEST(SignalEngine, CoefficientsAt48kHz) {
    SignalEngine e;
    e.prepare(48000.0);
    EXPECT_NEAR(e.subBand.coef, 0.015585f, 1e-6f);
    EXPECT_NEAR(e.tilt.coef, 0.16745f, 1e-5f);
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
    // The output starts at 9 so that the zeros checked below must have been written by the gate
    // and cannot be left over from the buffer.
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
    // The counter stays at its limit while further quiet blocks arrive; it does not go on growing
    // past it.
    EXPECT_EQ(p->audio.engine.silentSamples, p->audio.engine.silenceLimit());

    StereoBlock wake(512); // one sample of 1e-6 leaves the silent state
    // The waking sample sits in the right channel and the tiny one above in the left. The
    // threshold lies above 1e-7 and no higher than 1e-6.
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
    // The cap of 1000 blocks ends the loop if the counter never reaches its limit; the exact count
    // is then checked below.
    while (p->audio.engine.silentSamples < p->audio.engine.silenceLimit() && blocks < 1000) {
        render(*p, quiet, out);
        ++blocks;
    }
    // Rounds up to whole blocks: 234 blocks are 119808 samples, still short of 120000, and the
    // 235th crosses the limit.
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
    // Compares bytes because a NaN is unequal to itself, so a float comparison would fail at
    // sample 5 even for a perfect copy.
    EXPECT_EQ(std::memcmp(in.left.data(), out.left.data(), 300 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(in.right.data(), out.right.data(), 300 * sizeof(float)), 0);
}

// The same noise with non-finite samples in it and with zeros in their place: the engine
// reads them as zeros, before any stage (which would spread them through the chamber) and
// before the clamp (which would hide them).
TEST(SignalEngine, NonFiniteInputSamplesCountAsZero) {
    auto withSpecials = makeInstance(), withZeros = makeInstance();
    // Full drive, chamber, trim and decay give a stray non-finite value the strongest path into
    // later samples.
    for (PluginInstance* p : {withSpecials.get(), withZeros.get()})
        for (int32_t i : {kDrive, kChamber, kOutTrim, kDecay})
            p->setParameterNormalized(i, 1.0f);
    auto specials = noiseBlock(4096, 1.0f, 3), zeros = specials;
    const float kSpecials[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    // The odd step of 97 alternates the channels, and because 97 % 3 is 1 the three values take
    // turns as well. Index 7 puts +infinity in the left channel, 104 puts -infinity in the right,
    // 201 puts NaN in the left; after six steps each value has visited both channels.
    for (int32_t i = 7; i < 4096; i += 97) {
        float* channel = i % 2 ? specials.left.data() : specials.right.data();
        channel[i] = kSpecials[i % 3];
        (i % 2 ? zeros.left : zeros.right)[i] = 0.0f;
    }
    StereoBlock a(4096), b(4096);
    for (int block = 0; block < 20; ++block) {
        render(*withSpecials, specials, a);
        render(*withZeros, zeros, b);
        ASSERT_EQ(std::memcmp(a.left.data(), b.left.data(), 4096 * sizeof(float)), 0) << block;
        ASSERT_EQ(std::memcmp(a.right.data(), b.right.data(), 4096 * sizeof(float)), 0) << block;
    }
    EXPECT_EQ(withSpecials->audio.engine.caughtByClamp, withZeros->audio.engine.caughtByClamp);
    EXPECT_TRUE(std::isfinite(withSpecials->audio.engine.wetPeak));
    EXPECT_EQ(withSpecials->audio.engine.wetPeak, withZeros->audio.engine.wetPeak);
}

// The clamp counts what it catches and holds each caught sample at the limit: with finite
// input every caught sample comes out at exactly +-2, and what it did not catch stays inside.
TEST(SignalEngine, TheSafetyClampHoldsWhatItCatchesAtTheLimit) {
    struct Case {
        const char* what;
        std::vector<int32_t> atMaximum;
        float trim;
        bool caught;
    };
    const Case cases[] = {
        {"+12 dB trim", {}, 1.0f, true},
        {"0 dB trim", {}, 0.5f, false},
        {"drive, chamber and decay at maximum", {kDrive, kChamber, kDecay}, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each case starts its clamp counter afresh, so the total can be
        // compared with the samples counted here.
        auto p = makeInstance();
        for (int32_t i : c.atMaximum)
            p->setParameterNormalized(i, 1.0f);
        // Trim 1.0 is +12 dB, a factor of about 3.98, which carries noise near 1.0 past the limit
        // of 2. Trim 0.5 is unity.
        p->setParameterNormalized(kOutTrim, c.trim);
        auto in = noiseBlock(4096, 1.0f, 4);
        StereoBlock out(4096);
        uint64_t atLimit = 0;
        float inside = 0.0f;
        for (int block = 0; block < 10; ++block) {
            render(*p, in, out);
            for (const std::vector<float>* channel : {&out.left, &out.right})
                for (float v : *channel) {
                    ASSERT_LE(std::fabs(v), 2.0f);
                    if (std::fabs(v) == 2.0f)
                        ++atLimit;
                    else
                        inside = std::max(inside, std::fabs(v));
                }
        }
        EXPECT_EQ(p->audio.engine.caughtByClamp > 0, c.caught);
        // Equality works in both directions: a caught sample that did not come out at the limit,
        // or one at the limit that was not counted, breaks it.
        EXPECT_EQ(p->audio.engine.caughtByClamp, atLimit);
        EXPECT_GT(inside, 0.25f); // the rest is the signal, not silence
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
    // Only the last block is compared. It begins 6144 samples in, about 21 smoothing time
    // constants at 48 kHz, so a glide from the default mix has shrunk far below the tolerance.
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
    // Half a float step just above 1 is about 6e-8; divided by the smoothing coefficient 0.0034662
    // that is 1.7e-5, the distance at which the glide stops moving. The tolerance is set just
    // above it. Near zero float steps are much finer, so the mix gets closer.
    EXPECT_NEAR(p->audio.engine.gainSmooth, 1.0f, 2e-5f);
}

TEST(SignalEngine, SwitchedOffFiltersFollowTheSignalSoSwitchingOnBringsNoOldBurst) {
    auto p = makeInstance();
    p->setParameterNormalized(kSubLock, 1.0f);
    p->setParameterNormalized(kTone, 1.0f);
    StereoBlock burst(4800, 0.9f), out(4800);
    render(*p, burst, out); // the burst is heard with both filters on
    p->setParameterNormalized(kSubLock, 0.0f);
    p->setParameterNormalized(kTone, 0.5f); // a flat tilt leaves its low-pass unused
    auto quiet = noiseBlock(4800, 0.001f, 6);
    for (int block = 0; block < 10; ++block)
        render(*p, quiet, out); // one second: about 750 time constants of the sub band
    const SignalEngine& e = p->audio.engine;
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(std::fabs(e.subBand.low2[c]), 0.01f) << "channel " << c;
        EXPECT_LT(std::fabs(e.tilt.low[c]), 0.05f) << "channel " << c;
    }
}

TEST(SignalEngine, MissingBuffersAreResolvedOrNothingIsWritten) {
    auto p = makeInstance();
    auto in = noiseBlock(64, 0.5f, 6);
    StereoBlock out(64, 7.0f);
    float* outs[2] = {out.left.data(), out.right.data()};

    p->processAudio(in.channels(), nullptr, 64);
    p->processAudio(in.channels(), outs, 0);
    p->processAudio(in.channels(), outs, -5);
    // The right pointer is real on purpose: if the engine wrote one channel despite the missing
    // left one, the 7.0 markers would show it.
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
    // Two instances with equal state and input are needed, because a second render on the same one
    // would start from changed memories.
    auto a = makeInstance(), b = makeInstance();
    auto in = noiseBlock(256, 0.5f, 8);
    StereoBlock full(256), single(256);
    render(*a, in, full);
    float* outs[2] = {single.left.data(), nullptr};
    b->processAudio(in.channels(), outs, 256);
    // With one buffer for both channels, the right result is the one that remains in it.
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(single.left[i], full.right[i]);
}

TEST(SignalEngine, SignalActiveDropsOnTheFortySixthQuietBlock) {
    auto p = makeInstance();
    EXPECT_FALSE(p->audio.signalActive);
    auto loud = noiseBlock(128, 0.5f, 9);
    // A level of 1e-5 lies above the silence gate yet does not count as activity, so the two
    // thresholds are separate. The hold is counted in quiet blocks: 45 keep the flag and the next
    // drops it.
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
    // Point lengths follow the rate so that the scope advances at a similar speed everywhere:
    // 48000 / 26 is about 1846 points a second, 192000 / 106 about 1811.
    for (ScopeCase c : {ScopeCase{48000, 26}, ScopeCase{22050, 12}, ScopeCase{192000, 106}}) {
        SignalEngine e;
        e.prepare(c.rate);
        std::vector<float> in(c.samplesPerPoint * 10, 0.1f), out(in.size());
        // Stopping one sample short of ten points must give nine; the single sample below
        // completes the tenth, so the decimation count carries over between calls.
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
    // Spin is held to 6 Hz: 480 samples are 0.01 s, or 0.06 turns, about 0.377 radians. Unlimited,
    // 50 Hz would give about 3.14.
    EXPECT_NEAR(e.spinPhase, 480 * 6.0f * 6.2831855f / 48000.0f, 1e-4f);
    // At tuneCoef a glide covers only some 57 % of its distance in 480 samples, so exactly 84
    // means the tuning was not gliding in from elsewhere.
    EXPECT_EQ(e.tuneSmooth, 84.0f);
}

TEST(SignalEngine, ProcessingRestoresTheCallersFloatingPointMode) {
    auto p = makeInstance();
    const unsigned before = _mm_getcsr();
    // Neither bit, flush-to-zero alone, denormals-are-zero alone, both (left as they are).
    for (unsigned bits : {0u, 0x8000u, 0x0040u, 0x8040u}) {
        _mm_setcsr((before & ~0x8040u) | bits);
        const unsigned caller = _mm_getcsr();
        auto in = noiseBlock(64, 0.5f, 10);
        StereoBlock out(64);
        render(*p, in, out);
        EXPECT_EQ(_mm_getcsr(), caller) << std::hex << bits;
        p->processAudio(in.channels(), nullptr, 64); // an early exit restores it too
        EXPECT_EQ(_mm_getcsr(), caller) << std::hex << bits;
    }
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
    // Zero needs the reset: by release alone, 512 samples at 0.00014877 each would leave about 93
    // % of the envelope.
    EXPECT_EQ(p->audio.engine.envelope, 0.0f);
    for (float v : out.left)
        EXPECT_EQ(v, 0.0f);
    // The new program's parameters reach the engine even though the block was silent.
    EXPECT_EQ(p->audio.engine.engineParams.Drive, 0.72f);
}

// A single huge but finite sample (the input sanitising keeps it) must not leave a stage's
// state non-finite for good: from the block after next nothing non-finite reaches the output
// clamp on any program, and once the huge sample has died away in the stages' memories (the
// sub band's low-passes take longest) the level before the clamp is the material's again.
TEST(SignalEngine, RecoversFromASingleHugeSampleOnEveryProgram) {
    constexpr int32_t kBlock = 512;
    constexpr int kSpikeBlock = 6, kBlocks = 30;
    constexpr int kSettleBlocks = 18; // about a fifth of a second
    // The sizes fail in different places: 1e6 can be squared without trouble, 1e30 overflows a
    // float when squared, and the largest two overflow after a modest gain or sum.
    const float kSpikes[] = {1e6f, 1e30f, 3e38f, std::numeric_limits<float>::max()};
    auto p = makeInstance();
    for (int32_t program = 0; program < kNumPrograms; ++program) {
        for (float spike : kSpikes) {
            SCOPED_TRACE("program " + std::to_string(program) + ", spike " + std::to_string(spike));
            // The instance is shared by all runs, and selecting the program requests the reset
            // that clears the previous run's memories at its first block.
            p->selectProgram(program);
            SignalEngine& engine = p->audio.engine;
            StereoBlock out(kBlock);
            float before = 0.0f; // the material's level before the spike
            int settled = -1;
            for (int block = 0; block < kBlocks; ++block) {
                auto in = noiseBlock(kBlock, 0.25f, unsigned(block + 1));
                // The spike hits the channels one sample apart, at 256 on the left and 257 on the
                // right.
                if (block == kSpikeBlock) in.left[kBlock / 2] = in.right[kBlock / 2 + 1] = spike;
                const uint64_t caught = engine.caughtByClamp;
                // Cleared before each render so that the peak read afterwards belongs to this
                // block alone.
                engine.wetPeak = 0.0f;
                render(*p, in, out);
                if (block < kSpikeBlock) before = std::max(before, engine.wetPeak);
                if (block <= kSpikeBlock + 1) continue;
                uint64_t atLimit = 0;
                float peak = 0.0f;
                for (int32_t i = 0; i < kBlock; ++i) {
                    atLimit += (std::fabs(out.left[i]) == 2.0f) + (std::fabs(out.right[i]) == 2.0f);
                    peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
                }
                ASSERT_EQ(engine.caughtByClamp - caught, atLimit)
                    << "block " << block << ": a non-finite sample reached the clamp";
                ASSERT_GT(peak, 1e-3f) << "block " << block << " is silent";
                if (settled < 0 && engine.wetPeak <= 2.0f * before) settled = block;
                if (settled >= 0) { // and stays there
                    ASSERT_LE(engine.wetPeak, 2.0f * before)
                        << "block " << block << " settled " << settled;
                }
            }
            ASSERT_GE(settled, 0) << "the level never came back to the material's";
            // Settling may take until block 24 of 30, which leaves at least five later blocks to
            // show that the level stays down.
            EXPECT_LE(settled, kSpikeBlock + kSettleBlocks);
        }
    }
}

// A non-finite value in any stage's memory, wherever it is kept at the end of a block
// (the fast stages' lanes included), is found at the end of the next block and that stage
// starts afresh; here the block itself is quiet, so only the look at the memory can find
// it.
TEST(SignalEngine, ANonFiniteStageMemoryIsFoundAfterAQuietBlock) {
    struct Poison {
        const char* where;
        void (*apply)(SignalEngine&);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    static float poison;
    poison = nan;
    const Poison cases[] = {
        {"a splitter lane", [](SignalEngine& e) { e.fastLanes.splitY2[1][2] = poison; }},
        {"a matcher filter lane", [](SignalEngine& e) { e.fastLanes.filterZ1[2][1] = poison; }},
        {"the shaper's DC blocker", [](SignalEngine& e) { e.shaper.dcOut[1] = poison; }},
        {"a chamber line's damping", [](SignalEngine& e) { e.chamber.dampState[3] = poison; }},
        {"the sub band", [](SignalEngine& e) { e.subBand.low2[1] = poison; }},
        {"the tilt", [](SignalEngine& e) { e.tilt.low[0] = poison; }},
        {"the matcher's gain", [](SignalEngine& e) { e.matcher.gain = poison; }},
    };
    auto finite = [](const float* v, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (!std::isfinite(v[i])) return false;
        return true;
    };
    for (const Poison& c : cases) {
        auto e = std::make_unique<SignalEngine>(kDefaultParameters);
        e->prepare(48000.0);
        auto loud = noiseBlock(256, 0.5f, 3), quiet = noiseBlock(256, 0.01f, 4);
        StereoBlock out(256);
        e->process(loud.left.data(), loud.right.data(), out.left.data(), out.right.data(), 256);
        ASSERT_TRUE(e->fastLanes.current);
        c.apply(*e);
        e->process(quiet.left.data(), quiet.right.data(), out.left.data(), out.right.data(), 256);
        // The reference stages take the lanes back into the records, which must be sound.
        e->processWith<ReferenceStages>(quiet.left.data(), quiet.right.data(), out.left.data(),
                                        out.right.data(), 1);
        const Biquad& f = e->matcher.wetShelf;
        EXPECT_TRUE(
            finite(reinterpret_cast<const float*>(&e->shaper), sizeof e->shaper / sizeof(float)) &&
            finite(e->chamber.dampState, 8) && finite(e->subBand.low2, 2) &&
            finite(e->tilt.low, 2) && std::isfinite(e->matcher.gain) && std::isfinite(f.z1R))
            << c.where;
    }
}
