/*
 * Drives several plug-in instances at once with hostile audio, parameters, MIDI, chunks and rate
 * changes, and records what went wrong as numbers instead of judging them. Each instance gets an
 * InstanceRig, whose atomics coordinate an audio thread, an automation thread, a host thread and,
 * if the plan supplies a tick, an editor thread. The shutdown order matters: the control threads
 * end first, then two quiet chunks are saved while audio still runs, then the audio threads end.
 * After that the calling thread alone reloads each stressed instance and compares its render bit
 * for bit with that of a fresh one. Random choices come from seeded generators, though thread
 * timing still varies between runs.
 */
#include "tests/stress/StressHost.h"
#include "plugin/PluginInstance.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Equals 2^14, the top of the exponent range in randomBlockSize. The sample buffers are sized from
// it, so the two must change together.
constexpr int32_t kMaxBlock = 16384;
// Largest block in the final comparison renders; renderThrough sizes its scratch buffers by it.
constexpr int32_t kMaxRenderBlock = 4096;
constexpr int32_t kGuard = 16; // samples watched on each side of a block
// Exactly representable as a float, so guardsIntact can test with plain equality, and far above
// kOutputLimit, so an in-range output sample written past the end cannot pass for it.
constexpr float kGuardValue = 12345.5f;
// Inclusive limit on output magnitude: checkOutput accepts exactly 2.0, and judgeCalmBlock takes
// samples at exactly this value as held by the clamp.
constexpr float kOutputLimit = 2.0f;
constexpr int32_t kMaxMidiEvents = 8;
constexpr size_t kKeptChunks = 8;
// How many further blocks the audio thread should finish between the two quiet saves, so that a
// state which drifts on its own has time to show.
constexpr int64_t kBlocksAfterQuietChunk = 8;
// Running past this limit only counts a missed pause, whereas running past kFinishLimit in
// waitOrAbort ends the whole process.
constexpr auto kHandshakeLimit = std::chrono::seconds(5);
// Far beyond any honest wait, even under a sanitizer: past it a thread is stuck.
constexpr auto kFinishLimit = std::chrono::seconds(60);

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kFloatMax = std::numeric_limits<float>::max();

// Samples no signal should contain, and a few loud ones it may: all must come out finite.
const float kHostileSamples[] = {kNaN,       -kNaN,  kInf,    -kInf,  1e30f, -1e30f, kFloatMax,
                                 -kFloatMax, 1e-40f, -1e-40f, 1e-45f, 3.0f,  -7.5f};

// Parameter values a careless host sends: out of range, non-finite, denormal, edges.
const float kHostileParameterValues[] = {kNaN,   kInf,  -kInf,  1e30f,     -1e30f,
                                         -0.0f,  0.0f,  1.0f,   0.5f,      0.4999999f,
                                         -0.25f, 1.75f, 1e-40f, 1.0000001f};

// Rates a host may set, sensible or not; the plug-in clamps them.
const float kSampleRates[] = {44100.0f, 48000.0f,  88200.0f, 96000.0f,  192000.0f, 22050.0f,
                              8000.0f,  384000.0f, 0.0f,     -48000.0f, kInf,      kNaN};

const char* const kHostileChunkTexts[] = {
    "",
    "OVTX1",
    "OVTX1:5",
    "ovtx1:3:0.5",
    " OVTX1:1:",
    "OVTX1:200:",
    "OVTX1:-3:",
    "OVTX1:abc:",
    "OVTX1:99999999999999999999:0.5",
    "OVTX1:0:nan,inf,-inf,1e30,-1e30,-0,1e-45,0x1p3,  7,",
    "OVTX1:0:,,,,,,,,,,,,,,,,,,,,,,,,",
    "OVTX1:12:0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1,0.9,0.8,0.7,0.6,0.5,0.4,0.3,0.2,0.1,0.2,0.3",
};

// One kind is drawn per block and used for both channels. A new kind needs a case in inputSample
// and a place in a mix table, or it is never drawn.
enum class InputKind {
    Noise,
    NoiseWithSpecials,
    Silence,
    Denormals,
    NonFinite,
    HugeBursts,
    LoudSine
};

// One entry is drawn per block; repetition gives the weight.
const InputKind kStormInputMix[] = {
    InputKind::Noise,
    InputKind::Noise,
    InputKind::Noise,
    InputKind::NoiseWithSpecials,
    InputKind::NoiseWithSpecials,
    InputKind::NoiseWithSpecials,
    InputKind::Silence,
    InputKind::Silence,
    InputKind::Denormals,
    InputKind::NonFinite,
    InputKind::HugeBursts,
    InputKind::LoudSine,
    InputKind::LoudSine,
};

// What a host plays most of the time: samples within +-1.5, or non-finite ones, which the
// engine reads as 0.
const InputKind kCalmInputMix[] = {
    InputKind::Noise,     InputKind::Noise,    InputKind::Silence,  InputKind::Denormals,
    InputKind::NonFinite, InputKind::LoudSine, InputKind::LoudSine,
};
// Matches the LoudSine amplitude and is compared inclusively. If the sine grew louder than this,
// its blocks would count as loud and restart the drain count.
constexpr float kCalmInputReach = 1.5f;

// The audio thread alternates storms and calm stretches of about this many frames each; the
// control threads go on throughout.
constexpr int64_t kStretchFrames = 192000;
// Louder input takes this long to drain from the stages' memories: the sub band's two
// 120 Hz low-passes bring a 1e30 back to calm levels within some 20000 frames at 192 kHz,
// and longer while automation switches the band off, which freezes them (the chamber's
// lines are soft-limited, and cleared after a level beyond its scan level). Calm blocks
// after that are where the engine's own level is judged.
constexpr int64_t kDrainFrames = 96000;

enum class HostAction {
    SetProgram,
    SaveChunk,
    LoadOwnChunk,
    LoadHostileChunk,
    SendMidi,
    NameProgram,
    ChangeRate,
    SuspendResume,
    Restart,
};

