/*
 * Answers a host's component, processor, controller and unit calls from one Effect, which leaves
 * the sound, parameter values and state to its PluginInstance. Calls that reach host memory or the
 * core run inside guarded, sharing the core's fault latch. Audio enters at process and goes to
 * processBlock, where processInPieces drives a stack-held BlockRenderer that passes parameter
 * changes, notes and stretches of samples to the core. News from the core travels the other way,
 * through Notices to the handler set by setComponentHandler. Notices must outlast the effect, so
 * the destructor hands it to a module-wide list.
 */
#include "vst3/Vst3Effect.h"
#include "module/StandardGuests.h"
#include "plugin/FactoryPresets.h"
#include "vst3/Vst3BlockSplit.h"
#include "vst3/Vst3Guard.h"
#include "vst3/Vst3Parameters.h"
#include "vst3/Vst3StateStream.h"
#include "vst3/Vst3Text.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace vst3 {

namespace {

constexpr const char* kRootUnitName = "Root";
constexpr const char* kProgramListName = "Factory Programs";

// The gate in front of setValue: NaN and the infinities fail along with anything outside 0 to 1,
// while both ends pass.
bool validValue(ParamValue v) {
    return std::isfinite(v) && v >= 0.0 && v <= 1.0;
}

// Clears the whole record first, so whatever the lines below leave untouched reaches the host as
// zero. The 128 is the room in the name, counted in UTF-16 units.
void fillBus(BusInfo& bus, int32_t type, int32_t direction, int32_t channels, const char* name,
             uint32_t flags) {
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = type;
    bus.direction = direction;
    bus.channelCount = channels;
    copyToUtf16(bus.name, 128, name);
    bus.busType = kMain;
    bus.flags = flags;
}

// A bus's first two channels, or nothing for a bus the host left out or switched off.
struct StereoPointers {
    float* channels[2] = {nullptr, nullptr};
    bool present() const { return channels[0] != nullptr; }
};

// The order of the checks matters: each one makes the next read possible, down to the first entry
// of the channel array. A mono bus gives its one channel and a null second; a bus with six
// channels gives the first two. If the first pointer is null the second is dropped too, so
// present() needs to test channel 0 alone.
StereoPointers stereoOf(const AudioBusBuffers* buses, int32_t count, bool active) {
    StereoPointers p;
    if (!active || !buses || count < 1 || buses[0].numChannels < 1 || !buses[0].channelBuffers32)
        return p;
    p.channels[0] = buses[0].channelBuffers32[0];
    p.channels[1] = buses[0].numChannels > 1 ? buses[0].channelBuffers32[1] : nullptr;
    if (!p.channels[0]) p.channels[1] = nullptr;
    return p;
}

// The pieces of one block into the core.
class BlockRenderer final : public PieceTarget {
  public:
    // Both pointer pairs are kept by reference, so they must outlive the renderer; processBlock
    // holds all three as locals, declared in that order.
    BlockRenderer(PluginInstance& core, const StereoPointers& in, const StereoPointers& out)
        : core_(core), in_(in), out_(out) {}

    // The program parameter is no value of the core's own and has to be caught before the index
    // cast below. A host repeating the current program causes no new selection.
    void parameterChanged(ParamID id, ParamValue value) override {
        if (id == kProgramParameterId) {
            const int32_t program = programOfNormalized(value);
            if (program != core_.currentProgram()) core_.selectProgram(program);
            return;
        }
        core_.setParameterNormalized(int32_t(id), float(value));
    }
    // Tunes the core at once and remembers only the offset. Several notes in a block overwrite
    // each other here, so processBlock reports the last one.
    void noteOn(int32_t offset, int32_t pitch) override {
        core_.noteOn(pitch);
        lastNoteOffset = offset;
    }
    // Offsets the block's pointers to the piece: start 128 with 64 frames covers samples 128 to
    // 191. Without an output the core is not run at all, though parameter changes and notes still
    // reach it through the methods above. A null second channel stays null, since adding start to
    // it would make it look like a real one.
    void render(int32_t start, int32_t frames) override {
        if (!out_.present()) return;
        float* outputs[2] = {out_.channels[0] + start,
                             out_.channels[1] ? out_.channels[1] + start : nullptr};
        if (!in_.present()) {
            // No input: the effect hears silence.
            for (float* channel : outputs)
                if (channel) std::memset(channel, 0, size_t(frames) * sizeof(float));
            core_.processAudio(nullptr, outputs, frames);
            return;
        }
        float* inputs[2] = {in_.channels[0] + start,
                            in_.channels[1] ? in_.channels[1] + start : nullptr};
        core_.processAudio(inputs, outputs, frames);
    }

