// The host dialogue through the host record: every call goes through effect->dispatcher
// (and the other record callbacks) exactly as a host would make it.
#include "editor/EditorSession.h"
#include "editor/ValueEntry.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "tests/common/RecordingHost.h"
#include "vst2/Vst2Plugin.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBufferSize = 128;
// None of the expected texts contains this character, and a terminator differs from it too, so any
// byte written shows.
constexpr char kUntouched = '#';

// The host's buffer, larger than the limit, so that writes past the limit show.
struct HostBuffer {
    char bytes[kBufferSize];
    HostBuffer() { std::memset(bytes, kUntouched, sizeof bytes); }
    // With a limit of 24, bytes 24 to 127 must all still hold the marker, so a terminator written
    // at byte 24 already fails.
    bool untouchedFrom(size_t offset) const {
        for (size_t i = offset; i < sizeof bytes; ++i)
            if (bytes[i] != kUntouched) return false;
        return true;
    }
};

// A stereo block of `frames` samples; the output starts filled with a marker value.
struct StereoBlock {
    // The marker tells a block that was never written from one that was written with silence;
    // ClosedRecordIsInert depends on that difference.
    explicit StereoBlock(int32_t frames, float input = 0.0f, float marker = 7.0f)
        : inL(size_t(frames), input), inR(size_t(frames), input), outL(size_t(frames), marker),
          outR(size_t(frames), marker) {}
    void run(AEffect* effect) {
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        // The frame count comes from one vector because the constructor gives all four the same
        // size.
        effect->processReplacing(effect, ins, outs, int32_t(outL.size()));
    }
    float outputPeak() const {
        float peak = 0.0f;
        for (size_t i = 0; i < outL.size(); ++i)
            peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        return peak;
    }
    std::vector<float> inL, inR, outL, outR;
};

} // namespace

TEST(Dispatcher, HostRecordDescribesTheEffect) {
    Plugin plugin;
    const AEffect& e = *plugin.effect;
    EXPECT_EQ(e.magic, kEffectMagic);
    // The two counts set the edges the other tests probe: program 95 and parameter 17 are the last
    // ones, 96 and 18 the first beyond them.
    EXPECT_EQ(e.numPrograms, 96);
    EXPECT_EQ(e.numParams, 18);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.uniqueID, fourCharCode('O', 'v', 'V', 'x'));
    EXPECT_EQ(e.version, 1110);
    // Both fields hold the same pointer while the plug-in is open, and effClose clears both.
    EXPECT_EQ(e.object, e.user);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_EQ(e.processDoubleReplacing, nullptr);
#if defined(ORVANE_WITH_EDITOR)
    EXPECT_EQ(e.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
#else
    EXPECT_EQ(e.flags, effFlagsCanReplacing | effFlagsProgramChunks);
#endif
}

TEST(Dispatcher, OpcodesAnswerAsTheHostExpects) {
    struct Case {
        int32_t opcode;
        intptr_t answer;
    };
    // All rows run on one plug-in with index, value and pointer left at zero. So effEditOpen comes
    // without a parent window and answers 0, and effGetProgram still sees the first program. The
    // bare numbers at the end are opcodes expected to have no use here.
    const Case cases[] = {
        {effOpen, 1},
        {effGetProgram, 0},
        {effGetPlugCategory, kPlugCategEffect},
        {effGetVendorVersion, 1110},
        {effEditIdle, 1},
        {effEditClose, 1},
        {effEditOpen, 0},
        {effGetVstVersion, 2400}, // a host takes 0 for a version-1 plug-in
        {effGetTailSize, 0},
        {effEditKeyUp, 0},
        {9, 0},
        {77, 0},
        {-1, 0},
    };
    Plugin plugin;
    for (const Case& c : cases)
        EXPECT_EQ(plugin.dispatch(c.opcode), c.answer) << c.opcode;

    // Every parameter is automatable; hosts that ask would hide one answering 0.
    const Case automatable[] = {{0, 1}, {kOutTrim, 1}, {kBypass, 1}, {18, 0}, {-1, 0}, {1000, 0}};
    // In this table the opcode field carries the parameter index.
    for (const Case& c : automatable)
        EXPECT_EQ(plugin.dispatch(effCanBeAutomated, c.opcode), c.answer) << "index " << c.opcode;

    EXPECT_EQ(plugin.dispatch(effSetProgram, 0, 7), 1);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 7);
    // Only the low half of the value counts, so this selects 9; limiting the full 64-bit number
    // instead would end at 95. The shift needs an intptr_t wider than 32 bits.
    EXPECT_EQ(plugin.dispatch(effSetProgram, 0, (intptr_t(1) << 32) | 9), 1) << "low 32 bits";
    EXPECT_EQ(plugin.dispatch(effGetProgram), 9);
    // A number past the end is limited to the last program rather than refused.
    EXPECT_EQ(plugin.dispatch(effSetProgram, 0, 200), 1);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 95);
}

