#pragma once
// A small VST3 host of our own: it loads the bundle's module by path as hosts do, and
// brings the host-side objects a plug-in talks to (stream, parameter queues, event list,
// component handler, frame). The same source runs natively and under Wine; each platform
// brings its module loader (Vst3TestModulePosix.cpp, Vst3TestModuleWin.cpp).
#include "vst2/VstInterface.h"
#include "vst3/Vst3Component.h"
#include "vst3/Vst3Controller.h"
#include "vst3/Vst3Factory.h"
#include "vst3/Vst3Processor.h"
#include "vst3/Vst3Units.h"
#include "vst3/Vst3View.h"
#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace testhost {

using namespace vst3;

// ---- modules ----

struct Module {
    void* handle = nullptr;
    std::string error; // why it did not load
    void* symbol(const char* name) const;
};
// Loads a module by path and runs its platform entry (ModuleEntry, InitDll) when it has one.
Module loadModule(const char* path);
// The VST3 bundle's module and the VST 2.4 module of the same build, loaded once.
const Module& vst3Module();
const Module& vst2Module();
IPluginFactory* factory();

// ---- host objects (reference counts are kept but the test owns them) ----

template <class Interface> class HostObject : public Interface {
  public:
    tresult queryInterface(const TUID iid, void** object) override {
        *object = nullptr;
        return kNoInterface;
        (void)iid;
    }
    uint32_t addRef() override { return ++references; }
    uint32_t release() override { return --references; }
    std::atomic<uint32_t> references{1};
};

// A byte stream over memory. `failReadsAfter` bytes read, reads fail; writes fail beyond
// `failWritesAfter` bytes.
class MemoryStream final : public HostObject<IBStream> {
  public:
    std::string bytes;
    size_t position = 0;
    size_t failReadsAfter = size_t(-1);
    size_t failWritesAfter = size_t(-1);

    tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    tresult seek(int64_t position, int32_t mode, int64_t* result) override;
    tresult tell(int64_t* position) override;
};

class ValueQueue final : public HostObject<IParamValueQueue> {
  public:
    ParamID id = 0;
    std::vector<std::pair<int32_t, ParamValue>> points;

    ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return int32_t(points.size()); }
    tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) override;
    tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) override;
};

class ParameterChangeList final : public HostObject<IParameterChanges> {
  public:
    std::deque<ValueQueue> queues; // stable addresses
    // Appends a point to the queue of `id` (made on first use).
    void add(ParamID id, int32_t offset, ParamValue value);

    int32_t getParameterCount() override { return int32_t(queues.size()); }
    IParamValueQueue* getParameterData(int32_t index) override;
    IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) override;
};

class EventList final : public HostObject<IEventList> {
  public:
    std::vector<Event> events;
    void noteOn(int32_t offset, int16_t pitch, float velocity = 0.8f);

    int32_t getEventCount() override { return int32_t(events.size()); }
    tresult getEvent(int32_t index, Event& event) override;
    tresult addEvent(Event& event) override;
};

class RecordingHandler final : public HostObject<IComponentHandler> {
  public:
    std::vector<std::string> calls; // "begin 3", "perform 3 0.5", "end 3", "restart 4"

    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue value) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(int32_t flags) override;
};

class RecordingFrame final : public HostObject<IPlugFrame> {
  public:
    std::vector<ViewRect> resizes;
    tresult resizeView(IPlugView* view, ViewRect* newSize) override;
};

class HostContext final : public HostObject<IHostApplication> {
  public:
    tresult getName(String128 name) override;
    tresult createInstance(TUID, TUID, void** object) override {
        *object = nullptr;
        return kNotImplemented;
    }
};

// ---- one plug-in as a host holds it ----

struct Plugin {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* units = nullptr;
    HostContext context;

    // Creates, initializes, finds the controller the way hosts do (the component's own,
    // else the class it names), sets up 48 kHz stereo 32-bit processing and activates.
    bool open(double sampleRate = 48000.0, int32_t maxBlock = 512);
    void close();
    ~Plugin() { close(); }

    std::string state(); // the component's getState
    ParamValue value(ParamID id) { return controller->getParamNormalized(id); }
};

// Stereo buffers with a deterministic test signal and a ProcessData over them.
struct Block {
    std::vector<float> in[2], out[2];
    float* inPointers[2];
    float* outPointers[2];
    AudioBusBuffers inBus{}, outBus{};
    ParameterChangeList changes;
    EventList events;
    ProcessData data{};

    explicit Block(int32_t frames);
    // The test signal from sample `start` of a stream: a decaying tone over noise.
    void fill(int64_t start);
    // Runs one process call over all frames (changes and events as set).
    tresult process(IAudioProcessor* processor);
};

// ---- the VST 2.4 module of the same build ----

struct Vst2Plugin {
    AEffect* effect = nullptr;
    bool open(double sampleRate = 48000.0, int32_t block = 512);
    void close();
    ~Vst2Plugin() { close(); }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string chunk();
    bool setChunk(const std::string& bytes);
    void process(Block& block); // the block's input into its output
};

std::string utf8(const char16_t* text);

} // namespace testhost