    int32_t lastNoteOffset = -1; // the last note-on that tuned the chamber, -1 for none

  private:
    PluginInstance& core_;
    const StereoPointers& in_;
    const StereoPointers& out_;
};

// Notices of effects that are gone, freed when the module unloads: their instance may still
// be unwinding an update flow when the effect goes.
class RetiredNotices {
  public:
    // A lock-free push, so effects may be destroyed on several threads at once. When the exchange
    // fails it writes the current head into node->next, which is why the loop body is empty: the
    // next try already links to the right node.
    void retire(HostNotices* notices) {
        auto* node = new Node{notices, head_.load()};
        while (!head_.compare_exchange_weak(node->next, node)) {
        }
    }
    // Walks the list without exchanges, so no effect may still be retiring its notices by now. The
    // next pointer is read before its node is deleted.
    ~RetiredNotices() {
        for (Node* node = head_.load(); node;) {
            Node* next = node->next;
            delete node->notices;
            delete node;
            node = next;
        }
    }

  private:
    struct Node {
        HostNotices* notices;
        Node* next;
    };
    std::atomic<Node*> head_{nullptr};
};

// One list for the whole module; its static lifetime is what keeps the notices valid after their
// effects are gone.
RetiredNotices gRetiredNotices;

} // namespace

// ---- life ----

Effect* Effect::create() {
    // Null when there is no memory for the object itself. The count starts at 1, so the caller
    // owns that reference without calling addRef.
    return new (std::nothrow) Effect();
}

// The notices must exist before the core that is built on them. Members are initialized in the
// order the class declares them, not the order written here, so notices_ has to stay declared
// ahead of core_.
Effect::Effect()
    : notices_(new Notices(*this)), core_(new PluginInstance(*notices_, standardGuests())) {}

// The handler goes first, so anything the core reports during teardown finds none and is dropped.
// The notices are then cut off from this object and retired before the core is released, because a
// core that someone else still references may go on calling them.
Effect::~Effect() {
    if (handler_) handler_->release();
    handler_ = nullptr;
    core_->teardown();
    notices_->effectGone();
    gRetiredNotices.retire(notices_);
    core_->release();
}

// The calls that answer a constant and touch no memory of the host's or the instance's run
// unguarded (the bus counts, the sample sizes, the unit and list counts); every other one
// runs inside the guard.

tresult Effect::queryInterface(const TUID iid, void** object) {
    return guarded(kShieldVst3Component, latch(), kNoInterface,
                   [&] { return findInterface(iid, object); });
}

// Each interface is a different base with its own address inside the object, so the cast must
// happen before the pointer becomes void*. FUnknown is reached by way of IComponent every time,
// which gives the object one identity to compare. An unknown id stores null; a found one costs the
// caller a release.
tresult Effect::findInterface(const TUID iid, void** object) {
    if (!object) return kInvalidArgument;
    void* found = nullptr;
    if (sameTuid(iid, kFUnknownIid) || sameTuid(iid, kPluginBaseIid) ||
        sameTuid(iid, kComponentIid))
        found = static_cast<IComponent*>(this);
    else if (sameTuid(iid, kAudioProcessorIid))
        found = static_cast<IAudioProcessor*>(this);
    else if (sameTuid(iid, kEditControllerIid))
        found = static_cast<IEditController*>(this);
    else if (sameTuid(iid, kUnitInfoIid))
        found = static_cast<IUnitInfo*>(this);
    *object = found;
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32_t Effect::addRef() {
    // Relaxed order is enough, because whoever adds a reference already holds one that keeps the
    // object alive.
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Effect::release() {
    // fetch_sub returns the count before the call, so an old value of 1 gives 0 and deletes the
    // object. Acquire and release order makes the other threads' earlier writes visible to the
    // destructor. The count is kept in a local because no member may be read after the delete.
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

// Component and controller are one object: the host may initialize it through either
// side, once or twice.
tresult Effect::initialize(FUnknown*) {
    return kResultOk;
}

// Here the handler is let go after the teardown, so it can still hear what the core reports
// meanwhile. Clearing it keeps the destructor from releasing it twice. The destructor also tears
// the core down again, so teardown has to bear a second call.
tresult Effect::terminate() {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        core_->teardown();
        if (handler_) handler_->release();
        handler_ = nullptr;
        return kResultOk;
    });
}

// ---- IComponent ----

// The controller is this object: the host finds it with queryInterface.
tresult Effect::getControllerClassId(TUID) {
    return kNotImplemented;
}

tresult Effect::setIoMode(int32_t) {
    return kResultOk;
}

// The one statement of which buses exist; activateBus and getUnitByBus check their arguments
// against it. A change here needs a matching one in getBusInfo.
int32_t Effect::getBusCount(int32_t type, int32_t direction) {
    if (type == kAudio && (direction == kInput || direction == kOutput)) return 1;
    if (type == kEvent && direction == kInput) return 1;
    return 0;
}

tresult Effect::getBusInfo(int32_t type, int32_t direction, int32_t index, BusInfo& bus) {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        if (index != 0) return kInvalidArgument;
        if (type == kAudio && direction == kInput)
            fillBus(bus, type, direction, 2, "Input", BusInfo::kDefaultActive);
        else if (type == kAudio && direction == kOutput)
            fillBus(bus, type, direction, 2, "Output", BusInfo::kDefaultActive);
        else if (type == kEvent && direction == kInput)
            fillBus(bus, type, direction, 1, "Note Input", BusInfo::kDefaultActive);
        else
            return kInvalidArgument;
        return kResultOk;
    });
}