TEST(Dispatcher, TextsStayWithinTheHostsBufferLimits) {
    struct Case {
        int32_t opcode;
        int32_t index;
        const char* text;
        size_t limit;
    };
    // Each limit includes the terminator. Indexes outside 0 to 17 still answer 1 but give an empty
    // text. The display rows read the values of the first program, where TuneMidi is 48 and shows
    // as C3.
    const Case cases[] = {
        {effGetEffectName, 0, "OrvaneVertexa", 32},
        {effGetVendorString, 0, "Orvane Audio", 64},
        {effGetProductString, 0, "OrvaneVertexa", 64},
        {effGetParamName, 0, "ShapeMode", 24},
        {effGetParamName, 7, "TuneMidi", 24},
        {effGetParamName, 17, "Bypass", 24},
        {effGetParamName, 18, "", 24},
        {effGetParamName, -1, "", 24},
        {effGetParamLabel, 1, "gon", 16},
        {effGetParamLabel, 4, "Hz", 16},
        {effGetParamLabel, 13, "%", 16},
        {effGetParamLabel, 14, "dB", 16},
        {effGetParamLabel, 0, "", 16},
        {effGetParamLabel, 7, "", 16},
        {effGetParamLabel, 15, "", 16},
        {effGetParamLabel, 99, "", 16},
        {effGetParamDisplay, 0, "Prism", 24},
        {effGetParamDisplay, 7, "C3", 24},
        {effGetParamDisplay, 14, "+0.0", 24},
        {effGetParamDisplay, 18, "", 24},
        {effGetProgramName, 0, "Pentagon Glass Hall", 24},
    };
    Plugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << c.opcode << " index " << c.index);
        // A new buffer for each row keeps one row's text from passing for the next row's answer.
        HostBuffer buffer;
        EXPECT_EQ(plugin.dispatch(c.opcode, c.index, 0, buffer.bytes), 1);
        EXPECT_STREQ(buffer.bytes, c.text);
        EXPECT_TRUE(buffer.untouchedFrom(c.limit));
        // A null buffer changes nothing in the answer; the dispatcher has to skip the write.
        EXPECT_EQ(plugin.dispatch(c.opcode, c.index, 0, nullptr), 1) << "null buffer";
    }
}

TEST(Dispatcher, ProgramNameIsCutToTwentyThreeAndClearedBySelection) {
    Plugin plugin;
    char longName[] = "A Forty Character Program Name For Hosts"; // 40 characters
    ASSERT_EQ(std::strlen(longName), 40u);
    EXPECT_EQ(plugin.dispatch(effSetProgramName, 0, 0, longName), 1);
    HostBuffer buffer;
    EXPECT_EQ(plugin.dispatch(effGetProgramName, 0, 0, buffer.bytes), 1);
    // 23 characters and the terminator fill the 24 bytes a host provides for a program name.
    EXPECT_EQ(std::string(buffer.bytes), std::string(longName, 23));
    EXPECT_TRUE(buffer.untouchedFrom(24));

    // Selecting a program drops the name the host had set, so the preset's own name shows again.
    plugin.dispatch(effSetProgram, 0, 95);
    EXPECT_EQ(plugin.text(effGetProgramName), "Infinite Poly Morph");

    char shortName[] = "Mine";
    plugin.dispatch(effSetProgramName, 0, 0, shortName);
    EXPECT_EQ(plugin.text(effGetProgramName), "Mine");
    // Program 95 is still selected here, and an empty stored name falls back to its preset name.
    EXPECT_EQ(plugin.dispatch(effSetProgramName, 0, 0, nullptr), 1);
    EXPECT_EQ(plugin.text(effGetProgramName), "Infinite Poly Morph") << "null stores an empty name";
}

