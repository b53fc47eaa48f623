// A byte stream decoded into a host's session with one instance: dispatcher calls with
// fuzzed arguments and buffers of the sizes hosts hand over, setParameter calls and short
// blocks, and at the end, now and then, effClose. Editor windows are left out: they need
// a desktop.
#include "FuzzHost.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Far larger than any limit in textLimit, so a text that runs on lands in canary bytes that
// checkText can inspect. It also holds the longest name textCall sends, 255 characters and a
// terminator.
constexpr size_t kTextBuffer = 256;
// Not zero, so a terminator found in the buffer must have been written there.
constexpr uint8_t kCanary = 0xA5;

// The opcodes a host sends, the ones the instance ignores among them.
const int32_t kOpcodes[] = {effOpen,
                            effSetProgram,
                            effGetProgram,
                            effSetProgramName,
                            effGetProgramName,
                            effGetParamLabel,
                            effGetParamDisplay,
                            effGetParamName,
                            effSetSampleRate,
                            effSetBlockSize,
                            effMainsChanged,
                            effEditGetRect,
                            effEditIdle,
                            effGetChunk,
                            effSetChunk,
                            effProcessEvents,
                            effCanBeAutomated,
                            effGetProgramNameIndexed,
                            effGetPlugCategory,
                            effSetBypass,
                            effGetEffectName,
                            effGetVendorString,
                            effGetProductString,
                            effGetVendorVersion,
                            effCanDo,
                            effGetTailSize,
                            effGetVstVersion,
                            effEditKeyDown,
                            effEditKeyUp};

// Where a text opcode's answer must end, terminator included.
size_t textLimit(int32_t opcode) {
    // 0 marks an opcode that answers no text; textCall then skips the text checks.
    switch (opcode) {
    case effGetProgramName:
    case effGetParamDisplay:
    case effGetParamName:
    case effGetProgramNameIndexed:
        return 24;
    case effGetParamLabel:
        return 16;
    case effGetEffectName:
        return 32;
    case effGetVendorString:
    case effGetProductString:
        return 64;
    default:
        return 0;
    }
}

// kNoText still asks for a terminated empty string, and kAnyText leaves the content unjudged.
enum TextExpectation { kAnyText, kSomeText, kNoText };

// Names and displays exist exactly for the valid indices; the identity texts always.
TextExpectation expectedText(int32_t opcode, int32_t index) {
    switch (opcode) {
    case effGetParamName:
    case effGetParamDisplay:
        return index >= 0 && index < kNumParameters ? kSomeText : kNoText;
    case effGetParamLabel:
        // A valid parameter may have an empty label, so only a wrong index has a fixed outcome
        // here.
        return parameterRow(index) ? kAnyText : kNoText;
    case effGetProgramNameIndexed:
        return index >= 0 && index < kNumPrograms ? kSomeText : kNoText;
    case effGetProgramName:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
        return kSomeText;
    default:
        return kAnyText;
    }
}

// Opcodes the instance acts on; every other one must answer 0 and touch nothing.
bool handled(int32_t opcode) {
    // effGetTailSize and effEditKeyUp are sent from kOpcodes but are not listed here, so textCall
    // expects 0 and an untouched buffer for them. An opcode the instance starts to act on must be
    // added, or that check aborts.
    static const int32_t kHandled[] = {effOpen,
                                       effSetProgram,
                                       effGetProgram,
                                       effSetProgramName,
                                       effGetProgramName,
                                       effGetParamLabel,
                                       effGetParamDisplay,
                                       effGetParamName,
                                       effSetSampleRate,
                                       effSetBlockSize,
                                       effMainsChanged,
                                       effEditGetRect,
                                       effEditIdle,
                                       effGetChunk,
                                       effSetChunk,
                                       effProcessEvents,
                                       effCanBeAutomated,
                                       effGetProgramNameIndexed,
                                       effGetPlugCategory,
                                       effSetBypass,
                                       effGetEffectName,
                                       effGetVendorString,
                                       effGetProductString,
                                       effGetVendorVersion,
                                       effCanDo,
                                       effGetVstVersion,
                                       effEditKeyDown};
    for (int32_t known : kHandled)
        if (opcode == known) return true;
    return false;
}

// Beside the plain names stand near misses in letter case and a trailing space. textCall copies a
// probe with its terminator into the text buffer, so each must fit there.
const char* const kCanDoProbes[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "bypass",        "Bypass",
    "bypass ",          "sizeWindow",          "sendVstEvents", ""};

