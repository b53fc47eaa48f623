// The parameter model: conversions, display texts, clamping and the setter family.
#include "editor/ValueEntry.h"
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "tests/common/RecordingHost.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<PluginInstance> makeInstance() {
    return headlessInstance();
}

// A value typed over a knob and committed with Return, as the editor does it.
void commitTypedValue(PluginInstance& instance, int32_t index, float typed) {
    EditorState editor(instance.port);
    // The entry is filled in directly, as if the field were open with this text. The number is
    // written with six decimals, so -90 is committed as "-90.000000" and goes through the same
    // text parsing as typed input.
    editor.valueEntry.paramIndex = index;
    editor.valueEntry.text = std::to_string(typed);
    finishValueEntry(editor, nullptr, kEntryCommit);
}

std::string display(const PluginInstance& p, int32_t index) {
    char text[64];
    // Filled with a visible character so that an empty result counts only if the call wrote the
    // terminator itself. A zeroed buffer would look empty even if nothing had been written.
    std::memset(text, 'x', sizeof text);
    p.getParameterDisplay(index, text);
    return text;
}

} // namespace

struct NormalizedCase {
    int32_t index;
    float normalized;
    const char* displayText;
};

TEST(ParameterModel, NormalizedValuesGiveTheDocumentedPlainValuesAndTexts) {
    // The four shapes sit at thirds, and the nearest one wins: 0.16 * 3 = 0.48 gives the first,
    // 0.17 * 3 = 0.51 the second. Pitch spans notes 24 to 84, so 28 / 60 is note 52, shown as E3.
    // Switches turn on at exactly 0.5.
    const NormalizedCase cases[] = {
        {kShapeMode, 0.16f, "Smooth"}, {kShapeMode, 0.17f, "StarFold"},
        {kShapeMode, 0.5f, "Prism"},   {kShapeMode, 0.84f, "Wood"},
        {kShapeMode, 1.0f, "Wood"},    {kSides, 0.5f, "7.50"},
        {kSides, 0.0f, "3.00"},        {kStarTeeth, 0.25f, "25"},
        {kRotation, 0.75f, "270"},     {kSpinHz, 0.025f, "0.15"},
        {kTuneMidi, 1.0f, "C6"},       {kTuneMidi, 0.0f, "C1"},
        {kTuneMidi, 0.4f, "C3"},       {kTuneMidi, 28.0f / 60.0f, "E3"},
        {kTuneMidi, 0.6f, "C4"},       {kTuneMidi, 37.0f / 60.0f, "C#4"},
        {kEnvMorph, 0.25f, "-50"},     {kEnvMorph, 0.5f, "+0"},
        {kTone, 1.0f, "+100"},         {kMix, 0.85f, "85"},
        {kOutTrim, 0.0f, "-12.0"},     {kOutTrim, 0.5f, "+0.0"},
        {kOutTrim, 1.0f, "+12.0"},     {kSubLock, 0.5f, "ON"},
        {kSubLock, 0.4999f, "OFF"},    {kMatch, 1.0f, "ON"},
        {kBypass, 0.0f, "OFF"},
    };
    auto p = makeInstance();
    for (const auto& c : cases) {
        p->setParameterNormalized(c.index, c.normalized);
        EXPECT_EQ(display(*p, c.index), c.displayText)
            << kParameterNames[c.index] << " at " << c.normalized;
    }
}

TEST(ParameterModel, BadValuesAreClampedAndNonFiniteBecomesTheMinimum) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto p = makeInstance();
    for (int32_t i = 0; i < kNumParameters; ++i) {
        for (float bad : {nan, inf, -inf}) {
            // A good value goes in first, so a setter that merely ignored the bad one would leave
            // 0.7 and fail. Positive infinity also ends at 0, whereas a finite 5.0 goes to the
            // upper end.
            p->setParameterNormalized(i, 0.7f);
            p->setParameterNormalized(i, bad);
            EXPECT_EQ(p->normalizedValue(i), 0.0f) << kParameterNames[i];
        }
        p->setParameterNormalized(i, 5.0f);
        EXPECT_EQ(p->normalizedValue(i), 1.0f);
        p->setParameterNormalized(i, -5.0f);
        EXPECT_EQ(p->normalizedValue(i), 0.0f);
    }
    // The loop left each normalized value at 0, so the plain values read here are the lower ends
    // of the ranges.
    const ParameterSet s = p->currentParameters();
    EXPECT_EQ(s.ShapeMode, 0);
    EXPECT_EQ(s.Sides, 3.0f);
    EXPECT_EQ(s.TuneMidi, 24.0f);
    EXPECT_EQ(s.EnvMorph, -1.0f);
    EXPECT_EQ(s.OutTrim, -12.0f);
    EXPECT_FALSE(s.SubLock);
}