TEST(Dispatcher, IndexedProgramNamesAnswerOnlyForPresets) {
    struct Case {
        int32_t index;
        intptr_t answer;
        const char* text;
    };
    const Case cases[] = {{0, 1, "Pentagon Glass Hall"},
                          {93, 1, "Kaledioscope Matrix"},
                          {95, 1, "Infinite Poly Morph"},
                          {96, 0, ""},
                          {1000, 0, ""}};
    Plugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        HostBuffer buffer;
        // Unlike the parameter texts, an index past the last preset answers 0. The buffer must
        // still receive an empty string: had nothing been written, the marker bytes would fail the
        // text comparison.
        EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, c.index, 0, buffer.bytes), c.answer);
        EXPECT_STREQ(buffer.bytes, c.text);
        EXPECT_TRUE(buffer.untouchedFrom(24));
        EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, c.index, 0, nullptr), c.answer);
    }
}

TEST(Dispatcher, CanDoKnowsExactlySixTexts) {
    struct Case {
        const char* text;
        intptr_t answer;
    };
    // The refused rows show that the whole text has to match: another case, a trailing space, a
    // missing last letter and an extra letter are all turned down.
    const Case cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"conformsToWindowRules", 1},
        {"bypass", 1},
        {"sizeWindow", 1},
        {"Bypass", 0},
        {"bypass ", 0},
        {"bypas", 0},
        {"", 0},
        {"sendVstEvents", 0},
        {"receiveVstEventsX", 0},
        {"midiProgramNames", 0},
    };
    Plugin plugin;
    for (const Case& c : cases)
        EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    // The null pointer has to be caught before any comparison, since there is no text to read.
    EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST(Dispatcher, SampleRateIsClampedAndAnyBlockSizeTaken) {
    struct RateCase {
        float requested;
        double stored;
    };
    // Rates are held between 22050 and 192000, and both limits are themselves accepted unchanged.
    const RateCase rates[] = {{8000.0f, 22050.0},  {22050.0f, 22050.0},   {44100.0f, 44100.0},
                              {96000.0f, 96000.0}, {192000.0f, 192000.0}, {384000.0f, 192000.0}};
    Plugin plugin;
    for (const RateCase& c : rates) {
        EXPECT_EQ(plugin.dispatch(effSetSampleRate, 0, 0, nullptr, c.requested), 1);
        // The rate is stored twice, in the audio state and in the engine, and the two must agree
        // after each change.
        EXPECT_EQ(plugin->audio.sampleRate, c.stored) << c.requested;
        EXPECT_EQ(plugin->audio.engine.sampleRate, c.stored) << c.requested;
    }
    // A rate inside the range is set first so that the kept value cannot be mistaken for either
    // limit.
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    // NaN compares false with both limits, so a check against them alone would not stop it.
    EXPECT_EQ(plugin.dispatch(effSetSampleRate, 0, 0, nullptr, std::nanf("")), 1);
    EXPECT_EQ(plugin->audio.sampleRate, 96000.0)
        << "a rate that is no number keeps the current one";
    EXPECT_EQ(plugin->audio.engine.sampleRate, 96000.0);
    EXPECT_EQ(plugin.dispatch(effSetBlockSize, 0, 4096), 1) << "every block size is taken";
}

