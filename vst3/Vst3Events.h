/*
 * Lays out the records in which a host passes notes and other events to a plug-in, and the list
 * interface that delivers them. A reader asks IEventList for the count, has getEvent fill an Event
 * for each index, and looks at its type before touching the union. The layouts are shared with the
 * host in binary form, so the order and width of the fields must stay as they are.
 */
#pragma once
// Events on an event bus: notes and the rest, each at a sample offset within the block.
#include "vst3/Vst3Base.h"

namespace vst3 {

struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;  // MIDI note number
    float tuning;   // cents
    float velocity; // 0..1
    int32_t length;
    int32_t noteId;
};

struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;
};

struct DataEvent {
    uint32_t size;
    uint32_t type;
    const uint8_t* bytes;
};

struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure;
    int32_t noteId;
};

struct NoteExpressionValueEvent {
    uint32_t typeId;
    int32_t noteId;
    double value;
};

struct NoteExpressionTextEvent {
    uint32_t typeId;
    int32_t noteId;
    uint32_t textLen;
    const char16* text;
};

struct ChordEvent {
    int16_t root;
    int16_t bassNote;
    int16_t mask;
    uint16_t textLen;
    const char16* text;
};

struct ScaleEvent {
    int16_t root;
    int16_t mask;
    uint16_t textLen;
    const char16* text;
};

struct LegacyMidiCcOutEvent {
    uint8_t controlNumber;
    int8_t channel;
    int8_t value;
    int8_t value2;
};

struct Event {
    enum Flags : uint16_t { kIsLive = 1 << 0 };
    enum Types : uint16_t {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMidiCcOutEvent = 65535,
    };
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    uint16_t type;
    // Only the member named by type may be read. On a 64-bit build the fields above take 20 bytes,
    // padded to 24, and the union takes 24, which makes 48.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMidiCcOutEvent midiCcOut;
    };
};
// Hosts copy whole records into the plug-in's: the size must be the host's.
static_assert(sizeof(Event) == 48);

// The host implements this and calls go through its virtual table, so the methods must keep their
// order.
class IEventList : public FUnknown {
  public:
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, Event& event) = 0;
    virtual tresult addEvent(Event& event) = 0;
};
inline constexpr Tuid kEventListIid = makeTuid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

} // namespace vst3