// Drawn uniformly, so repetition gives the weight here too: 3 of the 13 entries (ChangeRate,
// SuspendResume, Restart) park the audio thread, the other 10 run against live audio.
const HostAction kHostActionMix[] = {
    HostAction::SetProgram,       HostAction::SetProgram,   HostAction::SaveChunk,
    HostAction::SaveChunk,        HostAction::LoadOwnChunk, HostAction::LoadOwnChunk,
    HostAction::LoadHostileChunk, HostAction::SendMidi,     HostAction::SendMidi,
    HostAction::NameProgram,      HostAction::ChangeRate,   HostAction::SuspendResume,
    HostAction::Restart,
};

// A small deterministic generator (xorshift64*), the same on every platform.
struct Random {
    uint64_t state;
    // Setting the lowest bit keeps the state nonzero even for seed 0; from a zero state the shifts
    // and xors would yield zero forever.
    explicit Random(uint64_t seed) : state((seed * 0x9E3779B97F4A7C15ull) | 1) {}
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    // Yields 0 to n - 1 from the upper 32 bits. n must not be zero, since it is the divisor of the
    // remainder.
    uint32_t below(size_t n) { return uint32_t((next() >> 32) % uint64_t(n)); }
    // Takes the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and peaks
    // at 16777215 / 16777216 without rounding up to 1.
    float unit() { return float(next() >> 40) / float(1 << 24); }
    float between(float lo, float hi) { return lo + (hi - lo) * unit(); }
    bool chance(uint32_t percent) { return below(100) < percent; }
};

// A VstEvents list with room for kMaxMidiEvents, laid out as the host record expects.
struct MidiList {
    // The first three members are what the plug-in reads through the cast in asEvents, so their
    // order and types must stay in step with VstEvents.
    int32_t numEvents = 0;
    intptr_t reserved = 0;
    // Points into storage of the same object, so a filled list must not be copied or moved: the
    // copy would still refer to the original's events.
    VstEvent* events[kMaxMidiEvents] = {};
    VstMidiEvent storage[kMaxMidiEvents] = {};
};

// One channel with watched margins on both sides of the largest block.
struct GuardedChannel {
    // The margins are part of the allocation, so a small overrun lands in memory this host owns
    // and can be reported instead of corrupting the heap.
    std::vector<float> storage = std::vector<float>(kMaxBlock + 2 * kGuard);

    float* data() { return storage.data() + kGuard; }
    // The rear guard sits right behind the current block, not at the end of the buffer. With 100
    // frames the guards cover storage 0 to 15 and 116 to 131, so even a one-sample overrun of a
    // short block shows.
    void armGuards(int32_t frames) {
        std::fill_n(storage.data(), kGuard, kGuardValue);
        std::fill_n(data() + frames, kGuard, kGuardValue);
    }
    // Must get the same frame count as armGuards. A NaN written into a margin is caught as well,
    // because it compares unequal to the guard value.
    bool guardsIntact(int32_t frames) {
        for (int32_t i = 0; i < kGuard; ++i)
            if (storage[size_t(i)] != kGuardValue || data()[frames + i] != kGuardValue)
                return false;
        return true;
    }
};

struct AudioBuffers {
    GuardedChannel in[2];
    GuardedChannel out[2];
    // Reference copy of each block's input, kept out of the plug-in's reach so that the input
    // buffers can be compared with it after the call.
    std::vector<float> pristine[2] = {std::vector<float>(kMaxBlock), std::vector<float>(kMaxBlock)};
};

struct StereoSignal {
    std::vector<float> left, right;
};

// One instance and the flags its threads share. Each outcome field is written by one
// thread only and read after that thread has been joined.
struct InstanceRig {
    // Stays null when creation fails; runStressHost then starts no threads for the rig but still
    // reports its outcome.
    AEffect* effect = nullptr;
    uint64_t seed = 0;
    std::atomic<bool> stopControl{false};
    // Separate from stopControl because the audio must keep running after the control threads have
    // ended, while the quiet chunks are taken.
    std::atomic<bool> stopAudio{false};
    // Pause handshake: the host thread asks with a new ticket, the audio thread parks for
    // that ticket between two blocks and stays until the ticket is released.
    std::atomic<uint64_t> pauseAsked{0};
    // Written by the audio thread: the ticket it last parked for. AudioPause accepts only its own
    // number, so a late answer to an earlier, abandoned request cannot be taken for the current
    // one.
    std::atomic<uint64_t> parkedFor{0};
    std::atomic<uint64_t> pauseReleased{0};
    std::atomic<bool> audioMidiAllowed{true};
    // The audio thread's answer to audioMidiAllowed going false. It is that thread which sends the
    // lists, so once this is set its earlier ones have been delivered.
    std::atomic<bool> audioMidiStopped{false};
    // Counts finished blocks atomically so that takeQuietChunks can follow progress while the
    // audio runs; outcome.blocks is a plain field and may be read only after the join.
    std::atomic<int64_t> blocksDone{0};
    // Each thread sets its finished flag as its last act. std::thread::join has no timeout, so
    // waitOrAbort polls these flags first and can name a thread that hangs.
    std::atomic<bool> audioFinished{false};
    std::atomic<bool> automationFinished{false};
    std::atomic<bool> hostFinished{false};
    std::atomic<bool> editorFinished{false};
    InstanceOutcome outcome;
};

using Rigs = std::vector<std::unique_ptr<InstanceRig>>;

// Reports a host of version 2400 and answers 0 to every other request.
intptr_t stressHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

intptr_t call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
              void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// Copies the text into a string of its own at once, so the result does not depend on how long the
// plug-in keeps its buffer. Missing data or a size of zero or less gives an empty string.
std::string saveChunk(AEffect* e) {
    void* data = nullptr;
    const intptr_t size = call(e, effGetChunk, 0, 0, &data);
    if (!data || size <= 0) return std::string();
    return std::string(static_cast<const char*>(data), size_t(size));
}