TEST(Dispatcher, EditorRectangleFollowsTheZoom) {
    Plugin plugin;
    EXPECT_EQ(plugin.dispatch(effEditGetRect, 0, 0, nullptr), 0);

    ERect* rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    // The host receives a pointer to the plug-in's own rectangle, not a copy, so it stays the
    // plug-in's to free and is refilled by later queries.
    ASSERT_EQ(rect, &vst2PluginOf(plugin.effect)->editorRect);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 760);
    EXPECT_EQ(rect->right, 1240);

    // The zoom is changed directly and no window is told, so the next query has to work the size
    // out again: 760 * 0.8 = 608 and 1240 * 0.8 = 992.
    plugin.editor().zoom = 0.8f;
    // Cleared so that the second query has to write the pointer itself.
    rect = nullptr;
    ASSERT_EQ(plugin.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->bottom, 608);
    EXPECT_EQ(rect->right, 992);
}

namespace {

// The defaults describe a valid note-on on the first channel, so a row spells out only what it
// changes; {true} alone is a null entry in the list.
struct MidiInput {
    bool null = false;
    int32_t type = kVstMidiType;
    uint8_t status = 0x90;
    uint8_t note = 60;
    uint8_t velocity = 100;
};

MidiInput noteOn(uint8_t note, uint8_t velocity = 100) {
    return {false, kVstMidiType, 0x90, note, velocity};
}

// The host's event list: the VstEvents header followed by as many pointers as needed.
struct EventList {
    int32_t numEvents = 0;
    intptr_t reserved = 0;
    // Eight entries are the most this list can hold; the longest row below uses three.
    VstEvent* events[8] = {};
};
// The dispatcher reads this struct as a VstEvents through a void pointer, so the pointer array
// must start at the same offset or it would take other bytes for event addresses.
static_assert(offsetof(EventList, events) == offsetof(VstEvents, events));

} // namespace

TEST(Dispatcher, NoteOnsSetTheChamberPitch) {
    struct Case {
        const char* label;
        std::vector<MidiInput> events;
        float tune; // the program's 48 when nothing qualifies
    };
    // Notes are limited to 24 through 84. Only the low seven bits of a data byte count: 0x80 | 50
    // is 178 and masks to 50, while a velocity of 0x80 masks to 0 and so turns the note-on into a
    // note-off.
    const Case cases[] = {
        {"high note limited", {noteOn(100)}, 84},
        {"low note limited", {noteOn(10)}, 24},
        {"in range", {noteOn(67)}, 67},
        {"any channel", {{false, kVstMidiType, 0x9F, 55, 90}}, 55},
        {"velocity zero is a note-off", {noteOn(60, 0)}, 48},
        {"velocity masked to seven bits", {noteOn(60, 0x80)}, 48},
        {"note masked to seven bits", {noteOn(0x80 | 50)}, 50},
        {"note-off ignored", {{false, kVstMidiType, 0x80, 60, 64}}, 48},
        {"controller ignored", {{false, kVstMidiType, 0xB0, 60, 64}}, 48},
        {"last note-on wins", {noteOn(40), noteOn(60)}, 60},
        {"later note-off does not undo", {noteOn(40), {false, kVstMidiType, 0x80, 60, 0}}, 40},
        {"null entries skipped", {{true}, noteOn(52), {true}}, 52},
        {"other event types skipped", {{false, 6, 0x90, 70, 100}}, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Plugin plugin(recordingHost);
        // Cleared after the plug-in is made, so that calls from its construction do not count as a
        // reaction to the note.
        clearHostCalls();
        const uint32_t shownBefore = plugin->shownChanges.load();
        // Sized once before the loop, because the list keeps pointers into it and a later growth
        // would leave them dangling.
        std::vector<VstMidiEvent> storage(c.events.size());
        EventList list;
        for (size_t i = 0; i < c.events.size(); ++i) {
            VstMidiEvent& e = storage[i];
            std::memset(&e, 0, sizeof e);
            e.type = c.events[i].type;
            e.byteSize = sizeof e;
            e.midiData[0] = char(c.events[i].status);
            e.midiData[1] = char(c.events[i].note);
            e.midiData[2] = char(c.events[i].velocity);
            list.events[i] = c.events[i].null ? nullptr : reinterpret_cast<VstEvent*>(&e);
        }
        list.numEvents = int32_t(c.events.size());

        EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, &list), 1);
        EXPECT_EQ(plugin->currentParameters().TuneMidi, c.tune);
        // The host sees the pitch as a share of the range: note 67 reads (67 - 24) / 60, about
        // 0.717.
        EXPECT_FLOAT_EQ(plugin.effect->getParameter(plugin.effect, kTuneMidi), (c.tune - 24) / 60);
        // The change counter moves exactly when the pitch leaves 48, so an ignored event causes no
        // redraw.
        EXPECT_EQ(plugin->shownChanges.load() != shownBefore, c.tune != 48);
        // A note is not an edit: the host hears nothing, and no undo or autosave follows.
        EXPECT_TRUE(hostCalls().empty());
        EXPECT_TRUE(plugin->history.undoStack.empty());
        EXPECT_EQ(plugin->vault.autosaveCountdown, 0);
        // The event only alters the shared parameters; the engine takes its own copy when the next
        // block runs, so a block has to pass before the engine is checked.
        StereoBlock block(32);
        block.run(plugin.effect);
        EXPECT_EQ(plugin->audio.engine.engineParams.TuneMidi, c.tune) << "the next block plays it";
    }
}