tresult Effect::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return kNotImplemented;
}

tresult Effect::activateBus(int32_t type, int32_t direction, int32_t index, TBool state) {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        if (index != 0 || getBusCount(type, direction) == 0) return kInvalidArgument;
        // Once the bus is known to exist, an event bus can only be the input, so its direction
        // needs no test. processBlock reads these flags at the start of each block.
        bool& active = type == kEvent        ? eventBusActive_
                       : direction == kInput ? inputBusActive_
                                             : outputBusActive_;
        active = state != 0;
        return kResultOk;
    });
}

tresult Effect::setActive(TBool state) {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        core_->setActive(state != 0);
        return kResultOk;
    });
}

tresult Effect::setComponentStream(IBStream* state) {
    return guarded(kShieldVst3Component, latch(), kInternalError,
                   [&] { return loadComponentState(state); });
}

tresult Effect::getComponentStream(IBStream* state) {
    return guarded(kShieldVst3Component, latch(), kInternalError,
                   [&] { return saveComponentState(state); });
}

// Reads the whole stream before the core sees a byte, so a failed read leaves the core as it was.
// The host is asked to fetch the parameter values again only after the load has succeeded.
tresult Effect::loadComponentState(IBStream* state) {
    if (!state) return kInvalidArgument;
    std::string bytes;
    if (!readStream(state, bytes)) return kResultFalse;
    if (!core_->loadState(bytes.data(), bytes.size())) return kResultFalse;
    if (handler_) handler_->restartComponent(kParamValuesChanged);
    return kResultOk;
}

tresult Effect::saveComponentState(IBStream* state) {
    if (!state) return kInvalidArgument;
    return writeStream(state, core_->saveState()) ? kResultOk : kResultFalse;
}

// ---- IAudioProcessor ----

tresult Effect::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                   SpeakerArrangement* outputs, int32_t numOuts) {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        // One stereo bus each way, nothing else.
        if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
        return inputs[0] == kStereo && outputs[0] == kStereo ? kResultTrue : kResultFalse;
    });
}

tresult Effect::getBusArrangement(int32_t direction, int32_t index,
                                  SpeakerArrangement& arrangement) {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        if (index != 0 || (direction != kInput && direction != kOutput)) return kInvalidArgument;
        arrangement = kStereo;
        return kResultOk;
    });
}