// Only a return value of exactly 1 counts as accepted. The const_cast is there because the
// dispatcher takes a plain void pointer for data in either direction.
bool loadChunk(AEffect* e, const std::string& text) {
    return call(e, effSetChunk, 0, intptr_t(text.size()), const_cast<char*>(text.data())) == 1;
}

// Creates an instance and starts it the way hosts do: open, rate, block size, resume.
AEffect* openInstance(PluginFactory factory) {
    AEffect* e = factory(stressHostCallback);
    if (!e || e->magic != kEffectMagic) return nullptr;
    call(e, effOpen);
    call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    call(e, effSetBlockSize, 0, 512);
    call(e, effMainsChanged, 0, 1);
    return e;
}

void pauseBriefly(Random& rng, uint32_t maxMicroseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(rng.below(maxMicroseconds)));
}

// ---- audio thread ----

float hostileSample(Random& rng) {
    return kHostileSamples[rng.below(std::size(kHostileSamples))];
}

// Makes one sample at position i of the block. Only the noise and denormal kinds draw from rng, so
// how far the generator advances depends on the kind.
float inputSample(InputKind kind, int32_t i, float level, float step, Random& rng) {
    switch (kind) {
    case InputKind::Noise:
        return rng.between(-level, level);
    case InputKind::NoiseWithSpecials:
        return rng.chance(2) ? hostileSample(rng) : rng.between(-level, level);
    case InputKind::Silence:
        return 0.0f;
    case InputKind::Denormals:
        // The smallest normal float is about 1.18e-38, so the whole range lies below it and the
        // values are denormal or zero.
        return rng.between(-1e-38f, 1e-38f);
    case InputKind::NonFinite:
        return i % 3 == 0 ? kNaN : (i % 3 == 1 ? kInf : -kInf);
    case InputKind::HugeBursts:
        // Flips sign every 64 samples: 0 to 63 give -1e30, 64 to 127 give +1e30, and so on.
        return (i / 64) % 2 ? 1e30f : -1e30f;
    case InputKind::LoudSine:
        return 1.5f * std::sin(step * float(i));
    }
    return 0.0f;
}

void fillInput(float* left, float* right, int32_t frames, bool calm, Random& rng) {
    const InputKind kind = calm ? kCalmInputMix[rng.below(std::size(kCalmInputMix))]
                                : kStormInputMix[rng.below(std::size(kStormInputMix))];
    const float level = rng.between(0.001f, 1.0f);
    const float step = rng.between(0.001f, 0.3f);
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = inputSample(kind, i, level, step, rng);
        // The right sine runs one percent faster, so the channels drift apart and are not just
        // copies of each other.
        right[i] = inputSample(kind, i, level, step * 1.01f, rng);
    }
}

// Mostly small blocks, every size up to the largest possible.
int32_t randomBlockSize(Random& rng) {
    // Five percent of blocks are an extreme, either a single frame or the full 16384.
    if (rng.chance(5)) return rng.chance(50) ? 1 : kMaxBlock;
    // Uniform in the exponent, so each octave of sizes is about equally likely: a draw of 7.0
    // gives 128 frames, and about half of these blocks are shorter than that.
    return std::clamp(int32_t(std::exp2(rng.between(0.0f, 14.0f))), 1, kMaxBlock);
}

// Builds 1 to 8 events, some with foreign types, odd status bytes or null pointers. The offsets
// stay within 0 to frames - 1, with frames raised to at least 1 so that below never divides by
// zero.
void fillMidiList(MidiList& list, Random& rng, int32_t frames) {
    static const uint8_t kStatusBytes[] = {0x90, 0x90, 0x9F, 0x80, 0xB0, 0xE0, 0xF8};
    list.numEvents = 1 + int32_t(rng.below(kMaxMidiEvents));
    for (int32_t i = 0; i < list.numEvents; ++i) {
        VstMidiEvent& event = list.storage[i];
        event = VstMidiEvent{};
        event.type = rng.chance(90) ? kVstMidiType : int32_t(rng.below(8)); // foreign types too
        event.byteSize = int32_t(sizeof(VstMidiEvent));
        event.deltaFrames = int32_t(rng.below(size_t(std::max(frames, 1))));
        event.midiData[0] = char(kStatusBytes[rng.below(std::size(kStatusBytes))]);
        event.midiData[1] = char(rng.below(256)); // note numbers beyond 127 as well
        event.midiData[2] = char(rng.below(256));
        // A null entry still counts in numEvents, so the receiver meets a hole in the middle of
        // the list.
        list.events[i] = rng.chance(5) ? nullptr : reinterpret_cast<VstEvent*>(&event);
    }
}

VstEvents* asEvents(MidiList& list) {
    return reinterpret_cast<VstEvents*>(&list);
}

// Asked equal to released means no pause is pending. For example, asked 5 and released 4 makes the
// thread publish 5 and spin until released reaches 5. If the asker has already given up and
// released 5, the loop ends at once.
void parkWhileAsked(InstanceRig& rig) {
    const uint64_t ticket = rig.pauseAsked.load();
    if (ticket == rig.pauseReleased.load()) return;
    rig.parkedFor.store(ticket);
    while (rig.pauseReleased.load() < ticket)
        std::this_thread::yield();
}

void checkOutput(InstanceOutcome& out, float* const* outputs, int32_t frames, bool inPlace) {
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t i = 0; i < frames; ++i) {
            const float v = outputs[ch][i];
            if (std::isfinite(v) && std::fabs(v) <= kOutputLimit) continue;
            // Only the first bad sample is kept in detail, the rest are just counted. out.blocks
            // rises at the end of the block, so here it is still this block's zero-based index.
            if (out.badSamples++ == 0) out.firstBadSample = {out.blocks, frames, i, ch, v, inPlace};
        }
}

// The instance's signal engine, reached through the host record as a debugger would: the
// module is built from the same sources as this host, so the record's layout is the same.
// Only the audio thread touches it, between its own calls into the plug-in.
SignalEngine& engineOf(AEffect* e) {
    return static_cast<PluginInstance*>(e->object)->audio.engine;
}