TEST(ParameterModel, OutOfRangeIndicesChangeNothingAndReadAsEmpty) {
    auto p = makeInstance();
    // The state text stands for the whole parameter state, so one comparison at the end shows
    // whether a bad index wrote into some other parameter.
    const std::string before = p->stateText.writeStateChunk();
    // 18 is the first index past the end; the smallest integer would show an index that is negated
    // or offset before its range check.
    for (int32_t index : {18, -1, 1000, std::numeric_limits<int32_t>::min()}) {
        p->setParameterNormalized(index, 0.5f);
        EXPECT_EQ(p->normalizedValue(index), 0.0f);
        EXPECT_EQ(display(*p, index), "");
    }
    EXPECT_EQ(p->stateText.writeStateChunk(), before);
    p->getParameterDisplay(3, nullptr); // a null buffer is ignored
}

struct TypedCase {
    int32_t index;
    float typed;
    float normalized;
};

TEST(ParameterModel, TypedValuesConvertByTheirUnit) {
    // Rotation wraps while the others clamp: 450 degrees become 90, which is 0.25, but a trim of
    // 20 dB stops at 12, which is 1. Percentages are divided by 100 before the range is applied,
    // so 50 on ENV MORPH is 0.5 within -1 to 1, or 0.75.
    const TypedCase cases[] = {
        {kRotation, -90.0f, 0.75f}, {kRotation, 720.0f, 0.0f}, {kRotation, 450.0f, 0.25f},
        {kOutTrim, 20.0f, 1.0f},    {kOutTrim, -6.0f, 0.25f},  {kTone, -100.0f, 0.0f},
        {kEnvMorph, 50.0f, 0.75f},  {kSides, 7.5f, 0.5f},      {kSpinHz, 3.0f, 0.5f},
        {kMix, 40.0f, 0.4f},        {kDrive, 250.0f, 1.0f},    {kDecay, -3.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // A new instance for each case, because the undo count below would otherwise add up over
        // the rows. One committed entry must be exactly one undo step.
        auto p = makeInstance();
        commitTypedValue(*p, c.index, c.typed);
        EXPECT_NEAR(p->normalizedValue(c.index), c.normalized, 1e-6f)
            << kParameterNames[c.index] << " typed " << c.typed;
        EXPECT_EQ(p->history.undoStack.size(), 1u);
    }
    auto p = makeInstance();
    commitTypedValue(*p, kRotation, -90.0f);
    EXPECT_FLOAT_EQ(p->currentParameters().Rotation, 270.0f);
}

// The command-line tools take values as the listing shows them; every display text the
// model writes reads back as its own value.
TEST(ParameterModel, ValueTextsReadBackAsPlainValues) {
    // A bare number for a percentage is read by its size: up to 1 it is the plain value, above
    // that a percentage, so "1" is full mix and "82" is 0.82. Notes count from C1 = 24, which
    // makes Bb1 24 + 10 = 34 and puts C7, at 96, beyond the upper end of 84. A unit that belongs
    // to another parameter is refused. The plain column means nothing in refused rows.
    const struct {
        int32_t index;
        const char* text;
        bool accepted;
        float plain;
    } kCases[] = {
        {kMix, "82 %", true, 0.82f},
        {kMix, "82%", true, 0.82f},
        {kMix, "82", true, 0.82f},
        {kMix, "0.5", true, 0.5f}, // inside 0..1: plain
        {kMix, "1", true, 1.0f},
        {kMix, "101", false, 0.0f},
        {kMix, "82 dB", false, 0.0f},
        {kMix, "", false, 0.0f},
        {kOutTrim, "-3.0 dB", true, -3.0f},
        {kOutTrim, "-3", true, -3.0f},
        {kOutTrim, "+12.5 dB", false, 0.0f},
        {kTuneMidi, "C3", true, 48.0f},
        {kTuneMidi, "c#2", true, 37.0f},
        {kTuneMidi, "Bb1", true, 34.0f},
        {kTuneMidi, "60", true, 60.0f},
        {kTuneMidi, "C7", false, 0.0f},
        {kTuneMidi, "H2", false, 0.0f},
        {kShapeMode, "prism", true, 2.0f},
        {kShapeMode, "3", true, 3.0f},
        {kShapeMode, "1.5", false, 0.0f},
        {kBypass, "ON", true, 1.0f},
        {kBypass, "off", true, 0.0f},
        {kBypass, "maybe", false, 0.0f},
        {kEnvMorph, "+20 %", true, 0.2f},
        {kSides, " 7.00 gon ", true, 7.0f},
        {kRotation, "90 deg", true, 90.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(kParameterNames[c.index]) + "=" + c.text);
        // Lies outside what the rows expect, so a call that accepts the text but forgets to write
        // the result is noticed.
        float plain = -99.0f;
        EXPECT_EQ(plainFromValueText(c.index, c.text, plain), c.accepted);
        if (c.accepted) {
            EXPECT_FLOAT_EQ(plain, c.plain);
        }
    }
    // Each display text of a set of values reads back to within its rounding.
    auto p = headlessInstance();
    for (int32_t program : {0, 17, 84}) {
        p->selectProgram(program);
        const ParameterSet set = p->currentParameters();
        for (int32_t i = 0; i < kNumParameters; ++i) {
            char text[24];
            formatParameterDisplay(set, i, text);
            float plain = 0.0f;
            // Stops on a refused text, since plain would then hold nothing worth comparing.
            ASSERT_TRUE(plainFromValueText(i, text, plain)) << kParameterNames[i] << " " << text;
            const ParameterRow& row = kParameterTable[i];
            // Half a step of what the text shows: its decimals in its unit, a whole note.
            float tolerance = 0.5f;
            if (row.display == DisplayStyle::Number) {
                const char* point = std::strchr(row.format, '.');
                // Takes the single digit after the point as the number of decimals, so a format
                // with two-digit precision would be misread here. No point counts as no decimals.
                const int decimals = point ? point[1] - '0' : 0;
                // Half of the last digit shown, brought back to plain units: no decimals at a unit
                // scale of 100 allow 0.005, one decimal at a scale of 1 allows 0.05. The little
                // above 0.5 leaves room for float rounding at an exact tie.
                tolerance = 0.5001f * std::pow(10.0f, -float(decimals)) / row.unitScale;
            } else if (row.display != DisplayStyle::NoteName) {
                // Styles that are neither numbers nor notes name a discrete value, so they must
                // read back exactly.
                tolerance = 0.0f;
            }
            EXPECT_NEAR(plain, plainValue(set, row), tolerance)
                << kParameterNames[i] << " " << text;
        }
    }
}

TEST(ParameterModel, ApplyingASetRecomputesEveryNormalizedValue) {
    auto p = makeInstance();
    ParameterSet s;
    s.Sides = 12.0f;
    s.ShapeMode = 2;
    // Note 100 would be (100 - 24) / 60 = 1.27. The limit applies to the normalized value alone;
    // the set compared at the end still holds 100.
    s.TuneMidi = 100.0f; // outside the range: normalized is limited to 1
    s.Bypass = true;
    p->applyParameterSet(s);
    EXPECT_EQ(p->normalizedValue(kSides), 1.0f);
    EXPECT_FLOAT_EQ(p->normalizedValue(kShapeMode), 0.6666667f);
    EXPECT_EQ(p->normalizedValue(kTuneMidi), 1.0f);
    EXPECT_EQ(p->normalizedValue(kBypass), 1.0f);
    EXPECT_EQ(p->currentParameters(), s); // plain values are kept as they are
}

TEST(ParameterModel, EditsTellTheHostTheClampedValueAndArmTheAutosave) {
    Plugin plugin(recordingHost);
    PluginInstance* p = &*plugin;
    // Drops whatever the plugin told the host while it was being created, so the count below
    // belongs to the edit.
    clearHostCalls();
    p->editParameter(kMix, 3.0f);
    const std::vector<HostCall> automated = callsOf(audioMasterAutomate);
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0].index, kMix);
    // The host is told 1, not the 3 that was asked for, so its automation records the value the
    // plugin really holds.
    EXPECT_EQ(automated[0].opt, 1.0f);
    EXPECT_EQ(p->vault.autosaveCountdown, 30);

    // Host automation goes through the core setter only.
    clearHostCalls();
    // The edit above left the countdown at 30. It is set back to zero so that a host change that
    // armed it again would show.
    p->vault.autosaveCountdown = 0;
    plugin.effect->setParameter(plugin.effect, kMix, 0.2f);
    EXPECT_EQ(countOf(audioMasterAutomate), 0);
    EXPECT_EQ(p->vault.autosaveCountdown, 0);
    // Still empty after both changes: neither the edit nor the host's call adds an undo step by
    // itself, unlike a committed value entry.
    EXPECT_EQ(p->history.undoStack.size(), 0u);
    EXPECT_FLOAT_EQ(plugin.hostValue(kMix), 0.2f);
}