TEST(Dispatcher, EmptyOrMissingEventListsAnswerZero) {
    Plugin plugin;
    EventList empty;
    EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, &empty), 0);
    // The count comes from the host and is signed, so a negative one must be treated like an empty
    // list.
    empty.numEvents = -3;
    EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, &empty), 0);
    EXPECT_EQ(plugin.dispatch(effProcessEvents, 0, 0, nullptr), 0);
}

TEST(Dispatcher, SoftBypassDrivesTheBypassParameter) {
    Plugin plugin;
    // The value argument carries the switch, 1 for bypass on and 0 for off. Both the plain
    // parameter and its normalized reading have to follow.
    EXPECT_EQ(plugin.dispatch(effSetBypass, 0, 1), 1);
    EXPECT_TRUE(plugin->currentParameters().Bypass);
    EXPECT_EQ(plugin.effect->getParameter(plugin.effect, kBypass), 1.0f);
    EXPECT_EQ(plugin.dispatch(effSetBypass, 0, 0), 1);
    EXPECT_FALSE(plugin->currentParameters().Bypass);
    EXPECT_EQ(plugin.effect->getParameter(plugin.effect, kBypass), 0.0f);
}

// The chamber rings on after loud input; a reset silences it, and the silence gate then
// holds the output at exactly zero.
TEST(Dispatcher, SuspendAndProgramChangeResetTheEngineBeforeTheNextBlock) {
    struct Case {
        const char* label;
        int32_t opcode;
        intptr_t value;
        bool silent;
    };
    // Suspending resets the engine but resuming does not. Selecting program 0 while it is already
    // selected must reset as well, so the dispatcher may not skip a selection that changes
    // nothing.
    const Case cases[] = {
        {"suspend", effMainsChanged, 0, true},
        {"resume", effMainsChanged, 1, false},
        {"same program again", effSetProgram, 0, true},
        {"unrelated opcode", effGetProgram, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Plugin plugin;
        // Eight blocks of 512 frames, 4096 samples in all, fill the chamber before the opcode is
        // sent.
        for (int b = 0; b < 8; ++b) {
            StereoBlock loud(512, 0.0f);
            // A repeatable noise without a random generator: 7919 is odd, so over 512 frames each
            // of the 512 levels from -1 to just under 1 comes up once. For i = 1 the remainder is
            // 239 and the sample about -0.066.
            for (size_t i = 0; i < loud.inL.size(); ++i)
                loud.inL[i] = loud.inR[i] = (i * 7919 % 512) / 256.0f - 1.0f;
            loud.run(plugin.effect);
        }
        EXPECT_EQ(plugin.dispatch(c.opcode, 0, c.value), c.opcode == effGetProgram ? 0 : 1);
        StereoBlock quiet(512);
        quiet.run(plugin.effect);
        // A reset must give exact zeros, not merely a quiet tail; without one the tail has to stay
        // above 1e-4, which is -80 dB.
        if (c.silent)
            EXPECT_EQ(quiet.outputPeak(), 0.0f);
        else
            EXPECT_GT(quiet.outputPeak(), 1e-4f);
    }
}

TEST(Dispatcher, EscapeClosesTheOpenBrowser) {
    struct Case {
        int32_t character;
        intptr_t vkey;
    };
    // Escape can arrive as a virtual key without a character or as character 27 without a virtual
    // key, and both must work.
    const Case cases[] = {{0, VKEY_ESCAPE}, {27, 0}};
    for (const Case& c : cases) {
        Plugin plugin;
        plugin.editor().browserOpen = true;
        // Cleared just before the key, so that a pending redraw afterwards can only come from
        // closing the browser.
        plugin.editor().redrawPending = false;
        EXPECT_EQ(plugin.dispatch(effEditKeyDown, c.character, c.vkey), 1);
        EXPECT_FALSE(plugin.editor().browserOpen);
        EXPECT_TRUE(plugin.editor().redrawPending);
    }
}

TEST(Dispatcher, KeysWithoutAUseAreLeftToTheHost) {
    Plugin plugin;
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 0, VKEY_ESCAPE), 0) << "browser closed, no target";
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, '5', 0), 0);
    // An open browser takes Escape but not letters, so the host can still use them for its own
    // shortcuts.
    plugin.editor().browserOpen = true;
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 'x', 0), 0);
    EXPECT_TRUE(plugin.editor().browserOpen);
    plugin.editor().valueEntry.paramIndex = kMix;
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 'x', 0), 0) << "a letter is not part of a number";
    // Virtual key 4 is Return. With a target but no text there is no value to commit, so the key
    // goes back to the host.
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 0, 4), 0) << "Return with nothing typed";
}