// Whether storm or calm, and how long since the last input louder than calm input.
struct AudioWeather {
    // Starting as storm with no frames left makes the first block flip to calm, so every run opens
    // with a calm stretch.
    bool calm = false;
    int64_t stretchLeft = 0;
    int64_t framesSinceLoud = 0;
};

// Non-finite samples are skipped, so a block of nothing but NaN and infinities has a reach of 0
// and counts as quiet input.
float finiteReach(const float* samples, int32_t frames) {
    float reach = 0.0f;
    for (int32_t i = 0; i < frames; ++i)
        if (std::isfinite(samples[i])) reach = std::max(reach, std::fabs(samples[i]));
    return reach;
}

// Judges a calm block by what reached the output clamp: the clamp writes a non-finite
// sample as 0 and holds a finite one beyond the limit at +-limit, so the samples it caught
// that do not sit at the limit were non-finite.
void judgeCalmBlock(InstanceOutcome& out, const SignalEngine& engine, uint64_t caughtBefore,
                    float* const* outputs, int32_t frames) {
    int64_t atLimit = 0;
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t i = 0; i < frames; ++i)
            atLimit += std::fabs(outputs[ch][i]) == kOutputLimit ? 1 : 0;
    const int64_t caught = int64_t(engine.caughtByClamp - caughtBefore);
    // With 5 samples caught and 3 at the limit, 2 were non-finite. The difference can fall below
    // zero when a sample lands on the limit without being caught, hence the floor at 0.
    out.calmNonFiniteSamples += std::max<int64_t>(0, caught - atLimit);
    out.calmWetPeak = std::max(out.calmWetPeak, engine.wetPeak);
    // The negated comparison also holds for a NaN peak, which the std::max above would pass over.
    if (!(engine.wetPeak <= kCalmWetLimit) && out.firstLoudCalmBlock < 0)
        out.firstLoudCalmBlock = out.blocks;
    ++out.calmBlocks;
}

// Runs one block in a fixed order: draw and copy the input, arm the guards, call the plug-in
// inside the allocation probe, then inspect the results. The host's own work stays outside the
// probe so that only the plug-in's allocations are counted.
void renderHostileBlock(InstanceRig& rig, AudioBuffers& b, MidiList& midi, AudioWeather& weather,
                        Random& rng, const AllocationProbe& probe) {
    InstanceOutcome& out = rig.outcome;
    const int32_t frames = randomBlockSize(rng);
    const bool inPlace = rng.chance(50);
    if (weather.stretchLeft <= 0) {
        weather.calm = !weather.calm;
        // Stretches last 96000 to 287999 frames. Blocks are not split at the boundary, so
        // stretchLeft may drop below zero before the next flip.
        weather.stretchLeft = kStretchFrames / 2 + int64_t(rng.below(size_t(kStretchFrames)));
    }
    weather.stretchLeft -= frames;
    fillInput(b.pristine[0].data(), b.pristine[1].data(), frames, weather.calm, rng);
    const float reach = std::max(finiteReach(b.pristine[0].data(), frames),
                                 finiteReach(b.pristine[1].data(), frames));
    // Decided from the samples, not from weather.calm, so a quiet block within a storm may be
    // judged too. It uses the count before this block is added: at least 96000 quiet frames must
    // already have passed.
    const bool judged = reach <= kCalmInputReach && weather.framesSinceLoud >= kDrainFrames;
    weather.framesSinceLoud = reach <= kCalmInputReach ? weather.framesSinceLoud + frames : 0;

    float* inputs[2] = {b.in[0].data(), b.in[1].data()};
    float* outputs[2] = {b.out[0].data(), b.out[1].data()};
    for (int32_t ch = 0; ch < 2; ++ch) {
        // In place, the input goes into the output buffers, which are then handed to the plug-in
        // as both input and output.
        std::copy_n(b.pristine[ch].data(), frames, inPlace ? outputs[ch] : inputs[ch]);
        if (!inPlace) std::fill_n(outputs[ch], frames, kNaN); // every frame must be written
        b.in[ch].armGuards(frames);
        b.out[ch].armGuards(frames);
    }

    // Once the MIDI is switched off for the quiet point, the state must stay put.
    const bool midiAllowed = rig.audioMidiAllowed.load();
    // Set before this block is rendered, which is early enough because this block and the later
    // ones send no MIDI from here.
    if (!midiAllowed) rig.audioMidiStopped.store(true);
    const bool sendMidi = midiAllowed && rng.chance(10);
    if (sendMidi) fillMidiList(midi, rng, frames);

    // Null when the layout check at opening failed. The clamp and calm figures then stay
    // untouched, while the checks on the plain output still run.
    SignalEngine* engine = out.engineVisible ? &engineOf(rig.effect) : nullptr;
    const uint64_t caughtBefore = engine ? engine->caughtByClamp : 0;
    // Reset before the call so that judgeCalmBlock does not see a peak left by an earlier block.
    if (engine) engine->wetPeak = 0.0f;

    // The MIDI call is measured together with the processing, since both happen on the audio
    // thread. Either probe hook may be null, and without a stop hook the count is 0.
    if (probe.start) probe.start();
    if (sendMidi) call(rig.effect, effProcessEvents, 0, 0, asEvents(midi));
    rig.effect->processReplacing(rig.effect, inPlace ? outputs : inputs, outputs, frames);
    const long allocations = probe.stop ? probe.stop() : 0;

    if (engine) {
        out.caughtByClamp += int64_t(engine->caughtByClamp - caughtBefore);
        if (judged) judgeCalmBlock(out, *engine, caughtBefore, outputs, frames);
    }

    if (allocations > 0) {
        if (out.allocatingBlocks++ == 0) out.firstAllocatingBlock = out.blocks;
        out.allocations += allocations;
    }
    checkOutput(out, outputs, frames, inPlace);
    bool guardsIntact = true;
    for (int32_t ch = 0; ch < 2; ++ch)
        guardsIntact =
            b.in[ch].guardsIntact(frames) && b.out[ch].guardsIntact(frames) && guardsIntact;
    if (!guardsIntact) ++out.overrunBlocks;
    // Compared as bytes because the input may contain NaN, which is unequal to itself. In-place
    // blocks are skipped: there the plug-in is meant to overwrite its input.
    if (!inPlace)
        for (int32_t ch = 0; ch < 2; ++ch)
            if (std::memcmp(inputs[ch], b.pristine[ch].data(), size_t(frames) * sizeof(float))) {
                ++out.inputWriteBlocks;
                break;
            }
    out.audioMidiLists += sendMidi ? 1 : 0;
    out.inPlaceBlocks += inPlace ? 1 : 0;
    out.frames += frames;
    // Raised last, so that the records of first failures above all carry the same zero-based block
    // index.
    ++out.blocks;
}

