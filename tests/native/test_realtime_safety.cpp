// The audio path never allocates and never sees a half-written parameter set, whatever
// the control threads do meanwhile.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/PluginFixture.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Stereo {
    std::vector<float> l, r;
    float* ptrs[2];
    explicit Stereo(int32_t n) : l(n), r(n), ptrs{l.data(), r.data()} {}
};

void fillNoise(Stereo& s, std::mt19937& rng, float level) {
    std::uniform_real_distribution<float> d(-level, level);
    for (size_t i = 0; i < s.l.size(); ++i) {
        s.l[i] = d(rng);
        s.r[i] = d(rng);
    }
}

long countedProcess(AEffect* effect, Stereo& in, Stereo& out, int32_t n) {
    startCountingAllocations();
    effect->processReplacing(effect, in.ptrs, out.ptrs, n);
    return stopCountingAllocations();
}

} // namespace

TEST(RealtimeSafety, CounterSeesAllocations) {
    startCountingAllocations();
    auto* probe = new std::vector<int>(100);
    const long allocations = stopCountingAllocations();
    delete probe;
    EXPECT_GE(allocations, 1);
}

TEST(RealtimeSafety, ProcessingNeverAllocates) {
    Plugin plugin;
    PluginInstance* p = &*plugin;
    std::mt19937 rng(42);
    Stereo in(4096), out(4096);
    long allocations = 0;
    for (int block = 0; block < 400; ++block) {
        fillNoise(in, rng, block % 50 < 40 ? 0.5f : 0.0f); // with silent stretches
        const int32_t n = 1 + int32_t(rng() % 4096);
        allocations += countedProcess(plugin.effect, in, out, n);
        // Control-side changes between blocks, as hosts make them.
        p->setParameterNormalized(int32_t(rng() % kNumParameters), float(rng() % 1000) / 1000.0f);
        if (block % 37 == 0) p->selectProgram(int32_t(rng() % 96));
        if (block % 91 == 0) plugin.dispatch(effMainsChanged);
        if (block % 53 == 0) plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f + block);
    }
    EXPECT_EQ(allocations, 0);
}

// Two full sets that differ in every field: any mixture of them is detectable.
ParameterSet setA() {
    ParameterSet s = parameterSetFromPreset(kFactoryPresets[84]);
    s.Bypass = false;
    return s;
}
ParameterSet setB() {
    ParameterSet s;
    s.ShapeMode = 3;
    s.Sides = 3.5f;
    s.StarTeeth = 0.05f;
    s.Rotation = 300.0f;
    s.SpinHz = 4.0f;
    s.Drive = 0.1f;
    s.Chamber = 0.15f;
    s.TuneMidi = 30.0f;
    s.Decay = 0.2f;
    s.Damp = 0.9f;
    s.EnvMorph = -0.7f;
    s.Stereo = 0.05f;
    s.Tone = -0.6f;
    s.Mix = 0.3f;
    s.OutTrim = -7.0f;
    s.SubLock = !setA().SubLock;
    s.Match = !setA().Match;
    s.Bypass = true;
    return s;
}

TEST(RealtimeSafety, AnotherThreadsChangesArriveAsWholeSets) {
    Plugin plugin;
    PluginInstance* p = &*plugin;
    const ParameterSet a = setA(), b = setB();
    p->applyParameterSet(a);
    Stereo in(256), out(256);
    p->processAudio(in.ptrs, out.ptrs, 256); // the engine holds set A before the race starts
    ASSERT_EQ(p->audio.engine.engineParams, a);
    std::atomic<bool> stop{false};
    std::thread control([&] {
        std::mt19937 rng(7);
        while (!stop.load()) {
            p->applyParameterSet(b);
            p->applyParameterSet(a);
            if (rng() % 64 == 0) p->selectProgram(84); // program 84 is set A
        }
    });
    std::mt19937 rng(3);
    int torn = 0, nonFinite = 0, seenB = 0;
    for (int block = 0; block < 20000; ++block) {
        fillNoise(in, rng, 0.8f);
        p->processAudio(in.ptrs, out.ptrs, 256);
        const ParameterSet& seen = p->audio.engine.engineParams;
        if (seen == b)
            ++seenB;
        else if (seen != a)
            ++torn;
        for (int32_t i = 0; i < 256; ++i)
            if (!std::isfinite(out.l[i]) || !std::isfinite(out.r[i]) || std::fabs(out.l[i]) > 2 ||
                std::fabs(out.r[i]) > 2)
                ++nonFinite;
    }
    stop = true;
    control.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_GT(seenB, 0); // the hand-over really ran concurrently
}

TEST(RealtimeSafety, ConcurrentWritersKeepPlainAndNormalizedValuesInStep) {
    // Host automation and the editor write at the same time; afterwards every plain value
    // matches its normalized value and the engine holds the instance's set.
    Plugin plugin;
    PluginInstance* p = &*plugin;
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i)
            p->setParameterNormalized(i % kNumParameters, float(i % 7) / 6.0f);
    });
    std::thread editor([&] {
        for (int i = 0; i < 20000; ++i)
            p->editParameter((i * 5) % kNumParameters, float(i % 3) / 2.0f);
    });
    host.join();
    editor.join();
    Stereo in(64), out(64);
    std::mt19937 rng(1);
    fillNoise(in, rng, 0.5f);
    p->processAudio(in.ptrs, out.ptrs, 64);
    EXPECT_EQ(p->audio.engine.engineParams, p->currentParameters());
    for (int32_t i = 0; i < kNumParameters; ++i) {
        ParameterSet probe = p->currentParameters();
        storeNormalizedValue(probe, i, p->normalizedValue(i));
        EXPECT_EQ(probe, p->currentParameters()) << "index " << i;
    }
}