int32_t fuzzedOpcode(FuzzInput& in) {
    const uint8_t choice = in.byte();
    if (choice < 240) return kOpcodes[choice % (sizeof kOpcodes / sizeof kOpcodes[0])];
    // Any 32-bit number, which mostly means opcodes the instance does not know, though a known one
    // can come up too.
    const int32_t opcode = int32_t(in.u32());
    // Closing belongs to the end of the session; windows need a desktop.
    if (opcode == effClose || opcode == effEditOpen || opcode == effEditClose) return effEditIdle;
    return opcode;
}

int32_t fuzzedIndex(FuzzInput& in) {
    switch (in.byte() & 3) {
    case 0:
        // The signed byte gives small negative indices: 0xFF is -1.
        return int8_t(in.byte());
    case 1:
        return in.byte();
    case 2:
        return int32_t(in.u32());
    default:
        return 0;
    }
}

intptr_t fuzzedValue(FuzzInput& in) {
    switch (in.byte() & 3) {
    case 0:
        return int8_t(in.byte());
    case 1:
        return in.byte();
    case 2:
        return intptr_t(in.u64());
    default:
        return 0;
    }
}

float fuzzedOption(FuzzInput& in) {
    // 8000 and 384000 lie outside the 22050..192000 range that dispatchStep checks after a rate
    // change, so they exercise both ends of the clamp.
    static const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 8000.0f, 384000.0f, 22050.0f};
    switch (in.byte() & 3) {
    case 0:
        // Whole steps of four from 0 to 262140, which covers the valid sample rates and values on
        // both sides.
        return float(in.u16()) * 4.0f;
    case 1:
        return in.floatBits();
    case 2:
        return kRates[in.byte() % 6];
    default:
        return 0.0f;
    }
}

// A host's event list: numEvents entries exactly, each null, a MIDI event or another kind.
struct EventList {
    // Owns the entries. The slots behind `list` are plain pointers to them, so this struct must
    // outlive the dispatcher call.
    std::vector<std::unique_ptr<VstEvent>> events;
    // The bytes `list` points into, kept raw because the length varies with the number of entries.
    std::unique_ptr<char[]> storage;
    VstEvents* list = nullptr;
    int32_t expectedNote = -1; // the last note-on's note, or -1
};

void buildEventList(FuzzInput& in, EventList& out) {
    // Choices 0 to 16 declare their true count. Choice 17 has no entries and declares 0 down to
    // -255, which must be treated as an empty list.
    const uint8_t choice = in.byte() % 18;
    const int32_t count = choice <= 16 ? choice : 0;
    const int32_t declared = choice <= 16 ? count : -int32_t(in.byte());
    for (int32_t i = 0; i < count; ++i) {
        // 0 is a null entry, 1 a note-on, 2 a MIDI event with any status byte, and 3 an event
        // whose type is drawn too.
        const uint8_t kind = in.byte() & 3;
        if (kind == 0) {
            out.events.emplace_back(nullptr);
            continue;
        }
        auto event = std::make_unique<VstEvent>();
        std::memset(event.get(), 0, sizeof(VstEvent));
        if (kind == 3) {
            // Types run from -8 to 247.
            event->type = int32_t(in.byte()) - 8;
            event->byteSize = int32_t(sizeof(VstEvent));
            in.take(event->data, sizeof event->data);
        } else {
            // The MIDI record is laid over the generic one, so it must not be larger than
            // VstEvent.
            auto* midi = reinterpret_cast<VstMidiEvent*>(event.get());
            midi->type = kVstMidiType;
            midi->byteSize = int32_t(sizeof(VstMidiEvent));
            midi->deltaFrames = in.byte();
            const uint8_t status = in.byte();
            // Kind 1 keeps the low four bits as the channel: a drawn 0x35 becomes 0x95, a note-on
            // for channel index 5.
            midi->midiData[0] = char(kind == 1 ? 0x90 | (status & 0x0F) : status);
            midi->midiData[1] = char(in.byte());
            midi->midiData[2] = char(in.byte());
        }
        // Asks for the type and not the kind, because a kind 3 entry can happen to draw the MIDI
        // type and then counts as a MIDI event.
        if (event->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event.get());
            const uint8_t status = uint8_t(midi->midiData[0]);
            // A note-on with velocity 0 means note-off in MIDI and sets no pitch. Velocity is
            // seven bits wide, so 0x80 counts as 0 as well. Later entries overwrite earlier ones,
            // which leaves the last note-on.
            if ((status & 0xF0) == 0x90 && (uint8_t(midi->midiData[2]) & 0x7F) != 0)
                out.expectedNote = uint8_t(midi->midiData[1]) & 0x7F;
        }
        out.events.push_back(std::move(event));
    }
    // Sized for the entries that exist, as hosts allocate it.
    const size_t bytes = offsetof(VstEvents, events) + size_t(count) * sizeof(VstEvent*);
    // With no entries the block ends where the slots would begin, so even a look at the first slot
    // reads past it.
    out.storage = std::make_unique<char[]>(bytes);
    out.list = reinterpret_cast<VstEvents*>(out.storage.get());
    out.list->numEvents = declared;
    out.list->reserved = 0;
    // The declared array has two entries; the real one is as long as the list.
    auto* slots = reinterpret_cast<VstEvent**>(out.storage.get() + offsetof(VstEvents, events));
    for (int32_t i = 0; i < count; ++i)
        slots[i] = out.events[size_t(i)].get();
}