// Parks only between blocks, so a change made under AudioPause does not overlap a processing call.
// While parked it does not look at stopAudio, so the host thread must have finished before that
// flag is set.
void runAudioThread(InstanceRig& rig, AllocationProbe probe) {
    AudioBuffers buffers;
    MidiList midi;
    AudioWeather weather;
    Random rng(rig.seed + 1);
    while (!rig.stopAudio.load()) {
        parkWhileAsked(rig);
        renderHostileBlock(rig, buffers, midi, weather, rng, probe);
        rig.blocksDone.fetch_add(1);
    }
    rig.audioFinished.store(true);
}

// ---- automation thread ----

float hostileParameterValue(Random& rng) {
    // Seventy percent ordinary values in [0, 1), so the sound keeps moving; the rest come from the
    // hostile table.
    if (rng.chance(70)) return rng.unit();
    return kHostileParameterValues[rng.below(std::size(kHostileParameterValues))];
}

void runAutomationThread(InstanceRig& rig) {
    AEffect* e = rig.effect;
    Random rng(rig.seed + 2);
    char display[64];
    while (!rig.stopControl.load()) {
        for (int32_t burst = 0; burst < 32; ++burst) {
            // Reaches two past either end: with 10 parameters the index runs from -2 to 11, so
            // out-of-range calls are mixed in with valid ones.
            const int32_t index = int32_t(rng.below(size_t(e->numParams) + 4)) - 2;
            e->setParameter(e, index, hostileParameterValue(rng));
            e->getParameter(e, index);
            ++rig.outcome.parameterCalls;
        }
        // Unlike the burst above, this asks only for valid indices, and it needs at least one
        // parameter because below cannot take 0.
        call(e, effGetParamDisplay, int32_t(rng.below(size_t(e->numParams))), 0, display);
        pauseBriefly(rng, 500);
    }
    rig.automationFinished.store(true);
}

// ---- host thread: programs, chunks, MIDI, and changes made with the audio parked ----

struct HostSide {
    InstanceRig& rig;
    Random rng;
    // Copies of the instance's own well-formed chunks, oldest first and at most kKeptChunks of
    // them. They are reloaded whole as valid input and cut short as hostile input.
    std::vector<std::string> saved;
    MidiList midi;
};

// Holds the instance's audio thread parked between two blocks for as long as it lives.
class AudioPause {
  public:
    // Takes the next ticket with a separate load and store, so only one thread per rig may create
    // pauses. The wait is bounded, so callers must ask parked() before changing anything.
    explicit AudioPause(InstanceRig& rig) : rig(rig), ticket(rig.pauseAsked.load() + 1) {
        rig.pauseAsked.store(ticket);
        const auto deadline = Clock::now() + kHandshakeLimit;
        while (rig.parkedFor.load() != ticket && Clock::now() < deadline)
            std::this_thread::yield();
        // Read again after the loop, which may have ended through either the answer or the
        // deadline.
        isParked = rig.parkedFor.load() == ticket;
    }
    // Releases the ticket even if the handshake timed out; an audio thread that parks for it late
    // then leaves immediately instead of spinning forever.
    ~AudioPause() { rig.pauseReleased.store(ticket); }
    // A copy would release the ticket in its own destructor while the original still relied on the
    // audio being parked.
    AudioPause(const AudioPause&) = delete;
    AudioPause& operator=(const AudioPause&) = delete;
    bool parked() const { return isParked; }

  private:
    InstanceRig& rig;
    uint64_t ticket;
    bool isParked = false;
};

void saveAndKeepChunk(HostSide& host) {
    InstanceOutcome& out = host.rig.outcome;
    void* data = nullptr;
    const intptr_t size = call(host.rig.effect, effGetChunk, 0, 0, &data);
    ++out.chunkSaves;
    const char* text = static_cast<const char*>(data);
    // The length test catches a zero byte inside the text as well as a size that counts the
    // terminator. Malformed chunks are not kept, so LoadOwnChunk offers only chunks that passed
    // here.
    if (!text || size <= 0 || std::strncmp(text, "OVTX1:", 6) != 0 ||
        std::strlen(text) != size_t(size)) {
        ++out.malformedChunks;
        return;
    }
    if (host.saved.size() == kKeptChunks) host.saved.erase(host.saved.begin());
    host.saved.emplace_back(text, size_t(size));
}

std::string hostileChunk(HostSide& host) {
    Random& rng = host.rng;
    // With 12 fixed texts the pick runs from 0 to 14: 0 to 11 choose a text, 12 cuts a saved
    // chunk, 13 gives an overlong one, 14 random bytes. While nothing has been saved, 12 falls
    // through to random bytes too.
    const uint32_t pick = rng.below(std::size(kHostileChunkTexts) + 3);
    if (pick < std::size(kHostileChunkTexts)) return kHostileChunkTexts[pick];
    if (pick == std::size(kHostileChunkTexts) && !host.saved.empty()) {
        const std::string& own = host.saved[rng.below(host.saved.size())];
        // The length may be anything from 0 to the full size, so now and then the chunk comes out
        // empty or whole.
        return own.substr(0, rng.below(own.size() + 1)); // cut anywhere
    }
    // The prefix and the digits together make 6 + 16379 = 16385 bytes.
    if (pick == std::size(kHostileChunkTexts) + 1) return "OVTX1:" + std::string(16379, '1');
    std::string bytes = "OVTX1:";
    const uint32_t length = rng.below(64);
    for (uint32_t i = 0; i < length; ++i)
        bytes += char(rng.below(256)); // zero bytes included
    return bytes;
}