// 32-bit samples only: hosts convert for a plug-in that refuses 64.
tresult Effect::canProcessSampleSize(int32_t symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32_t Effect::getLatencySamples() {
    return guarded(kShieldVst3Component, latch(), uint32_t(0),
                   [&] { return uint32_t(core_->latencySamples()); });
}

uint32_t Effect::getTailSamples() {
    return guarded(kShieldVst3Component, latch(), uint32_t(0),
                   [&] { return uint32_t(core_->tailSamples()); });
}

tresult Effect::setupProcessing(ProcessSetup& setup) {
    return guarded(kShieldVst3Component, latch(), kInternalError, [&] {
        // Refusing comes first, so a rejected setup leaves the core at its earlier sample rate.
        if (setup.symbolicSampleSize != kSample32) return kResultFalse;
        core_->setSampleRate(setup.sampleRate);
        return kResultOk;
    });
}

tresult Effect::setProcessing(TBool) {
    return kResultOk;
}

tresult Effect::process(ProcessData& data) {
    // The fallback given to the guard is kResultOk here, where the control calls give an error
    // code.
    return guarded(kShieldVst3Process, latch(), kResultOk, [&] { return processBlock(data); });
}

// The audio thread. Never allocates: the pieces run on the stack.
tresult Effect::processBlock(ProcessData& data) {
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    // A bus that is switched off or missing becomes a pair of null pointers, and a switched-off
    // event bus a null event list, so the renderer needs no flags.
    const StereoPointers in = stereoOf(data.inputs, data.numInputs, inputBusActive_);
    const StereoPointers out = stereoOf(data.outputs, data.numOutputs, outputBusActive_);
    BlockRenderer renderer(*core_, in, out);
    processInPieces(data.inputParameterChanges, eventBusActive_ ? data.inputEvents : nullptr,
                    data.numSamples, knownParameter, renderer);
    // A note-on moved the tuning: the host hears of it as the plug-in's own change, so its
    // view of TuneMidi follows.
    if (renderer.lastNoteOffset >= 0 && data.outputParameterChanges) {
        // Only one point is sent however many notes came: with notes at offsets 10 and 200 it sits
        // at 200 and carries the value the core holds after the whole block. The index first
        // receives the queue's position and is then reused for the point's. A host without room
        // may answer a null queue, and the report is skipped.
        int32_t index = 0;
        if (IParamValueQueue* queue =
                data.outputParameterChanges->addParameterData(ParamID(kTuneMidi), index))
            queue->addPoint(renderer.lastNoteOffset, core_->normalizedValue(kTuneMidi), index);
    }
    // Declares no output channel silent, so the host does not skip what was rendered.
    if (data.outputs && data.numOutputs > 0) data.outputs[0].silenceFlags = 0;
    return kResultOk;
}

// ---- IEditController ----

// The controller shares the component's instance, which already holds this state; a state
// that differs is one the host means the plug-in to follow.
tresult Effect::setComponentState(IBStream* state) {
    return guarded(kShieldVst3Controller, latch(), kInternalError,
                   [&] { return followComponentState(state); });
}

// Compares the bytes with the core's own saved state, so the usual echo of the component's state
// is not loaded a second time. Unlike loadComponentState, it does not ask the host to read the
// values again.
tresult Effect::followComponentState(IBStream* state) {
    if (!state) return kInvalidArgument;
    std::string bytes;
    if (!readStream(state, bytes)) return kResultFalse;
    if (bytes == core_->saveState()) return kResultOk;
    return core_->loadState(bytes.data(), bytes.size()) ? kResultOk : kResultFalse;
}

tresult Effect::setControllerStream(IBStream*) {
    return kResultOk;
}

tresult Effect::getControllerStream(IBStream*) {
    return kResultOk;
}

int32_t Effect::getParameterCount() {
    return kHostParameterCount;
}

tresult Effect::getParameterInfo(int32_t paramIndex, ParameterInfo& info) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        return describeParameter(paramIndex, info) ? kResultOk : kInvalidArgument;
    });
}

tresult Effect::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        if (!string) return kInvalidArgument;
        return textOfValue(id, valueNormalized, core_->currentParameters(), string)
                   ? kResultOk
                   : kInvalidArgument;
    });
}

tresult Effect::getParamValueByString(ParamID id, char16* string, ParamValue& valueNormalized) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        return valueOfText(id, string, valueNormalized) ? kResultOk : kInvalidArgument;
    });
}

ParamValue Effect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    return guarded(kShieldVst3Controller, latch(), 0.0,
                   [&] { return plainOfNormalized(id, valueNormalized); });
}

ParamValue Effect::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    return guarded(kShieldVst3Controller, latch(), 0.0,
                   [&] { return normalizedOfPlain(id, plainValue); });
}

ParamValue Effect::getParamNormalized(ParamID id) {
    // The program is kept by the core as a number, so it is turned into a normalized value here.
    // An unknown id reads as 0.
    return guarded(kShieldVst3Controller, latch(), 0.0, [&] {
        if (id == kProgramParameterId) return normalizedOfProgram(core_->currentProgram());
        return knownParameter(id) ? ParamValue(core_->normalizedValue(int32_t(id))) : 0.0;
    });
}

tresult Effect::setParamNormalized(ParamID id, ParamValue value) {
    return guarded(kShieldVst3Controller, latch(), kInternalError,
                   [&] { return setValue(id, value); });
}

// Unknown ids and invalid values are turned away before the core is touched. A program equal to
// the current one neither selects again nor calls the handler, so a host that answers the restart
// by setting the same program does not start a loop.
tresult Effect::setValue(ParamID id, ParamValue value) {
    if (!knownParameter(id) || !validValue(value)) return kInvalidArgument;
    if (id != kProgramParameterId) {
        core_->setParameterNormalized(int32_t(id), float(value));
        return kResultOk;
    }
    // A program chosen in the host's preset menu: the other values follow it.
    const int32_t program = programOfNormalized(value);
    if (program != core_->currentProgram()) {
        core_->selectProgram(program);
        if (handler_) handler_->restartComponent(kParamValuesChanged);
    }
    return kResultOk;
}

