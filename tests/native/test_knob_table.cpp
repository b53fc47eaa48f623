/*
 * Checks the knob table against the parameter model and the design, then the hit tests, reset
 * values and value texts that the editor takes from it. Two numberings meet here: a knob's place
 * in kKnobs and its parameter index. knobForParameter leads from the index to the place, and the
 * parameter field of a row leads back. Reset values and hit tests work with places, value texts
 * with parameter indices, so reordering kKnobs changes what the first two mean. The tests share no
 * changing state and can run in any order.
 */
#include "editor/KnobTable.h"
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace {
// The normalized value matters for parameters that have no knob format; the others take their text
// from the set, so most calls leave it at zero.
std::wstring knobText(const ParameterSet& p, int32_t index, float normalizedValue = 0.0f) {
    wchar_t text[kKnobValueTextSize];
    formatKnobValue(p, normalizedValue, index, text);
    return text;
}
} // namespace

TEST(KnobTable, EachKnobShowsItsOwnParameterAndNoParameterTwice) {
    bool seen[kNumParameters] = {};
    for (const KnobLayout& k : kKnobs) {
        // Both range checks must stop the test, since the value is used as an index into seen
        // right after.
        ASSERT_GE(k.parameter, 0);
        ASSERT_LT(k.parameter, kNumParameters);
        EXPECT_FALSE(seen[k.parameter]) << k.parameter;
        seen[k.parameter] = true;
    }
    // The switches and the root pitch have buttons instead of knobs.
    for (int32_t p : {kShapeMode, kTuneMidi, kSubLock, kMatch, kBypass})
        EXPECT_EQ(knobForParameter(p), -1) << p;
    EXPECT_EQ(knobForParameter(kMix), 9);
}

// The knobs of the design, typed from it; bipolar comes from the parameter's range.
TEST(KnobTable, KnobsSitWhereTheDesignPutsThem) {
    struct Design {
        int32_t parameter;
        const wchar_t* label;
        float x, y, radius;
        uint32_t accent;
        bool bipolar;
    };
    const Design design[] = {
        {kSides, L"SIDES", 84, 644, 36, 0xFFDA8C3A, false},
        {kStarTeeth, L"STAR", 203, 644, 28, 0xFFD0D4DA, false},
        {kRotation, L"ROTATE", 322, 644, 28, 0xFFD0D4DA, false},
        {kSpinHz, L"SPIN", 441, 644, 28, 0xFFD0D4DA, false},
        {kDrive, L"DRIVE", 560, 644, 28, 0xFFDA8C3A, false},
        {kChamber, L"CHAMBER", 679, 644, 28, 0xFFD0D4DA, false},
        {kDecay, L"DECAY", 798, 644, 28, 0xFFD0D4DA, false},
        {kDamp, L"DAMP", 917, 644, 28, 0xFFD0D4DA, false},
        {kEnvMorph, L"ENV MORPH", 1036, 644, 28, 0xFFDA8C3A, true},
        {kMix, L"MIX", 1155, 644, 28, 0xFFE2E4E8, false},
        {kStereo, L"STEREO", 832, 372, 24, 0xFFD4D8DE, false},
        {kTone, L"TONE", 985, 372, 24, 0xFFDA8E3A, true},
        {kOutTrim, L"OUTPUT", 1138, 372, 24, 0xFFD4D8DE, true},
    };
    // Has to stop the test on a mismatch, because the loop below runs to kKnobCount and would read
    // past the end of design. Rows are compared by place, so their order is pinned too.
    ASSERT_EQ(size_t(kKnobCount), std::size(design));
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const KnobLayout& knob = kKnobs[k];
        const Design& d = design[k];
        EXPECT_EQ(knob.parameter, d.parameter) << k;
        EXPECT_EQ(std::wstring(knob.label), d.label) << k;
        EXPECT_EQ(knob.x, d.x) << k;
        EXPECT_EQ(knob.y, d.y) << k;
        EXPECT_EQ(knob.radius, d.radius) << k;
        EXPECT_EQ(knob.accent, d.accent) << k;
        EXPECT_EQ(knob.bipolar(), d.bipolar) << k;
    }
}