// What one run carries from step to step. While liveChunk is set, savedChunk holds the same text,
// and chunkCall relies on that when it takes the size from the copy.
struct Session {
    AEffect* effect;
    const char* liveChunk = nullptr; // the latest effGetChunk answer, valid until the next
    std::string savedChunk;          // the host's copy of it
};

// The buffer must have been filled with the canary before the call, and the opcode must have a
// limit above 0. Bytes between the terminator and the limit are free to hold anything.
void checkText(const uint8_t* buffer, int32_t opcode) {
    const size_t limit = textLimit(opcode);
    fuzzCheck(std::memchr(buffer, 0, limit) != nullptr, "text not terminated within its limit");
    for (size_t i = limit; i < kTextBuffer; ++i)
        fuzzCheck(buffer[i] == kCanary, "text written past its limit");
}

// Takes the opcodes dispatchStep has no case for, random numbers included. It hands over a
// canary-filled buffer, or null one time in eight, and then applies the rules that fit the opcode.
void textCall(FuzzInput& in, Session& s, int32_t opcode, int32_t index, intptr_t value, float opt) {
    uint8_t buffer[kTextBuffer];
    std::memset(buffer, kCanary, sizeof buffer);
    const bool nullBuffer = (in.byte() & 7) == 0;
    if (opcode == effSetProgramName || opcode == effCanDo) {
        const uint8_t choice = in.byte();
        if (opcode == effCanDo && choice < 128) {
            std::strcpy(reinterpret_cast<char*>(buffer),
                        kCanDoProbes[choice % (sizeof kCanDoProbes / sizeof kCanDoProbes[0])]);
        } else {
            // At most 255 bytes, which leaves room for the terminator. The stream may hold fewer,
            // so the terminator goes after what was really taken.
            const size_t length = in.take(buffer, choice < 200 ? choice % 48 : kTextBuffer - 1);
            buffer[length] = 0;
        }
    }
    // The buffer as it was before the call, to show whether an opcode that must be ignored wrote
    // to it.
    uint8_t handedOver[kTextBuffer];
    std::memcpy(handedOver, buffer, sizeof buffer);
    const intptr_t answer =
        s.effect->dispatcher(s.effect, opcode, index, value, nullBuffer ? nullptr : buffer, opt);
    if (!handled(opcode)) {
        fuzzCheck(answer == 0, "an unknown opcode answered");
        fuzzCheck(std::memcmp(handedOver, buffer, sizeof buffer) == 0,
                  "an unknown opcode wrote into the buffer");
    }
    if (opcode == effCanDo && nullBuffer) fuzzCheck(answer == 0, "canDo(null) answered");
    if (opcode == effGetVstVersion) fuzzCheck(answer == 2400, "not a VST 2.4 plug-in");
    if (opcode == effCanBeAutomated)
        fuzzCheck(answer == (index >= 0 && index < kNumParameters ? 1 : 0),
                  "automatable answer wrong for the index");
    if (opcode == effSetProgramName) {
        // Read back into a buffer of its own, so the name that was sent stays intact for the
        // comparison.
        char name[kTextBuffer];
        std::memset(name, kCanary, sizeof name);
        s.effect->dispatcher(s.effect, effGetProgramName, 0, 0, name, 0.0f);
        checkText(reinterpret_cast<uint8_t*>(name), effGetProgramName);
        // The limit of 24 leaves 23 characters, so of a 30-character name only the first 23 are
        // compared. Null and empty names are not held to a result.
        if (!nullBuffer && buffer[0])
            fuzzCheck(std::strncmp(name, reinterpret_cast<char*>(buffer), 23) == 0,
                      "program name not kept");
    }
    if (opcode == effGetProgramNameIndexed)
        fuzzCheck(answer == (index >= 0 && index < kNumPrograms ? 1 : 0), "indexed name answer");
    // A null buffer leaves no text to inspect; the checks on the answer above have already run.
    if (nullBuffer || !textLimit(opcode)) return;
    checkText(buffer, opcode);
    const TextExpectation expected = expectedText(opcode, index);
    if (expected != kAnyText)
        fuzzCheck((buffer[0] != 0) == (expected == kSomeText), "text present for a wrong index");
}