tresult Effect::setComponentHandler(IComponentHandler* handler) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        // The same handler again leaves its count alone. Otherwise the new one is held before the
        // old one is released, and null simply drops the old one.
        if (handler == handler_) return kResultOk;
        if (handler) handler->addRef();
        if (handler_) handler_->release();
        handler_ = handler;
        return kResultOk;
    });
}

IPlugView* Effect::createView(FIDString name) {
    return guarded(kShieldVst3Controller, latch(), static_cast<IPlugView*>(nullptr),
                   [&]() -> IPlugView* {
                       // The name is tested for null before strcmp reads it. The lambda states its
                       // return type because nullptr and IPlugView* would otherwise be deduced as
                       // two different types.
                       if (!editorAvailable() || !name || std::strcmp(name, kEditorViewName) != 0)
                           return nullptr;
                       return createEditorView(*this);
                   });
}

// ---- IUnitInfo: one root unit holding the factory programs ----

int32_t Effect::getUnitCount() {
    return 1;
}

tresult Effect::getUnitInfo(int32_t unitIndex, UnitInfo& info) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        if (unitIndex != 0) return kInvalidArgument;
        // Cleared before filling, as in fillBus. The program list id set below is what ties the
        // root unit to the list that getProgramListInfo describes.
        std::memset(&info, 0, sizeof info);
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        copyToUtf16(info.name, 128, kRootUnitName);
        info.programListId = kFactoryProgramListId;
        return kResultOk;
    });
}

int32_t Effect::getProgramListCount() {
    return 1;
}

tresult Effect::getProgramListInfo(int32_t listIndex, ProgramListInfo& info) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        if (listIndex != 0) return kInvalidArgument;
        std::memset(&info, 0, sizeof info);
        info.id = kFactoryProgramListId;
        copyToUtf16(info.name, 128, kProgramListName);
        info.programCount = kNumPrograms;
        return kResultOk;
    });
}

tresult Effect::getProgramName(ProgramListID listId, int32_t programIndex, String128 name) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        // Valid indexes run from 0 to kNumPrograms - 1, matching the programCount given in
        // getProgramListInfo.
        if (listId != kFactoryProgramListId || programIndex < 0 || programIndex >= kNumPrograms ||
            !name)
            return kInvalidArgument;
        copyToUtf16(name, 128, factoryPresetName(programIndex));
        return kResultOk;
    });
}

tresult Effect::getProgramInfo(ProgramListID, int32_t, const char*, String128) {
    return kNotImplemented;
}

tresult Effect::hasProgramPitchNames(ProgramListID, int32_t) {
    return kResultFalse;
}

tresult Effect::getProgramPitchName(ProgramListID, int32_t, int16_t, String128) {
    return kNotImplemented;
}

UnitID Effect::getSelectedUnit() {
    return kRootUnitId;
}

tresult Effect::selectUnit(UnitID unitId) {
    return unitId == kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult Effect::getUnitByBus(int32_t type, int32_t direction, int32_t busIndex, int32_t,
                             UnitID& unitId) {
    return guarded(kShieldVst3Controller, latch(), kInternalError, [&] {
        // Every bus that exists belongs to the root unit, so the channel plays no part in the
        // answer.
        if (busIndex != 0 || getBusCount(type, direction) == 0) return kInvalidArgument;
        unitId = kRootUnitId;
        return kResultOk;
    });
}

tresult Effect::setUnitProgramData(int32_t, int32_t, IBStream*) {
    return kNotImplemented;
}

// ---- what the core tells the host ----

void Effect::Notices::parameterEdited(int32_t index, float normalized) {
    // The handler is looked up anew for each notice: it is null before the host sets one, after
    // terminate and once the effect is gone, and the notice is then dropped. VST3 expects these
    // edits between the beginEdit and endEdit sent by the two methods below.
    if (IComponentHandler* h = handler()) h->performEdit(ParamID(index), normalized);
}

void Effect::Notices::gestureBegan(int32_t index) {
    if (IComponentHandler* h = handler()) h->beginEdit(ParamID(index));
}

void Effect::Notices::gestureEnded(int32_t index) {
    if (IComponentHandler* h = handler()) h->endEdit(ParamID(index));
}

void Effect::Notices::displayChanged() {
    // Makes the host read all parameter values again, for changes that do not come as single
    // edits.
    if (IComponentHandler* h = handler()) h->restartComponent(kParamValuesChanged);
}

} // namespace vst3
