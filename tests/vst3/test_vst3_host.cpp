// The VST3 bundle as a host sees it, loaded by path beside the VST 2.4 module of the same
// build: factory and classes, the parameter list, processing with changes at sample
// offsets, state in both formats, and calls a careless host makes.
#include "ProductIdentity.h"
#include "tests/vst3/Vst3TestHost.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace testhost;

namespace {

// Drives the plug-in through its VST3 interfaces and checks the answers against fixed expectations
// or against the VST 2.4 module given the same input. Tests open their own instances, and the
// render helpers push the same Block signal through either format so that outputs can be compared
// sample by sample. An instance carries its sound from one block to the next, so two instances
// under comparison need the same calls in the same order at the same stream positions. The fixture
// checks the shared module and factory before a test body runs.
constexpr ParamID kProgramId = 1000;
// These have to agree with the ID column of the expected table in
// ParameterListKeepsItsIdsStepsAndFlags.
constexpr ParamID kMixId = 13, kDriveId = 5, kToneId = 12, kBypassId = 17, kTuneId = 7;

class Vst3Host : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running. Handle and error are both checked
    // because a module whose entry function answered false still has a handle and only the error
    // text tells.
    void SetUp() override {
        ASSERT_NE(vst3Module().handle, nullptr) << vst3Module().error;
        ASSERT_TRUE(vst3Module().error.empty()) << vst3Module().error;
        ASSERT_NE(factory(), nullptr);
    }
};

// Runs `blocks` blocks of the test signal from sample `start` through a plug-in.
std::vector<float> render(Plugin& p, int blocks, int64_t start = 0) {
    std::vector<float> out;
    Block b(512);
    for (int i = 0; i < blocks; ++i) {
        // Block i continues the signal where the last one ended: with start 1536, block 2 begins
        // at sample 2560.
        b.fill(start + int64_t(i) * 512);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a vector.
        EXPECT_EQ(b.process(p.processor), kResultOk);
        // The result is not interleaved: 512 samples of channel 0, then 512 of channel 1, block
        // after block. Both overloads must keep this layout, or their results can no longer be
        // compared directly.
        for (int c = 0; c < 2; ++c)
            out.insert(out.end(), b.out[c].begin(), b.out[c].end());
    }
    return out;
}

std::vector<float> render(Vst2Plugin& p, int blocks, int64_t start = 0) {
    std::vector<float> out;
    Block b(512);
    for (int i = 0; i < blocks; ++i) {
        b.fill(start + int64_t(i) * 512);
        p.process(b);
        for (int c = 0; c < 2; ++c)
            out.insert(out.end(), b.out[c].begin(), b.out[c].end());
    }
    return out;
}

} // namespace

// ---- the module and its factory ----