// Sends the instance one of three things: its own last chunk, a null pointer with any length, or
// raw bytes from the stream.
void chunkCall(FuzzInput& in, Session& s) {
    const uint8_t choice = in.byte();
    if (choice < 64 && s.liveChunk) { // the instance's own text, as pointer or as copy
        const size_t size = s.savedChunk.size();
        // Sized without a terminator, so the instance has to go by the length it is given.
        std::unique_ptr<char[]> copy(new char[size]);
        std::memcpy(copy.get(), s.savedChunk.data(), size);
        // Handing back the live pointer makes the instance read text it owns itself while it takes
        // the new state in.
        void* text = choice < 32 ? const_cast<char*>(s.liveChunk) : copy.get();
        fuzzCheck(s.effect->dispatcher(s.effect, effSetChunk, 0, intptr_t(size), text, 0.0f) == 1,
                  "the instance's own chunk was refused");
        return;
    }
    // Choices below 64 end up here as well while no chunk has been fetched.
    if (choice < 72) {
        s.effect->dispatcher(s.effect, effSetChunk, 0, fuzzedValue(in), nullptr, 0.0f);
        return;
    }
    // Mostly up to 255 bytes; the last six choices ask for up to 16999.
    const size_t wanted = choice < 250 ? in.byte() : in.u16() % 17000;
    std::vector<uint8_t> staged(wanted);
    // Shrinks to what the stream still had, so the length passed on is the real one.
    staged.resize(in.take(staged.data(), wanted));
    // Exactly the bytes handed over, so reading past them is caught.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[staged.size() ? staged.size() : 1]);
    if (!staged.empty()) std::memcpy(chunk.get(), staged.data(), staged.size());
    // The answer is not judged, since arbitrary bytes may be refused or accepted.
    s.effect->dispatcher(s.effect, effSetChunk, 0, intptr_t(staged.size()), chunk.get(), 0.0f);
}

