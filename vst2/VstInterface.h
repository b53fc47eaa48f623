/*
 * Declares the binary contract between a host and a plug-in: a record of numbers and function
 * pointers, the opcodes that travel through it and the structures passed beside them. The host
 * calls in through the record's pointers, and the plug-in calls back through an
 * audioMasterCallback of the same shape as the dispatcher. What index, value, ptr and opt mean
 * depends on the opcode. Field order, widths and numbers are shared with separately built hosts,
 * so none of them may change.
 */
#pragma once
// The VST 2.4 plug-in interface as seen from the plug-in side: the host record, the
// dispatcher opcodes and the few host requests we use. Written from the public ABI.
#include <cstdint>

struct AEffect;

using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);
using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

// Puts the first character in the highest byte, whatever the machine's byte order. Characters must
// be plain ASCII, since a negative char would be sign-extended over the bytes above it.
constexpr int32_t fourCharCode(char a, char b, char c, char d) {
    return (int32_t(a) << 24) | (int32_t(b) << 16) | (int32_t(c) << 8) | int32_t(d);
}

// The bytes 0x56, 0x73, 0x74 and 0x50 give 0x56737450.
constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');

// On 64-bit targets four padding bytes follow magic and four more follow flags, because the next
// fields need eight-byte alignment. The fields before future then end at 136, and its 56 bytes
// make the asserted 192.
struct AEffect {
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // the old accumulating entry; we point it at processReplacing
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    // CoreInstance stores its own address here, and its callback reads it back to find whom to
    // notify.
    void* user;
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

enum : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

enum : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effGetProgramNameIndexed = 29,
    effGetPlugCategory = 35,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effStartProcess = 71,
    effStopProcess = 72,
};

// The arguments differ by request: noticesCallback reads an automated parameter from index and its
// value from opt, but a window's width from index and its height from value.
enum : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterSizeWindow = 15,
    // Asked by plug-ins of the hosts in tools/ and bench/; this plug-in asks none of them.
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum : int32_t {
    kPlugCategEffect = 1,
};

enum : int32_t {
    kVstMidiType = 1,
};

// VST virtual keys (the value of effEditKeyDown).
enum : int32_t {
    VKEY_BACK = 1,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_UP = 12,
    VKEY_DOWN = 14,
    VKEY_ENTER = 19,
    // The digits follow without a gap, so digit 7 is 24 + 7 = 31; vstKeyOf counts on this.
    VKEY_NUMPAD0 = 24,
    VKEY_ADD = 35,
    VKEY_SUBTRACT = 37,
    VKEY_DECIMAL = 38,
};

// Holds edges, with top before left: width is right - left and height is bottom - top.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

// Shares its first four fields and its 32-byte size with VstEvent, so type can be read before the
// event is taken as MIDI.
struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Loops over events must be bounded by numEvents; sizeof covers just the two declared entries.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2]; // in truth numEvents entries
};

static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(sizeof(ERect) == 8, "ERect layout");
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(AEffect) == 192, "AEffect layout on 64-bit hosts");
#endif
