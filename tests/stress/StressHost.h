#pragma once
// A host that drives several plug-in instances at once, as hard as a busy session does:
// one audio thread per instance with random block sizes and hostile input, and control
// threads that automate parameters, switch programs, move chunks, send MIDI and, with
// the audio thread parked between two blocks, change the sample rate and suspend and
// resume. Instances are reached only through their host record, so the same core runs
// against the built module on every platform.
#include "vst2/VstInterface.h"
#include <cstdint>
#include <string>
#include <vector>

using PluginFactory = AEffect* (*)(audioMasterCallback);

// Counts the heap allocations the calling thread makes between start and stop. How that
// is done depends on how the plug-in's module reaches the heap, so the executable brings
// it; without one nothing is counted.
struct AllocationProbe {
    void (*start)() = nullptr;
    long (*stop)() = nullptr; // the allocations since start
};

struct StressPlan {
    int32_t instances = 4;
    double seconds = 12.0;      // how long the threads hammer the instances
    double renderSeconds = 2.0; // length of the comparison render afterwards
    uint32_t seed = 20261227;   // every random choice follows from it
    AllocationProbe allocations;
    // One tick of the editor's timer (the session vault's autosave), run on a thread of its
    // own while the host thread loads chunks; null where the loader cannot reach it.
    void (*editorTick)(AEffect*) = nullptr;
};

// The first output sample that broke the output rules (finite, within +-2).
struct BadSample {
    int64_t block = -1; // -1: none
    int32_t frames = 0;
    int32_t index = 0;
    int32_t channel = 0;
    float value = 0.0f;
    bool inPlace = false;
};

// How loud the engine's processed signal, before the mix and the output clamp, may get from
// calm input: within +-1.5 it reaches about 3 at the settings the storm sets; a stage that
// runs away, or reads garbage, goes far beyond.
constexpr float kCalmWetLimit = 8.0f;

struct InstanceOutcome {
    bool created = false;

    // Audio thread.
    int64_t blocks = 0;
    int64_t frames = 0;
    int64_t inPlaceBlocks = 0;
    int64_t badSamples = 0;
    BadSample firstBadSample;
    int64_t overrunBlocks = 0;    // blocks that wrote outside the frames they were given
    int64_t inputWriteBlocks = 0; // blocks that changed separate input buffers
    int64_t allocations = 0;      // inside plug-in calls on the audio thread
    int64_t allocatingBlocks = 0;
    int64_t firstAllocatingBlock = -1;
    int64_t audioMidiLists = 0;

    // The engine before its output clamp, seen through the host record (engineVisible).
    // Calm blocks: input within +-1.5 after a drain time without louder input.
    bool engineVisible = false;
    int64_t caughtByClamp = 0; // output samples the clamp caught, over every block
    int64_t calmBlocks = 0;
    int64_t calmNonFiniteSamples = 0; // reached the clamp not finite in calm blocks
    float calmWetPeak = 0.0f;         // largest processed level before the mix there
    int64_t firstLoudCalmBlock = -1;  // first calm block beyond kCalmWetLimit

    // Control threads.
    int64_t parameterCalls = 0;
    int64_t programChanges = 0;
    int64_t chunkSaves = 0;
    int64_t chunkLoads = 0;
    int64_t refusedOwnChunks = 0; // chunks the instance itself wrote, then refused
    int64_t malformedChunks = 0;  // chunks without the prefix or with a wrong length
    int64_t hostileChunks = 0;
    int64_t midiLists = 0;
    int64_t pausedChanges = 0; // rate changes and suspend/resume done while parked
    bool editorThread = false; // the plan had an editor tick to run
    int64_t editorTicks = 0;
    int64_t missedPauses = 0;  // the audio thread did not park in time
    float hostRate = 48000.0f; // the sample rate the host set last

    // Quiet point and afterwards.
    std::string quietChunk;      // saved with every control thread stopped
    std::string quietChunkLater; // saved again after more audio; must not differ
    bool freshAccepted = false;  // a fresh instance took the quiet chunk
    std::string restoredChunk;   // and gave this back
    bool stressedAccepted = false;
    int64_t renderFrames = 0;
    float renderDifference = 0.0f;      // largest |stressed - fresh| over the render
    int64_t firstRenderDifference = -1; // first frame that differs at all
    double renderEnergy = 0.0;          // mean square of the stressed render
};

struct StressOutcome {
    std::vector<InstanceOutcome> instances;
    bool allocationsCounted = false;
};

// Runs the whole battery and answers what was seen. Every thread is joined before it
// returns; a thread stuck inside the plug-in aborts the process with a message instead of
// hanging it.
StressOutcome runStressHost(PluginFactory factory, const StressPlan& plan);

// The hammering time: ORVANE_STRESS_SECONDS when set (for longer soak runs), else fallback.
double stressSeconds(double fallback);

// A short description of an instance's outcome, for failure messages.
std::string describeOutcome(const InstanceOutcome& outcome);