void loadHostileChunk(HostSide& host) {
    AEffect* e = host.rig.effect;
    // One time in twenty the call claims 50 bytes but passes a null pointer. Results are ignored
    // on both paths, because a hostile chunk may be accepted or refused; what matters is how the
    // instance behaves afterwards.
    if (host.rng.chance(5))
        call(e, effSetChunk, 0, 50, nullptr);
    else
        loadChunk(e, hostileChunk(host));
    ++host.rig.outcome.hostileChunks;
}

// Called only with the audio parked. The recorded rate is what compareWithFreshInstance later
// gives the fresh instance, so both render at the same setting.
void setRandomRate(HostSide& host) {
    const float rate = kSampleRates[host.rng.below(std::size(kSampleRates))];
    call(host.rig.effect, effSetSampleRate, 0, 0, nullptr, rate);
    // A NaN is no rate: the session's rate, and what a fresh instance gets, stays as it was.
    if (!std::isnan(rate)) host.rig.outcome.hostRate = rate;
}

// The pause object spans the whole switch, so the audio resumes only after the last call. If the
// audio thread does not answer in time, nothing is changed and the miss is counted.
void changeWhileParked(HostSide& host, HostAction action) {
    AudioPause pause(host.rig);
    if (!pause.parked()) {
        ++host.rig.outcome.missedPauses;
        return;
    }
    AEffect* e = host.rig.effect;
    switch (action) {
    case HostAction::ChangeRate:
        setRandomRate(host);
        break;
    case HostAction::SuspendResume:
        call(e, effMainsChanged, 0, 0);
        call(e, effMainsChanged, 0, 1);
        break;
    default: // a full restart, as hosts do it on a device change
        call(e, effMainsChanged, 0, 0);
        setRandomRate(host);
        // Announces a size from -100 to 69899. The audio thread ignores it and goes on sending
        // blocks of 1 to 16384 frames, so the two usually disagree.
        call(e, effSetBlockSize, 0, intptr_t(host.rng.below(70000)) - 100);
        call(e, effMainsChanged, 0, 1);
        break;
    }
    ++host.rig.outcome.pausedChanges;
}

void performHostAction(HostSide& host, HostAction action) {
    AEffect* e = host.rig.effect;
    InstanceOutcome& out = host.rig.outcome;
    char name[64];
    switch (action) {
    case HostAction::SetProgram:
        // Goes past both ends: with 8 programs the index runs from -5 to 12.
        call(e, effSetProgram, 0, intptr_t(host.rng.below(size_t(e->numPrograms) + 10)) - 5);
        call(e, effGetProgram);
        call(e, effGetProgramName, 0, 0, name);
        ++out.programChanges;
        break;
    case HostAction::SaveChunk:
        saveAndKeepChunk(host);
        break;
    case HostAction::LoadOwnChunk:
        if (host.saved.empty()) break;
        // A chunk the instance wrote itself should load again, so a refusal is counted separately.
        // chunkLoads counts the attempts, refused ones included.
        if (!loadChunk(e, host.saved[host.rng.below(host.saved.size())])) ++out.refusedOwnChunks;
        ++out.chunkLoads;
        break;
    case HostAction::LoadHostileChunk:
        loadHostileChunk(host);
        break;
    case HostAction::SendMidi:
        // This list belongs to no particular block, so 512 merely bounds the offsets. It is sent
        // while the audio thread may be processing or sending a list of its own.
        fillMidiList(host.midi, host.rng, 512);
        call(e, effProcessEvents, 0, 0, asEvents(host.midi));
        ++out.midiLists;
        break;
    case HostAction::NameProgram: {
        char longName[] = "A program name far longer than any host buffer for it";
        call(e, effSetProgramName, 0, 0, longName);
        call(e, effGetProgramName, 0, 0, name);
        break;
    }
    case HostAction::ChangeRate:
    case HostAction::SuspendResume:
    case HostAction::Restart:
        changeWhileParked(host, action);
        break;
    }
}

void runHostThread(InstanceRig& rig) {
    HostSide host{rig, Random(rig.seed + 3), {}, {}};
    while (!rig.stopControl.load()) {
        performHostAction(host, kHostActionMix[host.rng.below(std::size(kHostActionMix))]);
        pauseBriefly(host.rng, 2000);
    }
    rig.hostFinished.store(true);
}

// ---- editor thread: the timer's autosave tick while the host loads chunks ----

void runEditorThread(InstanceRig& rig, void (*tick)(AEffect*)) {
    Random rng(rig.seed + 4);
    while (!rig.stopControl.load()) {
        tick(rig.effect);
        ++rig.outcome.editorTicks;
        pauseBriefly(rng, 1000);
    }
    rig.editorFinished.store(true);
}

// ---- the run ----