TEST(KnobTable, DoubleClickSendsTheParameterResetValue) {
    // Sides run from 3 to 12, so five sides are (5 - 3) / 9.
    EXPECT_NEAR(knobResetValue(0), 2.0f / 9.0f, 1e-6f); // five sides
    EXPECT_EQ(knobResetValue(8), 0.5f);                 // ENV MORPH returns to its centre
    EXPECT_NEAR(knobResetValue(3), 0.025f, 1e-7f);      // SPIN 0.15 Hz of 6
    EXPECT_NEAR(knobResetValue(9), 0.85f, 1e-7f);       // MIX
    EXPECT_EQ(knobResetValue(12), 0.5f);                // OUTPUT 0 dB
    // Place 13 is one past the last knob and gives zero instead of reading beyond the table.
    EXPECT_EQ(knobResetValue(13), 0.0f);
    for (int32_t k = 0; k < kKnobCount; ++k)
        EXPECT_TRUE(parameterRow(kKnobs[k].parameter)->hasKnob());
}

TEST(KnobTable, HitCirclesReachFifteenPixelsForPressesAndSixteenForTheWheel) {
    for (int32_t i = 0; i < kKnobCount; ++i) {
        const KnobLayout& k = kKnobs[i];
        EXPECT_EQ(hitKnobPress(k.x, k.y), i);
        EXPECT_EQ(hitKnobPress(k.x, k.y - k.radius - 15.0f), i);
        // Half a pixel between the two reaches: SIDES at x 84 with radius 36 is asked at 135.5,
        // outside the press circle, which ends at 135, and inside the wheel circle, which ends at
        // 136.
        EXPECT_EQ(hitKnobPress(k.x + k.radius + 15.5f, k.y), -1) << i;
        EXPECT_EQ(hitKnobWheel(k.x + k.radius + 15.5f, k.y), i);
        EXPECT_EQ(hitKnobWheel(k.x, k.y + k.radius + 16.5f), -1) << i;
    }
    // The row's circles never overlap, so the first-hit rule never hides a knob.
    for (int32_t i = 0; i < kKnobCount; ++i)
        for (int32_t j = i + 1; j < kKnobCount; ++j) {
            const float d = std::hypot(kKnobs[i].x - kKnobs[j].x, kKnobs[i].y - kKnobs[j].y);
            // The wheel circles are the larger ones, so clearing them clears the press circles as
            // well. SIDES and STAR are 119 apart and need more than 36 + 28 + 32 = 96.
            EXPECT_GT(d, kKnobs[i].radius + kKnobs[j].radius + 2 * kKnobWheelReach) << i << j;
        }
    EXPECT_EQ(hitKnobPress(143.5f, 644.0f), -1); // between SIDES and STAR
}

TEST(KnobTable, ValueTextsRoundHalfAwayAndCarryTheirUnits) {
    ParameterSet p;
    p.Sides = 5.0f;
    // Rounds up to 360 and is shown so, without wrapping to 0.
    p.Rotation = 359.6f;
    p.OutTrim = 0.0f;
    // Minus 0.4 % rounds to zero, and the text must then carry a plus and not "-0%".
    p.Tone = -0.004f;
    p.StarTeeth = 0.125f;
    p.SpinHz = 0.15f;
    p.EnvMorph = -0.5f;
    p.Mix = 0.855f;
    EXPECT_EQ(knobText(p, kSides), L"5.00");
    EXPECT_EQ(knobText(p, kRotation), L"360\u00B0");
    EXPECT_EQ(knobText(p, kOutTrim), L"+0.0 dB");
    EXPECT_EQ(knobText(p, kTone), L"+0%");
    EXPECT_EQ(knobText(p, kStarTeeth), L"13%");
    EXPECT_EQ(knobText(p, kSpinHz), L"0.15 Hz");
    EXPECT_EQ(knobText(p, kEnvMorph), L"-50%");
    EXPECT_EQ(knobText(p, kMix), L"86%");
    // A tie that binary holds exactly. With one decimal it comes out as -7.2, while the whole
    // percents above take 12.5 to 13.
    p.OutTrim = -7.25f;
    EXPECT_EQ(knobText(p, kOutTrim), L"-7.2 dB");
    // Parameters without a knob format show their normalized value.
    EXPECT_EQ(knobText(p, kTuneMidi, 0.4f), L"40%");
    // Index 18 is past the last parameter: the text is 0% and the 0.4 passed in is not used.
    EXPECT_EQ(knobText(p, 18, 0.4f), L"0%");
}