TEST_F(Vst3Host, FactoryDescribesOneEffectClass) {
    IPluginFactory* f = factory();
    PFactoryInfo info{};
    ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Orvane Audio");
    EXPECT_TRUE(info.flags & PFactoryInfo::kUnicode);
    ASSERT_EQ(f->countClasses(), 1);

    PClassInfo plain{};
    ASSERT_EQ(f->getClassInfo(0, &plain), kResultOk);
    EXPECT_STREQ(plain.category, "Audio Module Class");
    EXPECT_STREQ(plain.name, kProductName);
    EXPECT_EQ(plain.cardinality, 0x7FFFFFFF);
    // The class identity hosts keep in their projects, as written the day it was made.
    EXPECT_EQ(
        std::memcmp(plain.cid, makeTuid(0xFC910F45, 0xF033F09B, 0x134C79D9, 0xD2CCCA35).bytes, 16),
        0);

    // The query adds a reference to the factory, given back by the release after the last use of
    // f3.
    void* object = nullptr;
    ASSERT_EQ(f->queryInterface(kPluginFactory3Iid.bytes, &object), kResultOk);
    auto* f3 = static_cast<IPluginFactory3*>(object);
    PClassInfo2 second{};
    ASSERT_EQ(f3->getClassInfo2(0, &second), kResultOk);
    EXPECT_EQ(std::memcmp(second.cid, plain.cid, 16), 0);
    EXPECT_STREQ(second.subCategories, "Fx");
    EXPECT_STREQ(second.vendor, "Orvane Audio");
    EXPECT_STREQ(second.version, kProductVersionText);
    PClassInfoW wide{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(utf8(wide.name), kProductName);
    EXPECT_EQ(utf8(wide.version), kProductVersionText);
    EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
    f3->release();

    // Out of range, another class, another interface: refused, nothing handed out.
    EXPECT_NE(f->getClassInfo(1, &plain), kResultOk);
    const Tuid other = makeTuid(1, 2, 3, 4);
    // The pointer starts out non-null so that the null check afterwards proves the refused call
    // cleared it.
    object = &info;
    // Only one argument is wrong at a time: here an unknown class with a valid interface, below
    // the right class with an unknown interface.
    EXPECT_EQ(f->createInstance(other.bytes, kComponentIid.bytes, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    object = &info;
    EXPECT_EQ(f->createInstance(plain.cid, other.bytes, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
#if defined(_WIN32)
    // loadModule passes over a module that has no entry function without reporting an error, so
    // the exports have to be checked here.
    EXPECT_NE(vst3Module().symbol("InitDll"), nullptr);
    EXPECT_NE(vst3Module().symbol("ExitDll"), nullptr);
#else
    EXPECT_NE(vst3Module().symbol("ModuleEntry"), nullptr);
    EXPECT_NE(vst3Module().symbol("ModuleExit"), nullptr);
#endif
}

TEST_F(Vst3Host, ComponentIsItsOwnControllerWithStereoBuses) {
    Plugin p;
    ASSERT_TRUE(p.open());
    TUID cid;
    // A refusal here tells the host that there is no separate controller class, and that it should
    // ask the component itself for IEditController.
    EXPECT_NE(p.component->getControllerClassId(cid), kResultOk);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(p.controller->queryInterface(kComponentIid.bytes, &a), kResultOk);
    ASSERT_EQ(p.component->queryInterface(kFUnknownIid.bytes, &b), kResultOk);
    EXPECT_EQ(a, b); // one object, whichever side is asked
    // Each successful query added a reference, so both are given back even though the two pointers
    // are equal.
    static_cast<FUnknown*>(a)->release();
    static_cast<FUnknown*>(b)->release();

    EXPECT_EQ(p.component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(p.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(p.component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(p.component->getBusCount(kEvent, kOutput), 0);
    BusInfo bus{};
    ASSERT_EQ(p.component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(p.processor->getBusArrangement(kInput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, kStereo);
    SpeakerArrangement mono = kSpeakerL;
    SpeakerArrangement stereo = kStereo;
    // The refusal must be kResultFalse exactly, and the stereo arrangement offered next must still
    // be accepted.
    EXPECT_EQ(p.processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(p.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(p.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(p.processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(p.processor->getLatencySamples(), 0u);
    EXPECT_GT(p.processor->getTailSamples(), 0u);
#if !defined(_WIN32)
    // No editor on Linux yet: no view.
    EXPECT_EQ(p.controller->createView(kEditorViewName), nullptr);
#endif
}

// ---- parameters ----

TEST_F(Vst3Host, ParameterListKeepsItsIdsStepsAndFlags) {
    constexpr int32_t A = ParameterInfo::kCanAutomate;
    // The row number is the index the host asks for, so the order of the rows is checked too:
    // Program sits at index 18 although its ID is 1000. In VST3 a step count of 0 means
    // continuous, 1 a switch and n a choice of n + 1 values, so 3 gives four shapes and 95 gives
    // 96 programs.
    struct Expected {
        ParamID id;
        const char* title;
        const char* units;
        int32_t steps;
        int32_t flags;
    };
    // The IDs hosts keep in automation and projects: these never change.
    const Expected expected[] = {
        {0, "ShapeMode", "", 3, A | ParameterInfo::kIsList},
        {1, "Sides", "gon", 0, A},
        {2, "StarTeeth", "%", 0, A},
        {3, "Rotation", "deg", 0, A | ParameterInfo::kIsWrapAround},
        {4, "SpinHz", "Hz", 0, A},
        {5, "Drive", "%", 0, A},
        {6, "Chamber", "%", 0, A},
        {7, "TuneMidi", "", 0, A},
        {8, "Decay", "%", 0, A},
        {9, "Damp", "%", 0, A},
        {10, "EnvMorph", "%", 0, A},
        {11, "Stereo", "%", 0, A},
        {12, "Tone", "%", 0, A},
        {13, "Mix", "%", 0, A},
        {14, "OutTrim", "dB", 0, A},
        {15, "SubLock", "", 1, A},
        {16, "Match", "", 1, A},
        {17, "Bypass", "", 1, A | ParameterInfo::kIsBypass},
        {kProgramId, "Program", "", 95,
         A | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange},
    };
    Plugin p;
    ASSERT_TRUE(p.open());
    // The 18 sound parameters, IDs 0 to 17, and the program parameter.
    ASSERT_EQ(p.controller->getParameterCount(), 19);
    for (int32_t i = 0; i < 19; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(p.controller->getParameterInfo(i, info), kResultOk);
        const Expected& e = expected[i];
        EXPECT_EQ(info.id, e.id) << i;
        EXPECT_EQ(utf8(info.title), e.title) << i;
        EXPECT_EQ(utf8(info.units), e.units) << i;
        EXPECT_EQ(info.stepCount, e.steps) << e.title;
        EXPECT_EQ(info.flags, e.flags) << e.title;
        EXPECT_EQ(info.unitId, kRootUnitId) << e.title;
        EXPECT_GE(info.defaultNormalizedValue, 0.0);
        EXPECT_LE(info.defaultNormalizedValue, 1.0);
    }
}

// The host's texts are the VST 2.4 build's, and a text typed back gives the same value.
TEST_F(Vst3Host, ParameterTextsMatchTheOtherFormatAndReadBack) {
    Plugin p;
    Vst2Plugin v2;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(v2.open());
    for (ParamID id = 0; id < 18; ++id) {
        for (double v : {0.0, 0.13, 0.5, 0.77, 1.0}) {
            // The VST3 IDs 0 to 17 double as VST 2.4 parameter indices. This side gets the value
            // rounded to float while the VST3 side gets the double, and the texts must still be
            // equal.
            v2.effect->setParameter(v2.effect, int32_t(id), float(v));
            char display[64] = {};
            v2.dispatch(effGetParamDisplay, int32_t(id), 0, display);
            String128 text{};
            ASSERT_EQ(p.controller->getParamStringByValue(id, v, text), kResultOk);
            EXPECT_EQ(utf8(text), display) << "parameter " << id << " at " << v;

            ParamValue back = -1.0;
            ASSERT_EQ(p.controller->getParamValueByString(id, text, back), kResultOk) << utf8(text);
            String128 again{};
            // The texts are compared, not the values: a display text is rounded, so what is read
            // back from it may differ slightly from v but has to show the same text.
            p.controller->getParamStringByValue(id, back, again);
            EXPECT_EQ(utf8(again), utf8(text)) << "parameter " << id;
        }
        const double plain = p.controller->normalizedParamToPlain(id, 0.37);
        // The way back is judged in plain units, again because a stepped parameter may move 0.37
        // to its nearest step.
        const double normalized = p.controller->plainParamToNormalized(id, plain);
        EXPECT_NEAR(p.controller->normalizedParamToPlain(id, normalized), plain, 1e-4) << id;
    }
    String128 name{};
    // Program n has the normalized value n / 95, so this is program 3. Its name must lead back to
    // that very value, not just to some program.
    ASSERT_EQ(p.controller->getParamStringByValue(kProgramId, 3.0 / 95.0, name), kResultOk);
    ParamValue program = -1.0;
    ASSERT_EQ(p.controller->getParamValueByString(kProgramId, name, program), kResultOk);
    EXPECT_DOUBLE_EQ(program, 3.0 / 95.0);
}

TEST_F(Vst3Host, ProgramListHoldsTheFactoryProgramsOfTheOtherFormat) {
    Plugin p;
    Vst2Plugin v2;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(v2.open());
    ASSERT_NE(p.units, nullptr);
    ASSERT_EQ(p.units->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(p.units->getUnitInfo(0, unit), kResultOk);
    ASSERT_EQ(p.units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(p.units->getProgramListInfo(0, list), kResultOk);
    // The unit refers to its program list by ID, which is how a host finds the list that belongs
    // to it.
    EXPECT_EQ(unit.programListId, list.id);
    ASSERT_EQ(list.programCount, 96);
    for (int32_t i = 0; i < 96; ++i) {
        String128 name{};
        ASSERT_EQ(p.units->getProgramName(list.id, i, name), kResultOk);
        char expected[64] = {};
        v2.dispatch(effGetProgramNameIndexed, i, 0, expected);
        EXPECT_EQ(utf8(name), expected) << i;
    }
    String128 name{};
    // One past the last program, then a valid index in a list that does not exist.
    EXPECT_NE(p.units->getProgramName(list.id, 96, name), kResultOk);
    EXPECT_NE(p.units->getProgramName(list.id + 1, 0, name), kResultOk);

    // Choosing a program in the host's menu loads it and has the host re-read the values.
    RecordingHandler handler;
    // The handler lives on the stack and is destroyed before p, so it has to be taken away again
    // before the test ends or p would be left with a dangling pointer.
    p.controller->setComponentHandler(&handler);
    ASSERT_EQ(p.controller->setParamNormalized(kProgramId, 12.0 / 95.0), kResultOk);
    // The program number travels in the value argument; the index argument stays 0.
    v2.dispatch(effSetProgram, 0, 12);
    EXPECT_DOUBLE_EQ(p.value(kProgramId), 12.0 / 95.0);
    for (ParamID id = 0; id < 18; ++id)
        EXPECT_FLOAT_EQ(float(p.value(id)), v2.effect->getParameter(v2.effect, int32_t(id))) << id;
    ASSERT_FALSE(handler.calls.empty());
    // The 4 is VST3's kParamValuesChanged flag. It must be the last call, so that the host reads
    // the values after the program has been loaded.
    EXPECT_EQ(handler.calls.back(), "restart 4");
    p.controller->setComponentHandler(nullptr);
    // The count starts at 1 for the test's own hold, so 1 means that every reference the plug-in
    // took was released.
    EXPECT_EQ(handler.references, 1u); // the plug-in let go of it
}

// ---- sound ----

// Every factory program at 48 kHz in 512-frame blocks: the same samples as the VST 2.4 build.
TEST_F(Vst3Host, EveryProgramSoundsBitIdenticalToTheOtherFormat) {
    Plugin p;
    Vst2Plugin v2;
    ASSERT_TRUE(p.open(48000.0, 512));
    ASSERT_TRUE(v2.open(48000.0, 512));
    int differing = 0;
    for (int32_t program = 0; program < 96; ++program) {
        ASSERT_EQ(p.controller->setParamNormalized(kProgramId, program / 95.0), kResultOk);
        v2.dispatch(effSetProgram, 0, program);
        // The signal restarts at sample 0 for each program but the instances are not reopened, so
        // whatever rings on from the previous program is part of the comparison. Both sides must
        // therefore step through the programs in the same order.
        const std::vector<float> a = render(p, 24);
        const std::vector<float> b = render(v2, 24);
        // Compares bits, which is stricter than comparing floats: 0.0 and -0.0 count as different.
        // Both vectors hold 24 * 2 * 512 = 24576 samples, so one size serves for both.
        if (std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0) {
            // The loop goes on after a difference, so one run names every program that differs.
            ++differing;
            ADD_FAILURE() << "program " << program << " differs";
        }
    }
    EXPECT_EQ(differing, 0);
}

// A change at sample offset k acts from sample k: the block sounds as if the host had split
// it there, sample for sample, and its first k samples as if nothing had changed.
TEST_F(Vst3Host, ChangesActAtTheirSampleOffsets) {
    struct Case {
        const char* what;
        ParamID id; // or a note-on when `pitch` is set
        double from, to;
        int32_t offset, acts; // where the host puts it, where it must act
        int16_t pitch;
    };
    // The offsets cover the second sample, the middle and the last sample of a 512-frame block.
    // The two Mix cases outside the block pin the clamping: 600 acts at the last sample, 511, and
    // -5 acts at 0.
    const Case cases[] = {
        {"Mix", kMixId, 0.85, 0.1, 1, 1, 0},
        {"Drive", kDriveId, 0.2, 0.95, 200, 200, 0},
        {"Tone", kToneId, 0.5, 0.0, 300, 300, 0},
        {"Bypass", kBypassId, 0.0, 1.0, 511, 511, 0},
        {"Program", kProgramId, 0.0, 7.0 / 95.0, 128, 128, 0},
        {"Mix past the block", kMixId, 0.85, 0.1, 600, 511, 0},
        {"Mix before the block", kMixId, 0.85, 0.1, -5, 0, 0},
        {"note-on", 0, 0.0, 0.0, 250, 250, 72},
    };
    constexpr int kWarmBlocks = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool note = c.pitch != 0;
        // Brings an instance to the starting point of the case. All three go through the same
        // steps, so a later difference can only come from the block under test. An ASSERT in here
        // leaves just the lambda, not the test.
        auto prepared = [&](Plugin& p) {
            ASSERT_TRUE(p.open());
            if (!note) {
                ASSERT_EQ(p.controller->setParamNormalized(c.id, c.from), kResultOk);
            }
            render(p, kWarmBlocks);
        };
        // The stream position after the warm-up, 4 * 512 = 2048, so that the next block continues
        // the signal without a jump.
        const int64_t start = kWarmBlocks * 512;
        Plugin whole, split, unchanged;
        prepared(whole);
        prepared(split);
        prepared(unchanged);

        // The first of three renderings of the same 512 samples: one block with the change inside
        // it.
        Block block(512);
        block.fill(start);
        if (note)
            block.events.noteOn(c.offset, c.pitch);
        else
            block.changes.add(c.id, c.offset, c.to);
        ASSERT_EQ(block.process(whole.processor), kResultOk);

        // The second rendering: the same stretch cut where the change must act, with the change at
        // offset 0 of the second part. For offset 200 the parts are 200 and 312 frames; for the
        // clamped 600 they are 511 and 1.
        Block first(c.acts), second(512 - c.acts);
        first.fill(start);
        second.fill(start + c.acts);
        if (note)
            second.events.noteOn(0, c.pitch);
        else
            second.changes.add(c.id, 0, c.to);
        // When the change acts at sample 0 there is no first part; second then covers the whole
        // block and joined consists of it alone.
        if (c.acts > 0) {
            ASSERT_EQ(first.process(split.processor), kResultOk);
        }
        ASSERT_EQ(second.process(split.processor), kResultOk);

        // The third rendering has no change at all and serves as the reference for the samples
        // before and after c.acts.
        Block plain(512);
        plain.fill(start);
        ASSERT_EQ(plain.process(unchanged.processor), kResultOk);

        for (int ch = 0; ch < 2; ++ch) {
            std::vector<float> joined(first.out[ch]);
            joined.insert(joined.end(), second.out[ch].begin(), second.out[ch].end());
            EXPECT_EQ(block.out[ch], joined) << "channel " << ch;
            EXPECT_TRUE(std::equal(plain.out[ch].begin(), plain.out[ch].begin() + c.acts,
                                   block.out[ch].begin()))
                << "before the change, channel " << ch;
            // Without this a change ignored in both the whole and the split rendering would pass.
            // With c.acts at 511 just one sample is left to compare, so that sample must already
            // differ.
            EXPECT_FALSE(std::equal(plain.out[ch].begin() + c.acts, plain.out[ch].end(),
                                    block.out[ch].begin() + c.acts))
                << "the change made no difference, channel " << ch;
        }
    }
}

// A note-on tunes the chamber exactly as the same MIDI note does in the VST 2.4 build.
TEST_F(Vst3Host, NoteOnTunesLikeAMidiNote) {
    Plugin p;
    Vst2Plugin v2;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(v2.open());
    const std::vector<float> warmA = render(p, 2), warmB = render(v2, 2);
    // Nothing below means much unless both instances sound the same before the note.
    ASSERT_EQ(warmA, warmB);

    Block a(512), b(512);
    a.fill(1024);
    b.fill(1024);
    a.events.noteOn(0, 67);
    // The VST 2.4 side gets no counterpart for this event. If it were taken as a note-on, the
    // tuning would follow note 40 instead of 67 and the outputs would part.
    a.events.noteOn(0, 40, 0.0f); // velocity 0 is no note-on
    ParameterChangeList told;
    a.data.outputParameterChanges = &told;
    ASSERT_EQ(a.process(p.processor), kResultOk);
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof midi;
    // Note-on for the first MIDI channel; the cast is there because 0x90 does not fit a signed
    // char.
    midi.midiData[0] = char(0x90);
    midi.midiData[1] = 67;
    // The velocities are not the same, 100 of 127 here against 0.8 on the VST3 side, so the test
    // also demands that velocity has no effect on the sound.
    midi.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&midi);
    // The events go in before the process call whose block they belong to.
    v2.dispatch(effProcessEvents, 0, 0, &events);
    v2.process(b);
    EXPECT_EQ(a.out[0], b.out[0]);
    EXPECT_EQ(a.out[1], b.out[1]);
    EXPECT_FLOAT_EQ(float(p.value(kTuneId)), v2.effect->getParameter(v2.effect, kTuneId));
    // The host hears of the new tuning as the plug-in's own change.
    ASSERT_EQ(told.queues.size(), 1u);
    EXPECT_EQ(told.queues[0].id, kTuneId);
    ASSERT_EQ(told.queues[0].points.size(), 1u);
    EXPECT_EQ(told.queues[0].points[0].first, 0);
    EXPECT_DOUBLE_EQ(told.queues[0].points[0].second, p.value(kTuneId));
    // The stream continues at 1024 + 512 = 1536, so eight more blocks show that the new tuning
    // holds and that both sides stay together.
    EXPECT_EQ(render(p, 8, 1536), render(v2, 8, 1536));
}

// Blocks hosts send at the edges: no audio, no buffers, buses switched off, 64-bit.
TEST_F(Vst3Host, EdgeBlocksNeverFault) {
    // The twin takes the same settings as p and later plays real silence, as the reference for a
    // switched-off input.
    Plugin p, twin;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(twin.open());

    // A block of no frames still carries its changes.
    Block empty(0);
    empty.changes.add(kMixId, 0, 0.25);
    empty.events.noteOn(0, 60);
    const double tuneBefore = p.value(kTuneId);
    ASSERT_EQ(empty.process(p.processor), kResultOk);
    EXPECT_FLOAT_EQ(float(p.value(kMixId)), 0.25f);
    EXPECT_NE(p.value(kTuneId), tuneBefore);

    // No output buffers at all, or null channel pointers.
    Block none(256);
    // Two different ways of having no output: here the host passes no bus at all, below the bus is
    // there but has no channel pointers.
    none.data.numOutputs = 0;
    none.data.outputs = nullptr;
    EXPECT_EQ(none.process(p.processor), kResultOk);
    Block nulls(256);
    nulls.inBus.channelBuffers32 = nullptr;
    nulls.outBus.channelBuffers32 = nullptr;
    EXPECT_EQ(nulls.process(p.processor), kResultOk);
    // The same block once more, now also without the change and event lists, which a host may
    // leave null.
    nulls.data.inputParameterChanges = nullptr;
    nulls.data.inputEvents = nullptr;
    EXPECT_EQ(nulls.process(p.processor), kResultOk);

    // The input bus switched off: the effect hears silence, exactly as a silent input.
    Block emptyTwin(0);
    // The twin gets the settings p got from its empty block, but not the three calls p had in
    // between. The comparison below therefore also requires that those calls left no trace in p's
    // sound.
    emptyTwin.changes.add(kMixId, 0, 0.25);
    emptyTwin.events.noteOn(0, 60);
    ASSERT_EQ(emptyTwin.process(twin.processor), kResultOk);
    ASSERT_EQ(p.component->activateBus(kAudio, kInput, 0, 0), kResultOk);
    Block off(512), silent(512);
    // Only off gets the test signal. If the switched-off bus were still read, its output would
    // differ from that of silent.
    off.fill(0);
    ASSERT_EQ(off.process(p.processor), kResultOk);
    ASSERT_EQ(silent.process(twin.processor), kResultOk);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(off.out[ch], silent.out[ch]);
    ASSERT_EQ(p.component->activateBus(kAudio, kInput, 0, 1), kResultOk);

    // The output bus switched off: its buffers are left alone.
    ASSERT_EQ(p.component->activateBus(kAudio, kOutput, 0, 0), kResultOk);
    Block untouched(128);
    untouched.fill(0);
    // A marker value that shows any write. Assigning the block's own frame count does not move the
    // vector's storage, so pointers already taken to it stay valid.
    untouched.out[0].assign(128, 7.0f);
    EXPECT_EQ(untouched.process(p.processor), kResultOk);
    EXPECT_EQ(untouched.out[0], std::vector<float>(128, 7.0f));
    ASSERT_EQ(p.component->activateBus(kAudio, kOutput, 0, 1), kResultOk);

    // 64-bit samples are refused before anything is touched.
    ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
    EXPECT_NE(p.processor->setupProcessing(setup), kResultOk);
    Block wide(128);
    // The buffers still hold floats. Read as doubles, 128 frames would take 1024 bytes from 512,
    // so the refusal has to come before any buffer is touched.
    wide.data.symbolicSampleSize = kSample64;
    wide.out[0].assign(128, 7.0f);
    EXPECT_NE(wide.process(p.processor), kResultOk);
    EXPECT_EQ(wide.out[0], std::vector<float>(128, 7.0f));
}

// ---- state ----

TEST_F(Vst3Host, StateRoundTripsAndCrossesFormatsUnchanged) {
    Plugin a, b;
    Vst2Plugin v2;
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    ASSERT_TRUE(v2.open());
    // The program goes first because choosing one loads all the sound parameters; set earlier, Mix
    // and Drive would be overwritten.
    a.controller->setParamNormalized(kProgramId, 17.0 / 95.0);
    a.controller->setParamNormalized(kMixId, 0.3);
    a.controller->setParamNormalized(kDriveId, 0.66);
    const std::string saved = a.state();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check.
    ASSERT_EQ(saved.rfind("OVTX1:", 0), 0u) << saved;

    MemoryStream s;
    s.bytes = saved;
    ASSERT_EQ(b.component->setState(&s), kResultOk);
    EXPECT_EQ(b.state(), saved);
    for (ParamID id : {kMixId, kDriveId, kProgramId})
        EXPECT_DOUBLE_EQ(b.value(id), a.value(id)) << id;

    // The VST 2.4 chunk and the VST3 state are the same bytes, both ways.
    ASSERT_TRUE(v2.setChunk(saved));
    EXPECT_EQ(v2.chunk(), saved);
    // The other direction starts from a state made on the VST 2.4 side, different from saved in
    // program and tone, so that b has something new to take.
    v2.dispatch(effSetProgram, 0, 40);
    v2.effect->setParameter(v2.effect, kToneId, 0.9f);
    const std::string chunk = v2.chunk();
    MemoryStream c;
    c.bytes = chunk;
    ASSERT_EQ(b.component->setState(&c), kResultOk);
    EXPECT_EQ(b.state(), chunk);
    // The sound came along: the same text in a fresh VST 2.4 instance plays the same samples.
    Vst2Plugin v2b;
    ASSERT_TRUE(v2b.open());
    ASSERT_TRUE(v2b.setChunk(chunk));
    // Neither instance has processed a block yet, so both play the new state from the same
    // untouched start.
    EXPECT_EQ(render(b, 12), render(v2b, 12));

    // The controller follows the component's state: the same state changes nothing, another
    // one is taken.
    MemoryStream same;
    same.bytes = chunk;
    EXPECT_EQ(b.controller->setComponentState(&same), kResultOk);
    EXPECT_EQ(b.state(), chunk);
    MemoryStream other;
    other.bytes = saved;
    EXPECT_EQ(b.controller->setComponentState(&other), kResultOk);
    EXPECT_EQ(b.state(), saved);
    // The controller keeps no state of its own.
    MemoryStream mine;
    EXPECT_EQ(b.controller->getState(&mine), kResultOk);
    EXPECT_TRUE(mine.bytes.empty());
    // An empty stream is fine for the controller's own state, while the component's setState must
    // refuse one, as the bad calls below check.
    EXPECT_EQ(b.controller->setState(&mine), kResultOk);
    EXPECT_EQ(b.state(), saved);
}

// Calls with bad IDs, values out of range, junk and failing streams: an error answer, and
// not a value or a byte of the state changes.
TEST_F(Vst3Host, BadCallsAreRefusedAndChangeNothing) {
    Plugin p;
    ASSERT_TRUE(p.open());
    p.controller->setParamNormalized(kProgramId, 5.0 / 95.0);
    p.controller->setParamNormalized(kMixId, 0.4);
    const std::string before = p.state();
    // The failing save at the end allows 10 bytes, so the state has to be longer than that for the
    // write to run into the limit.
    ASSERT_GT(before.size(), 40u);

    // Makes a stream for a single call. The temporary lives until the end of the full expression,
    // so the pointer from get() is good for that call and no longer.
    auto stream = [](const std::string& bytes, size_t failAfter = size_t(-1)) {
        auto s = std::make_unique<MemoryStream>();
        s->bytes = bytes;
        s->failReadsAfter = failAfter;
        return s;
    };
    ParameterInfo info{};
    String128 text{};
    ParamValue value = 0.0;
    const std::u16string junkText = u"no such value";
    const std::u16string mixText = u"50";
    struct Call {
        const char* what;
        std::function<tresult()> call;
    };
    // Values out of range must be refused rather than clamped. NaN has a case of its own because
    // each ordered comparison with it is false, so a test for below 0 or above 1 would let it
    // through. The lambdas work on the same p and take the locals above by reference.
    const Call calls[] = {
        {"info -1", [&] { return p.controller->getParameterInfo(-1, info); }},
        {"info 19", [&] { return p.controller->getParameterInfo(19, info); }},
        {"set unknown ID", [&] { return p.controller->setParamNormalized(99, 0.5); }},
        {"set 1.5", [&] { return p.controller->setParamNormalized(kMixId, 1.5); }},
        {"set -0.1", [&] { return p.controller->setParamNormalized(kMixId, -0.1); }},
        {"set NaN", [&] { return p.controller->setParamNormalized(kMixId, std::nan("")); }},
        {"program 2.0", [&] { return p.controller->setParamNormalized(kProgramId, 2.0); }},
        {"text of unknown ID", [&] { return p.controller->getParamStringByValue(99, 0.5, text); }},
        {"value of junk",
         [&] {
             // The interface takes a non-const pointer, hence the cast; the text itself is const
             // and may only be read.
             return p.controller->getParamValueByString(
                 kMixId, const_cast<char16*>(junkText.c_str()), value);
         }},
        {"value for unknown ID",
         [&] {
             return p.controller->getParamValueByString(99, const_cast<char16*>(mixText.c_str()),
                                                        value);
         }},
        {"state junk", [&] { return p.component->setState(stream("not a state at all").get()); }},
        {"state empty", [&] { return p.component->setState(stream("").get()); }},
        {"state too long",
         [&] { return p.component->setState(stream(before + std::string(20000, '0')).get()); }},
        {"state failing half-way",
         [&] {
             Plugin fresh;
             fresh.open();
             // A different program from p's, so that a half-taken state would show up in
             // p.state().
             fresh.controller->setParamNormalized(kProgramId, 60.0 / 95.0);
             // Twelve bytes reach past the six characters of the OVTX1: prefix, so the stream
             // breaks inside the content and not at the format check.
             return p.component->setState(stream(fresh.state(), 12).get());
         }},
        {"state null", [&] { return p.component->setState(nullptr); }},
        {"controller follows junk",
         [&] { return p.controller->setComponentState(stream("OVTX1:junk").get()); }},
        {"bus 1", [&] { return p.component->activateBus(kAudio, kInput, 1, 0); }},
        {"event output bus", [&] { return p.component->activateBus(kEvent, kOutput, 0, 1); }},
        {"bus info 1",
         [&] {
             BusInfo bus{};
             return p.component->getBusInfo(kAudio, kOutput, 1, bus);
         }},
        {"unit 1",
         [&] {
             UnitInfo unit{};
             return p.units->getUnitInfo(1, unit);
         }},
    };
    for (const Call& c : calls) {
        EXPECT_NE(c.call(), kResultOk) << c.what;
        // The whole state is compared after each call, so a value set before the error was noticed
        // is caught, and it is caught at the call that did it.
        EXPECT_EQ(p.state(), before) << c.what;
        EXPECT_FLOAT_EQ(float(p.value(kMixId)), 0.4f) << c.what;
    }
    // The two calls that read a value from text share this variable; a refusal must leave it at
    // its initial 0.0.
    EXPECT_EQ(value, 0.0); // no reading was handed back

    // A stream that stops taking bytes: the save reports it.
    MemoryStream full;
    full.failWritesAfter = 10;
    EXPECT_NE(p.component->getState(&full), kResultOk);
    EXPECT_NE(p.component->getState(nullptr), kResultOk);
}
