/*
 * Declares the binary interface through which a host configures the processor and hands it audio
 * blocks. A host settles the arrangements and the ProcessSetup first, then passes one ProcessData
 * per block, which points to the buffers, parameter queues and event lists. Struct layouts and the
 * order of virtual methods are shared with separately built hosts, so neither may change.
 */
#pragma once
// The audio processor: speaker arrangements, processing setup, the block with its buffers,
// parameter changes and events.
#include "vst3/Vst3Base.h"
#include "vst3/Vst3Events.h"

namespace vst3 {

using ParamID = uint32_t;
using ParamValue = double; // normalized, 0..1
using SpeakerArrangement = uint64_t;

// One bit per speaker.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
// Bits 0 and 1 together, the value 3.
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };

constexpr uint32_t kNoTail = 0;
constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};
// Three 4-byte integers, 4 bytes of padding so that the double is aligned, then the double: 12 + 4
// + 8.
static_assert(sizeof(ProcessSetup) == 24);

struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags; // one bit per channel that holds silence
    // Both members share one pointer; the block's symbolicSampleSize tells which of them is valid,
    // so check it before reading through either.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};
// The 8-byte pointer makes this 4 + 4 padding + 8 + 8; a 32-bit build would not give the same
// layout.
static_assert(sizeof(AudioBusBuffers) == 24);

// The points of one parameter within a block, in rising sample offsets.
class IParamValueQueue : public FUnknown {
  public:
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    // The offset counts samples from the start of the block, and the value is normalized, so it
    // needs converting before use as a plain value.
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};
inline constexpr Tuid kParamValueQueueIid =
    makeTuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

// The queues of every parameter that changes within a block.
class IParameterChanges : public FUnknown {
  public:
    virtual int32_t getParameterCount() = 0;
    // The index counts the queues in this block and is not a parameter ID; ask the queue itself
    // for that through getParameterId().
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};
inline constexpr Tuid kParameterChangesIid =
    makeTuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

// An incomplete type is enough, since ProcessData only holds a pointer to it.
struct ProcessContext; // transport and tempo; not read here

struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
// Five integers and 4 bytes of padding take 24 bytes, the seven pointers 56.
static_assert(sizeof(ProcessData) == 80);

class IAudioProcessor : public FUnknown {
  public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                       SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult getBusArrangement(int32_t direction, int32_t index,
                                      SpeakerArrangement& arrangement) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    // The sample rate and largest block size arrive here, ahead of process(), so that memory can
    // be prepared outside the audio call.
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};
inline constexpr Tuid kAudioProcessorIid = makeTuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

} // namespace vst3