// Draws opcode, index, value and option before the switch, even where a case ignores some of them,
// so each step starts with the same layout in the stream. Opcodes with rules of their own are
// checked in their case; the rest go to textCall.
void dispatchStep(FuzzInput& in, Session& s) {
    const int32_t opcode = fuzzedOpcode(in);
    const int32_t index = fuzzedIndex(in);
    const intptr_t value = fuzzedValue(in);
    const float opt = fuzzedOption(in);
    AEffect* effect = s.effect;
    switch (opcode) {
    case effSetChunk:
        chunkCall(in, s);
        return;
    case effGetChunk: {
        s.liveChunk = nullptr; // every call replaces the text, whatever the pointer
        char* text = nullptr;
        const bool nullPointer = (in.byte() & 7) == 0;
        const intptr_t length =
            effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : &text, opt);
        // The prefix alone is six characters, so something must follow it. This holds for a null
        // pointer too, where the length is still answered.
        fuzzCheck(length > 6, "chunk too short");
        // liveChunk stays null here, so chunkCall does not hand back a pointer from before this
        // call.
        if (nullPointer) return;
        // Equal lengths also mean that the text has no zero byte inside it.
        fuzzCheck(text && std::strlen(text) == size_t(length), "chunk length differs");
        fuzzCheck(std::strncmp(text, "OVTX1:", 6) == 0, "chunk lacks its prefix");
        s.liveChunk = text;
        s.savedChunk.assign(text, size_t(length));
        return;
    }
    case effEditGetRect: {
        ERect* rect = nullptr;
        const bool nullPointer = (in.byte() & 7) == 0;
        const intptr_t answer =
            effect->dispatcher(effect, opcode, index, value, nullPointer ? nullptr : &rect, opt);
        fuzzCheck(answer == (nullPointer ? 0 : 1), "editor rectangle answer");
        // The editor must be placed at the origin and be wider than it is high.
        if (!nullPointer)
            fuzzCheck(rect && rect->top == 0 && rect->left == 0 && rect->bottom > 0 &&
                          rect->right > rect->bottom,
                      "editor rectangle");
        return;
    }
    case effProcessEvents: {
        EventList events;
        const bool nullPointer = (in.byte() & 15) == 0;
        if (!nullPointer) buildEventList(in, events);
        // Taken before the call, as a list without a note-on must leave the pitch exactly as it
        // was.
        const float tuneBefore = effect->getParameter(effect, kTuneMidi);
        const intptr_t answer = effect->dispatcher(effect, opcode, index, value,
                                                   nullPointer ? nullptr : events.list, opt);
        // The null test has to come first: events.list is null when no list was built.
        const bool listed = !nullPointer && events.list->numEvents > 0;
        fuzzCheck(answer == (listed ? 1 : 0), "event list answer");
        const float tune = effect->getParameter(effect, kTuneMidi);
        if (listed && events.expectedNote >= 0) {
            // Notes are held to 24..84 and spread over 0..1: note 60 gives 36 / 60 = 0.6, and note
            // 100 counts as 84 and gives 1.
            const int32_t note = std::min(std::max(events.expectedNote, 24), 84);
            fuzzCheck(std::fabs(tune - float(note - 24) / 60.0f) < 1e-6f, "note-on pitch");
        } else {
            fuzzCheck(tune == tuneBefore, "pitch changed without a note-on");
        }
        return;
    }
    case effGetProgram: {
        const intptr_t program = effect->dispatcher(effect, opcode, index, value, nullptr, opt);
        fuzzCheck(program >= 0 && program < kNumPrograms, "program outside 0..95");
        return;
    }
    case effSetSampleRate: {
        effect->dispatcher(effect, opcode, index, value, nullptr, opt);
        // Read from the instance itself. Whatever the option was, the stored rate must be in
        // range; a stored NaN would fail both comparisons.
        const double rate = fuzzedInstance(effect).audio.sampleRate;
        fuzzCheck(rate >= 22050.0 && rate <= 192000.0, "sample rate not clamped");
        return;
    }
    case effSetBlockSize:
        // Every block size is processed alike: any size is taken.
        fuzzCheck(effect->dispatcher(effect, opcode, index, value, nullptr, opt) == 1,
                  "block size refused");
        return;
    case effSetProgram: {
        effect->dispatcher(effect, opcode, index, value, nullptr, opt);
        // The cast comes before the clamp, so only the low 32 bits of the value count: -3 selects
        // program 0, and 2^32 + 5 selects program 5.
        const int32_t wanted = std::min(std::max(int32_t(value), 0), kNumPrograms - 1);
        fuzzCheck(effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f) == wanted,
                  "program not selected");
        return;
    }
    case effOpen:
    case effMainsChanged:
    case effEditIdle:
    case effGetPlugCategory:
    case effSetBypass:
    case effGetVendorVersion:
    case effEditKeyDown: {
        // These opcodes have no answer to compare. They get null or a zeroed buffer, and
        // checkInstance judges the instance after the step.
        char unused[kTextBuffer] = {};
        effect->dispatcher(effect, opcode, index, value, (in.byte() & 1) ? nullptr : unused, opt);
        return;
    }
    default:
        textCall(in, s, opcode, index, value, opt);
        return;
    }
}

// One session in sixteen ends with effClose, picked by a hash of the whole input so that
// mutants keep that share; the rest delete the instance, which keeps the fuzzer's
// per-input leak check cheap (see closeInstance).
bool sessionEndsWithClose(const uint8_t* data, size_t size) {
    // The 32-bit FNV-1a hash. An empty input keeps the start value, whose remainder by 16 is 5, so
    // it does not end with a close.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash % 16 == 0;
}

} // namespace

// Each input gets a fresh instance and ends it before returning, so no plug-in state carries over
// and a finding can be replayed from its bytes alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const bool closedByHost = sessionEndsWithClose(data, size);
    Session session{openInstance(), nullptr, std::string()};
    // Every pass takes at least the action byte, so the loop ends. A step that runs out of bytes
    // midway finishes on zeros.
    while (!in.exhausted()) {
        // Of sixteen values, ten dispatch an opcode, three set a parameter and three process a
        // block.
        const uint8_t action = in.byte() % 16;
        if (action < 10)
            dispatchStep(in, session);
        else if (action < 13)
            setParameterStep(in, session.effect);
        else
            processStep(in, session.effect);
        // Checked after each step, so a broken rule is reported at the step that caused it.
        checkInstance(session.effect);
    }
    if (closedByHost)
        closeInstance(session.effect);
    else
        destroyInstance(session.effect);
    return 0;
}
