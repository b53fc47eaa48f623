#include "tests/vst3/Vst3TestHost.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace testhost {

// ---- modules ----

IPluginFactory* factory() {
    // Looked up once, on first use; a null answer is kept as well, so a failed lookup is not
    // retried.
    static IPluginFactory* made = [] {
        auto get = reinterpret_cast<GetFactoryProc>(vst3Module().symbol("GetPluginFactory"));
        return get ? get() : nullptr;
    }();
    return made;
}

// ---- streams ----

tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || !buffer) return kInvalidArgument;
    if (position >= failReadsAfter) return kInternalError;
    // A seek may leave the position past the end; the inner min then makes the remainder 0 instead
    // of letting the unsigned subtraction wrap. Reading at the end succeeds with 0 bytes.
    size_t n = std::min(size_t(numBytes), bytes.size() - std::min(position, bytes.size()));
    // A read that crosses the failure point is cut short, and only the next one fails: with 20
    // bytes held, the limit at 6 and position 4, asking for 8 gives 2, then an error. The check
    // above keeps this subtraction from wrapping.
    n = std::min(n, failReadsAfter - position);
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    if (numBytesRead) *numBytesRead = int32_t(n);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || !buffer) return kInvalidArgument;
    // Unlike a read, a write that would cross its limit stores nothing and leaves the position
    // alone.
    if (position + size_t(numBytes) > failWritesAfter) return kInternalError;
    // Only ever grows, so overwriting the middle keeps the tail.
    if (bytes.size() < position + size_t(numBytes)) bytes.resize(position + size_t(numBytes));
    std::memcpy(bytes.data() + position, buffer, size_t(numBytes));
    position += size_t(numBytes);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64_t to, int32_t mode, int64_t* result) {
    // Any mode other than set and current counts from the end: with 10 bytes, an offset of -4
    // lands on 6. A target below 0 is refused with the position unchanged; one past the end is
    // accepted.
    const int64_t base = mode == kIBSeekSet   ? 0
                         : mode == kIBSeekCur ? int64_t(position)
                                              : int64_t(bytes.size());
    if (base + to < 0) return kInvalidArgument;
    position = size_t(base + to);
    if (result) *result = int64_t(position);
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* to) {
    if (!to) return kInvalidArgument;
    *to = int64_t(position);
    return kResultOk;
}

// ---- parameter changes and events ----

tresult ValueQueue::getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= int32_t(points.size())) return kInvalidArgument;
    sampleOffset = points[size_t(index)].first;
    value = points[size_t(index)].second;
    return kResultOk;
}

tresult ValueQueue::addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) {
    // Points stay in call order; they are neither sorted by offset nor merged when offsets repeat.
    points.emplace_back(sampleOffset, value);
    index = int32_t(points.size()) - 1;
    return kResultOk;
}

void ParameterChangeList::add(ParamID id, int32_t offset, ParamValue value) {
    // One queue per parameter: later points for an id join the queue it already has.
    for (ValueQueue& q : queues)
        if (q.id == id) {
            q.points.emplace_back(offset, value);
            return;
        }
    queues.emplace_back();
    queues.back().id = id;
    queues.back().points.emplace_back(offset, value);
}

IParamValueQueue* ParameterChangeList::getParameterData(int32_t index) {
    // The list keeps ownership of the queue it hands out.
    return index >= 0 && index < int32_t(queues.size()) ? &queues[size_t(index)] : nullptr;
}

IParamValueQueue* ParameterChangeList::addParameterData(const ParamID& id, int32_t& index) {
    queues.emplace_back();
    queues.back().id = id;
    index = int32_t(queues.size()) - 1;
    return &queues.back();
}

void EventList::noteOn(int32_t offset, int16_t pitch, float velocity) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    // In VST3, -1 marks a note without an id of its own.
    e.noteOn.noteId = -1;
    events.push_back(e);
}