void waitOrAbort(const std::atomic<bool>& flag, const char* what, size_t instance) {
    const auto deadline = Clock::now() + kFinishLimit;
    while (!flag.load()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "stress host: %s of instance %zu is stuck; giving up\n", what,
                         instance);
            std::fflush(stderr);
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The engine seen through the host record follows the rate the host sets, which it would
// not if this host's idea of the record's layout were off.
bool engineAnswersForItsInstance(AEffect* e) {
    const SignalEngine& engine = engineOf(e);
    bool follows = true;
    for (float rate : {44100.0f, 96000.0f, 48000.0f}) {
        call(e, effSetSampleRate, 0, 0, nullptr, rate);
        follows = follows && engine.sampleRate == double(rate) &&
                  engine.chamber.sampleRate == double(rate);
    }
    return follows;
}

Rigs openInstances(PluginFactory factory, const StressPlan& plan) {
    Rigs rigs;
    for (int32_t i = 0; i < plan.instances; ++i) {
        // Rigs live behind unique_ptr because their atomics cannot be moved and the threads keep
        // references to them while the owning pointers change vectors.
        rigs.push_back(std::make_unique<InstanceRig>());
        // Steps of 10 leave room for the per-thread offsets 1 to 4: plan seed 3 and instance 2
        // give 3020, and its threads use 3021 to 3024.
        rigs.back()->seed = uint64_t(plan.seed) * 1000 + uint64_t(i) * 10;
    }
    // Hosts load the instances of a project in parallel.
    std::vector<std::thread> creators;
    // Each thread writes only its own rig's effect pointer, and the vector does not change until
    // they are all joined, so the captured references stay valid.
    for (auto& rig : rigs)
        creators.emplace_back([&rig, factory] { rig->effect = openInstance(factory); });
    for (std::thread& t : creators)
        t.join();
    for (auto& rig : rigs) {
        rig->outcome.created = rig->effect != nullptr;
        if (rig->effect) rig->outcome.engineVisible = engineAnswersForItsInstance(rig->effect);
    }
    return rigs;
}

// Needs the control threads joined and the audio threads still running. MIDI is the last thing
// that could change the state from outside, so it is switched off and acknowledged before the
// first save.
void takeQuietChunks(Rigs& rigs) {
    for (auto& rig : rigs)
        rig->audioMidiAllowed.store(false);
    for (size_t i = 0; i < rigs.size(); ++i)
        waitOrAbort(rigs[i]->audioMidiStopped, "the audio thread", i);
    for (auto& rig : rigs)
        rig->outcome.quietChunk = saveChunk(rig->effect);
    for (size_t i = 0; i < rigs.size(); ++i) {
        const auto deadline = Clock::now() + kFinishLimit;
        const int64_t target = rigs[i]->blocksDone.load() + kBlocksAfterQuietChunk;
        // Unlike waitOrAbort this gives up silently after the limit, and the second chunk is saved
        // either way.
        while (rigs[i]->blocksDone.load() < target && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rigs[i]->outcome.quietChunkLater = saveChunk(rigs[i]->effect);
    }
}

// What a host would play through the instance after loading a project.
StereoSignal comparisonSignal(float hostRate, double seconds) {
    const double rate =
        std::isfinite(hostRate) ? std::clamp(double(hostRate), 22050.0, 192000.0) : 48000.0;
    const size_t frames = size_t(rate * seconds);
    StereoSignal s{std::vector<float>(frames), std::vector<float>(frames)};
    Random rng(77);
    for (size_t i = 0; i < frames; ++i) {
        // The remainder keeps the sine's argument small, where a float still resolves single
        // steps; a growing index would lose precision.
        const float tone = 0.4f * std::sin(float(i % 48000) * 0.0288f);
        s.left[i] = tone + rng.between(-0.3f, 0.3f);
        s.right[i] = 0.7f * tone + rng.between(-0.3f, 0.3f);
        // Puts a NaN into the left channel at frames 7, 20018, 40029 and so on, so the comparison
        // covers the handling of bad input as well.
        if (i % 20011 == 7) s.left[i] = kNaN;
    }
    return s;
}

// Feeds the plug-in from scratch copies, so one that writes to its inputs cannot alter the signal
// that the other instance still has to play.
StereoSignal renderThrough(AEffect* e, const StereoSignal& input) {
    const size_t frames = input.left.size();
    StereoSignal out{std::vector<float>(frames), std::vector<float>(frames)};
    std::vector<float> scratchL(kMaxRenderBlock), scratchR(kMaxRenderBlock);
    Random rng(99); // the same block pattern for every render
    for (size_t pos = 0; pos < frames;) {
        const size_t n = std::min(size_t(1 + rng.below(kMaxRenderBlock)), frames - pos);
        std::copy_n(input.left.data() + pos, n, scratchL.data());
        std::copy_n(input.right.data() + pos, n, scratchR.data());
        float* inputs[2] = {scratchL.data(), scratchR.data()};
        float* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
        e->processReplacing(e, inputs, outputs, int32_t(n));
        pos += n;
    }
    return out;
}

void compareRenders(InstanceOutcome& out, const StereoSignal& stressed, const StereoSignal& fresh) {
    const size_t frames = stressed.left.size();
    double energy = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const float a[2] = {stressed.left[i], stressed.right[i]};
        const float b[2] = {fresh.left[i], fresh.right[i]};
        for (int32_t ch = 0; ch < 2; ++ch) {
            energy += double(a[ch]) * double(a[ch]);
            // Compares bits, so equal NaN patterns match while +0 and -0 differ. In the latter
            // case the first difference is recorded although renderDifference stays 0.
            if (std::memcmp(&a[ch], &b[ch], sizeof(float)) == 0) continue;
            if (out.firstRenderDifference < 0) out.firstRenderDifference = int64_t(i);
            const float difference = std::fabs(a[ch] - b[ch]);
            // A NaN difference, as from a NaN on one side, is stored as infinity, which later
            // std::max calls cannot lower.
            out.renderDifference =
                std::isnan(difference) ? kInf : std::max(out.renderDifference, difference);
        }
    }
    out.renderFrames = int64_t(frames);
    // Mean square over both channels of the stressed render. It shows whether there was any sound
    // to compare, since two silent renders would match as well.
    out.renderEnergy = frames ? energy / double(2 * frames) : 0.0;
}

// After the storm: the quiet chunk must restore exactly, and the stressed instance must
// sound like a fresh one loaded with the same chunk.
void compareWithFreshInstance(PluginFactory factory, InstanceRig& rig, const StressPlan& plan) {
    InstanceOutcome& out = rig.outcome;
    AEffect* fresh = openInstance(factory);
    if (!fresh) return;
    call(fresh, effSetSampleRate, 0, 0, nullptr, out.hostRate);
    out.freshAccepted = loadChunk(fresh, out.quietChunk);
    // Saved before any rendering, so it reflects the load alone and can be set against quietChunk.
    out.restoredChunk = saveChunk(fresh);
    out.stressedAccepted = loadChunk(rig.effect, out.quietChunk);
    const StereoSignal signal = comparisonSignal(out.hostRate, plan.renderSeconds);
    compareRenders(out, renderThrough(rig.effect, signal), renderThrough(fresh, signal));
    call(fresh, effClose);
}

// Closes the instances in parallel, as they were opened. Their effect pointers must not be used
// afterwards; runStressHost reads only the outcomes from then on.
void closeInstances(Rigs& rigs) {
    std::vector<std::thread> closers;
    for (auto& rig : rigs)
        if (rig->effect) closers.emplace_back([e = rig->effect] { call(e, effClose); });
    for (std::thread& t : closers)
        t.join();
}

} // namespace