TEST(Dispatcher, TypedValuesArriveThroughHostKeys) {
    constexpr int32_t kReturn = 4, kEnter = 19, kEscape = 6, kBack = 1, kSubtract = 37,
                      kDecimal = 38;
    // The numpad digits are the virtual keys 24 to 33, so numpad(4) sends 28 with no character.
    auto numpad = [](int digit) { return std::pair<int32_t, int32_t>{0, 24 + digit}; };
    auto character = [](char c) { return std::pair<int32_t, int32_t>{c, 0}; };
    struct Case {
        const char* label;
        int32_t parameter;
        std::vector<std::pair<int32_t, int32_t>> keys; // character, VST key
        float normalized;                              // -1: unchanged
    };
    // The typed number is in the parameter's own unit and is stored normalized: 42 percent becomes
    // 0.42 and 90 of 360 degrees 0.25. In the backspace row 99 is cut to 9, which gives 0.09.
    const Case cases[] = {
        {"numpad percent", kMix, {numpad(4), numpad(2), {0, kReturn}}, 0.42f},
        {"numpad zero, degrees", kRotation, {numpad(9), numpad(0), {0, kReturn}}, 0.25f},
        {"characters and enter",
         kTone,
         {{0, kSubtract}, character('2'), character('5'), {0, kEnter}},
         0.375f},
        {"decimal point", kSides, {numpad(7), {0, kDecimal}, numpad(5), {0, kReturn}}, 0.5f},
        {"backspace", kDrive, {numpad(9), numpad(9), {0, kBack}, {0, kReturn}}, 0.09f},
        {"escape cancels", kMix, {numpad(1), {0, kEscape}}, -1.0f},
        {"a lone sign commits nothing", kMix, {character('-'), {0, kReturn}}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Plugin plugin(recordingHost);
        // Typing needs a target and a recent tick; without the press the first digit would be left
        // to the host.
        targetValueEntry(plugin.editor().valueEntry, c.parameter, editorTickNow()); // knob press
        const float before = plugin->normalizedValue(c.parameter);
        clearHostCalls();
        // Every key must answer 1, even the Return after a lone sign that commits nothing;
        // otherwise the host would act on it as well.
        for (const auto& [ch, vkey] : c.keys)
            EXPECT_EQ(plugin.dispatch(effEditKeyDown, ch, vkey), 1) << ch << "/" << vkey;
        // Commit and cancel both empty the text but keep the target, so another value can be typed
        // for the same parameter.
        EXPECT_TRUE(plugin.editor().valueEntry.text.empty());
        EXPECT_EQ(plugin.editor().valueEntry.paramIndex, c.parameter);
        // No normalized value is negative, so -1 can mark the rows where nothing may change: no
        // host call and no undo step.
        if (c.normalized < 0.0f) {
            EXPECT_EQ(plugin->normalizedValue(c.parameter), before);
            EXPECT_TRUE(hostCalls().empty());
            EXPECT_TRUE(plugin->history.undoStack.empty());
            continue;
        }
        EXPECT_FLOAT_EQ(plugin->normalizedValue(c.parameter), c.normalized);
        // One automation message, inside the typed value's touch gesture.
        ASSERT_EQ(hostCalls().size(), 3u);
        EXPECT_EQ(hostCalls()[0].opcode, audioMasterBeginEdit);
        EXPECT_EQ(hostCalls()[1].opcode, audioMasterAutomate);
        EXPECT_EQ(hostCalls()[1].index, c.parameter);
        EXPECT_FLOAT_EQ(hostCalls()[1].opt, c.normalized);
        EXPECT_EQ(hostCalls()[2].opcode, audioMasterEndEdit);
        EXPECT_EQ(hostCalls()[2].index, c.parameter);
        // However many keys were typed, the commit makes a single undo step and starts the
        // autosave countdown from its full length.
        EXPECT_EQ(plugin->history.undoStack.size(), 1u);
        EXPECT_EQ(plugin->vault.autosaveCountdown, kAutosaveTicks);
    }
}

TEST(Dispatcher, StaleTypingIsForgottenRatherThanCommitted) {
    Plugin plugin(recordingHost);
    // The fields are set by hand to stand for a text typed long ago. The target's own tick is left
    // alone, so no recent knob press keeps the entry alive.
    plugin.editor().valueEntry.paramIndex = kMix;
    plugin.editor().valueEntry.text = "12";
    plugin.editor().valueEntry.lastKeyTick = 1; // long ago
    clearHostCalls();
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, 0, 4), 0) << "Return finds nothing left to commit";
    EXPECT_TRUE(hostCalls().empty());

    // Once the stale text is gone and the knob press is long past, digits are the host's.
    plugin.editor().valueEntry.text = "12";
    plugin.editor().valueEntry.lastKeyTick = 1;
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, '3', 0), 0);
    // The old text is dropped even though the digit itself goes to the host.
    EXPECT_TRUE(plugin.editor().valueEntry.text.empty());

    // After a fresh press they start a new text.
    plugin.editor().valueEntry.text = "12";
    plugin.editor().valueEntry.lastKeyTick = 1;
    // Only this tick differs from the case before. The digit is now accepted, and it starts at "3"
    // rather than extending the old text to "123".
    plugin.editor().valueEntry.targetTick = editorTickNow();
    EXPECT_EQ(plugin.dispatch(effEditKeyDown, '3', 0), 1);
    EXPECT_EQ(plugin.editor().valueEntry.text, "3");
}

TEST(Dispatcher, ClosedRecordIsInert) {
    Plugin plugin;
    // The record outlives the instance, so everything after the close goes through this pointer
    // and not through the fixture's access to the instance.
    AEffect* effect = plugin.effect;
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(effect->object, nullptr);
    // The fixture's destructor looks at object and so sends no second effClose.
    EXPECT_EQ(effect->user, nullptr);

    // An open plug-in answers 1110 here; 0 shows that the call stopped at the missing instance.
    EXPECT_EQ(effect->dispatcher(effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->getParameter(effect, kShapeMode), 0.0f);
    // Nothing can be read back after this call; the test is that it returns without touching the
    // instance that is gone.
    effect->setParameter(effect, kMix, 0.5f);
    // Input and marker differ, so processed sound, a plain copy of the input and written silence
    // would all show up as a change from 7.
    StereoBlock block(64, 0.5f, 7.0f);
    block.run(effect);
    for (size_t i = 0; i < block.outL.size(); ++i) {
        EXPECT_EQ(block.outL[i], 7.0f);
        EXPECT_EQ(block.outR[i], 7.0f);
    }
}