namespace {

// Holds the writer that runs on the marked thread inside its update (the store's test hook)
// until it is released; writers on other threads pass straight through.
thread_local bool tHeldWriter = false;

struct WriterHold {
    std::atomic<bool> inside{false};
    std::atomic<bool> released{false};
    static void hook(void* context) {
        auto* hold = static_cast<WriterHold*>(context);
        if (!tHeldWriter) return;
        hold->inside.store(true);
        while (!hold->released.load())
            std::this_thread::yield();
    }
};

// Waits for a flag another thread sets; a bound only so that a broken build fails instead of
// hanging, far beyond what any machine needs.
bool waitFor(const std::atomic<bool>& flag) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct NoteOnList {
    VstMidiEvent event = {};
    VstEvents list = {};
    explicit NoteOnList(int32_t note) {
        event.type = kVstMidiType;
        event.byteSize = int32_t(sizeof event);
        event.midiData[0] = char(0x90);
        event.midiData[1] = char(note);
        event.midiData[2] = char(100);
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
    }
};

} // namespace

TEST(RealtimeSafety, AWriterHeldInsideItsUpdateNeverHoldsUpTheAudioThread) {
    Plugin plugin;
    PluginInstance* p = &*plugin;
    AEffect* effect = plugin.effect;
    const ParameterSet a = setA(), b = setB();
    p->applyParameterSet(a);
    {
        Stereo in(64), out(64);
        p->processAudio(in.ptrs, out.ptrs, 64);
        ASSERT_EQ(p->audio.engine.engineParams, a);
    }
    WriterHold hold;
    p->params.insideUpdate = &WriterHold::hook;
    p->params.insideUpdateContext = &hold;

    // A control thread changes the whole set and is held halfway through storing it.
    std::thread control([&] {
        tHeldWriter = true;
        p->applyParameterSet(b);
    });
    ASSERT_TRUE(waitFor(hold.inside)) << "the control writer never reached its update";

    // Meanwhile the audio thread plays on: automation of a parameter the held writer has
    // already stored (Drive) and of one it has not (Mix), a note-on, and blocks.
    constexpr int kBlocks = 40;
    std::atomic<bool> audioDone{false};
    int blocksFinished = 0, partialSets = 0, nonFinite = 0;
    float driveSeen = 0.0f;
    std::thread audio([&] {
        std::mt19937 rng(5);
        Stereo in(256), out(256);
        NoteOnList note(70);
        for (int block = 0; block < kBlocks; ++block) {
            effect->setParameter(effect, kDrive, 0.9f);
            effect->setParameter(effect, kMix, 0.05f);
            effect->dispatcher(effect, effProcessEvents, 0, 0, &note.list, 0.0f);
            fillNoise(in, rng, 0.5f);
            effect->processReplacing(effect, in.ptrs, out.ptrs, 256);
            // While the write is in flight the engine plays a whole set: the one it had or
            // the held writer's complete copy, never a mixture.
            const ParameterSet& playing = p->audio.engine.engineParams;
            partialSets += playing == a || playing == b ? 0 : 1;
            for (int32_t i = 0; i < 256; ++i)
                nonFinite += std::isfinite(out.l[i]) && std::isfinite(out.r[i]) ? 0 : 1;
            ++blocksFinished;
        }
        driveSeen = effect->getParameter(effect, kDrive);
        audioDone.store(true);
    });
    const bool audioFinished = waitFor(audioDone);
    hold.released.store(true);
    audio.join();
    control.join();

    ASSERT_TRUE(audioFinished) << "the audio thread waited for the held writer";
    EXPECT_EQ(blocksFinished, kBlocks);
    EXPECT_EQ(partialSets, 0);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_FLOAT_EQ(driveSeen, 0.9f) << "the host reads its automation back at once";

    // Once the writer is through, the next block takes everything, and each parameter holds
    // the value written last: the audio thread's Drive and note, the control thread's Mix.
    ParameterSet expected = b;
    expected.Drive = 0.9f;
    expected.TuneMidi = 70.0f;
    Stereo in(64), out(64);
    p->processAudio(in.ptrs, out.ptrs, 64);
    EXPECT_EQ(p->audio.engine.engineParams, expected);
    EXPECT_EQ(p->currentParameters(), expected);
    EXPECT_FLOAT_EQ(p->normalizedValue(kMix), normalizedFromPlain(b, kMix));
}

// Everything a host may call on its audio thread while it plays, through the host record:
// automation and its read-back, note-ons, the opcodes hosts send between blocks, and blocks
// with a huge sample that make the engine rebuild a stage whose state it left non-finite.
TEST(RealtimeSafety, AudioThreadHostCallsNeverAllocate) {
    Plugin plugin;
    AEffect* effect = plugin.effect;
    NoteOnList note(64);
    std::mt19937 rng(11);
    Stereo in(512), out(512);
    long allocations = 0;
    float readBack = 0.0f;
    for (int block = 0; block < 200; ++block) {
        fillNoise(in, rng, 0.25f);
        if (block % 10 == 3) in.l[100] = in.r[101] = std::numeric_limits<float>::max();
        note.event.midiData[1] = char(36 + block % 48);
        startCountingAllocations();
        effect->setParameter(effect, int32_t(block % kNumParameters), float(block % 11) / 10.0f);
        readBack += effect->getParameter(effect, int32_t(block % kNumParameters));
        effect->dispatcher(effect, effProcessEvents, 0, 0, &note.list, 0.0f);
        effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetBypass, 0, block % 20 == 19 ? 1 : 0, nullptr, 0.0f);
        effect->processReplacing(effect, in.ptrs, out.ptrs, 512);
        allocations += stopCountingAllocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(readBack, 0.0f);
}