StressOutcome runStressHost(PluginFactory factory, const StressPlan& plan) {
    Rigs rigs = openInstances(factory, plan);
    Rigs running;
    // Moving leaves null pointers behind in rigs, so what remains there are exactly the instances
    // that failed to open. They are reported at the end.
    for (auto& rig : rigs)
        if (rig->effect) running.push_back(std::move(rig));

    std::vector<std::thread> audio, control;
    for (auto& rig : running) {
        audio.emplace_back(runAudioThread, std::ref(*rig), plan.allocations);
        control.emplace_back(runAutomationThread, std::ref(*rig));
        control.emplace_back(runHostThread, std::ref(*rig));
        // Written before the editor thread could start. Without a tick the finished flag is set at
        // once, so the shared wait below does not block on a thread that does not exist.
        rig->outcome.editorThread = plan.editorTick != nullptr;
        if (plan.editorTick)
            control.emplace_back(runEditorThread, std::ref(*rig), plan.editorTick);
        else
            rig->editorFinished.store(true);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(plan.seconds));

    // All rigs are told to stop before any is waited for, so they wind down together. Joining the
    // control threads also guarantees that no pause is left holding an audio thread.
    for (auto& rig : running)
        rig->stopControl.store(true);
    for (size_t i = 0; i < running.size(); ++i) {
        waitOrAbort(running[i]->automationFinished, "the automation thread", i);
        waitOrAbort(running[i]->hostFinished, "the host thread", i);
        waitOrAbort(running[i]->editorFinished, "the editor thread", i);
    }
    for (std::thread& t : control)
        t.join();

    takeQuietChunks(running);
    // Only after the quiet chunks, because takeQuietChunks waits for the audio threads to finish
    // more blocks.
    for (auto& rig : running)
        rig->stopAudio.store(true);
    for (size_t i = 0; i < running.size(); ++i)
        waitOrAbort(running[i]->audioFinished, "the audio thread", i);
    for (std::thread& t : audio)
        t.join();

    for (auto& rig : running)
        compareWithFreshInstance(factory, *rig, plan);
    closeInstances(running);

    StressOutcome outcome;
    outcome.allocationsCounted = plan.allocations.start && plan.allocations.stop;
    // Running instances come first and failed ones last, so a position in the result need not
    // match the order of creation.
    for (auto& rig : running)
        outcome.instances.push_back(rig->outcome);
    for (auto& rig : rigs)
        if (rig) outcome.instances.push_back(rig->outcome); // the ones that were never created
    return outcome;
}

// Unset, unreadable, zero or negative values all give the fallback, since atof returns 0 for text
// that is not a number.
double stressSeconds(double fallback) {
    const char* text = std::getenv("ORVANE_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : fallback;
}

// Formats one outcome as a single line; snprintf cuts it off rather than overrun the buffer. The
// arguments must follow the order of the format, and the casts make the 64-bit counters fit %lld
// on every platform. The first bad sample is printed even when the count is 0, and then shows only
// defaults.
std::string describeOutcome(const InstanceOutcome& o) {
    char text[1536];
    std::snprintf(
        text, sizeof text,
        "created %d; %lld blocks (%lld in place), %lld frames; bad samples %lld "
        "(first: block %lld, %d frames, ch %d [%d] = %g, %s); overruns %lld, input "
        "writes %lld; allocations %lld in %lld blocks (first block %lld); MIDI lists "
        "%lld audio + %lld control; %lld parameter calls, %lld program changes, "
        "%lld chunk saves, %lld loads (%lld refused, %lld malformed), %lld hostile "
        "chunks, %lld paused changes (%lld missed); host rate %g; clamp caught %lld; "
        "%lld calm blocks: %lld non-finite before the clamp, level before the mix up to %g; "
        "%lld editor ticks",
        int(o.created), (long long)o.blocks, (long long)o.inPlaceBlocks, (long long)o.frames,
        (long long)o.badSamples, (long long)o.firstBadSample.block, o.firstBadSample.frames,
        o.firstBadSample.channel, o.firstBadSample.index, double(o.firstBadSample.value),
        o.firstBadSample.inPlace ? "in place" : "separate", (long long)o.overrunBlocks,
        (long long)o.inputWriteBlocks, (long long)o.allocations, (long long)o.allocatingBlocks,
        (long long)o.firstAllocatingBlock, (long long)o.audioMidiLists, (long long)o.midiLists,
        (long long)o.parameterCalls, (long long)o.programChanges, (long long)o.chunkSaves,
        (long long)o.chunkLoads, (long long)o.refusedOwnChunks, (long long)o.malformedChunks,
        (long long)o.hostileChunks, (long long)o.pausedChanges, (long long)o.missedPauses,
        double(o.hostRate), (long long)o.caughtByClamp, (long long)o.calmBlocks,
        (long long)o.calmNonFiniteSamples, double(o.calmWetPeak), (long long)o.editorTicks);
    return text;
}