tresult EventList::getEvent(int32_t index, Event& event) {
    if (index < 0 || index >= int32_t(events.size())) return kInvalidArgument;
    event = events[size_t(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& event) {
    events.push_back(event);
    return kResultOk;
}

// ---- handler, frame, context ----

tresult RecordingHandler::beginEdit(ParamID id) {
    calls.push_back("begin " + std::to_string(id));
    return kResultOk;
}

tresult RecordingHandler::performEdit(ParamID id, ParamValue value) {
    // std::to_string writes six decimals, so 0.5 is recorded as "0.500000" and finer differences
    // are lost to a comparison.
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
    return kResultOk;
}

tresult RecordingHandler::endEdit(ParamID id) {
    calls.push_back("end " + std::to_string(id));
    return kResultOk;
}

tresult RecordingHandler::restartComponent(int32_t flags) {
    calls.push_back("restart " + std::to_string(flags));
    return kResultOk;
}

tresult RecordingFrame::resizeView(IPlugView*, ViewRect* newSize) {
    resizes.push_back(*newSize);
    return kResultOk;
}

tresult HostContext::getName(String128 name) {
    const char text[] = "Vst3TestHost";
    // sizeof counts the terminating null, so the name arrives terminated.
    for (size_t i = 0; i < sizeof text; ++i)
        name[i] = char16(text[i]);
    return kResultOk;
}

std::string utf8(const char16_t* text) {
    std::string out;
    // Plain ASCII passes through and every other UTF-16 unit becomes '?', so a surrogate pair
    // gives two. A null pointer gives an empty string.
    for (; text && *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// ---- the plug-in ----

bool Plugin::open(double sampleRate, int32_t maxBlock) {
    IPluginFactory* f = factory();
    PClassInfo info{};
    if (!f || f->getClassInfo(0, &info) != kResultOk) return false;
    void* object = nullptr;
    if (f->createInstance(info.cid, kComponentIid.bytes, &object) != kResultOk) return false;
    component = static_cast<IComponent*>(object);
    if (component->initialize(&context) != kResultOk) return false;
    // The controller: the component's own, else a separate class.
    if (component->queryInterface(kEditControllerIid.bytes, &object) == kResultOk) {
        controller = static_cast<IEditController*>(object);
    } else {
        TUID cid;
        if (component->getControllerClassId(cid) != kResultOk ||
            f->createInstance(cid, kEditControllerIid.bytes, &object) != kResultOk)
            return false;
        controller = static_cast<IEditController*>(object);
        // Only a separate controller is initialized here; one that is the component itself already
        // was, above.
        controller->initialize(&context);
    }
    if (component->queryInterface(kAudioProcessorIid.bytes, &object) != kResultOk) return false;
    processor = static_cast<IAudioProcessor*>(object);
    // Optional: without unit support units stays as it was and open still succeeds.
    if (controller->queryInterface(kUnitInfoIid.bytes, &object) == kResultOk)
        units = static_cast<IUnitInfo*>(object);
    SpeakerArrangement stereo = kStereo;
    SpeakerArrangement stereoOut = kStereo;
    if (processor->setBusArrangements(&stereo, 1, &stereoOut, 1) != kResultTrue) return false;
    // Arrangement, setup and bus activation all come before setActive, because VST3 lets a plug-in
    // size its buffers from them when it becomes active.
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    if (processor->setupProcessing(setup) != kResultOk) return false;
    component->activateBus(kAudio, kInput, 0, 1);
    component->activateBus(kAudio, kOutput, 0, 1);
    if (component->setActive(1) != kResultOk) return false;
    return processor->setProcessing(1) == kResultOk;
}

void Plugin::close() {
    if (!component) return;
    processor->setProcessing(0);
    component->setActive(0);
    controller->terminate();
    component->terminate();
    // Each pointer came with its own reference, even where several lead to the same object, so
    // each is released once.
    if (units) units->release();
    processor->release();
    controller->release();
    component->release();
    component = nullptr;
    processor = nullptr;
    controller = nullptr;
    units = nullptr;
}

std::string Plugin::state() {
    MemoryStream s;
    // The failure text keeps a failed save from passing for an empty state.
    return component->getState(&s) == kResultOk ? s.bytes : std::string("<getState failed>");
}

// ---- blocks ----

Block::Block(int32_t frames) {
    for (int c = 0; c < 2; ++c) {
        in[c].assign(size_t(frames), 0.0f);
        out[c].assign(size_t(frames), 0.0f);
        // Taken after assign, which allocates. These pointers and those in data lead into this
        // very object, so it must stay at its address while in use.
        inPointers[c] = in[c].data();
        outPointers[c] = out[c].data();
    }
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inPointers;
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outPointers;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
}

void Block::fill(int64_t start) {
    for (size_t i = 0; i < in[0].size(); ++i) {
        // Tone and noise both depend on the absolute index, and time is counted at 48000 Hz
        // whatever rate the plug-in was opened with.
        const int64_t at = start + int64_t(i);
        const double t = double(at) / 48000.0;
        // Noise as a hash of the sample's index, so that any split of the stream is the
        // same stream.
        uint32_t noise = uint32_t(at) * 2654435761u;
        noise ^= noise >> 15;
        noise *= 2246822519u;
        noise ^= noise >> 13;
        // The top 24 bits, centred, give -1 to just under 1. Index 0 hashes to 0, so n is -1 and,
        // with the tone at 0, the channels start at -0.05 and 0.05.
        const double n = double(int32_t(noise >> 8) - (1 << 23)) / double(1 << 23);
        const double tone = std::sin(2.0 * 3.14159265358979 * 220.0 * t) * std::exp(-3.0 * t);
        in[0][i] = float(0.5 * tone + 0.05 * n);
        in[1][i] = float(0.4 * tone - 0.05 * n);
    }
}

tresult Block::process(IAudioProcessor* processor) {
    // Changes and events are not cleared here, so whatever is left in the block goes out again
    // with the next call.
    return processor->process(data);
}

// ---- the VST 2.4 module ----

namespace {
intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // 2400 is how a host reports VST 2.4; every other request gets 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

bool Vst2Plugin::open(double sampleRate, int32_t block) {
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(vst2Module().symbol("VSTPluginMain"));
    effect = entry ? entry(quietHost) : nullptr;
    if (!effect) return false;
    dispatch(effOpen);
    // Rate and block size are set while the plug-in is still suspended; effMainsChanged with 1
    // then resumes it.
    dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate));
    dispatch(effSetBlockSize, 0, block);
    dispatch(effMainsChanged, 0, 1);
    return true;
}

void Vst2Plugin::close() {
    if (!effect) return;
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
    effect = nullptr;
}

std::string Vst2Plugin::chunk() {
    const char* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    // Copied at once, since the memory behind data belongs to the plug-in.
    return data && size > 0 ? std::string(data, size_t(size)) : std::string();
}

bool Vst2Plugin::setChunk(const std::string& bytes) {
    return dispatch(effSetChunk, 0, intptr_t(bytes.size()), const_cast<char*>(bytes.data())) == 1;
}

void Vst2Plugin::process(Block& block) {
    // Only the audio travels this way: the block's parameter changes and events are not passed on.
    effect->processReplacing(effect, block.inPointers, block.outPointers,
                             int32_t(block.in[0].size()));
}

} // namespace testhost
