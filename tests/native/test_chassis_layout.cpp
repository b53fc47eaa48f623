/*
 * Checks the chassis panel's button hit tests and the conversion from a tuning value to the root
 * pitch it displays. The button tables supply both the rectangles and the expected indices, so a
 * moved button is followed without editing the first test, except for its few fixed points. The
 * pitch test runs each tuning through rootPitchFromTune and then through the formatter, checking
 * the numbers and the text together.
 */
#include "editor/ChassisLayout.h"
#include "editor/EditorLayout.h"
#include "plugin/PluginInstance.h"

#include <gtest/gtest.h>

#include <string>

namespace {
const LayoutRect& kChassisPanel = panelRect(kPanelChassis); // placed by test_editor_layout

std::wstring readout(float tune) {
    wchar_t text[kRootReadoutSize];
    formatRootReadout(rootPitchFromTune(tune), text);
    return text;
}

// Touching edges count as inside, so a button may lie flush with the panel's border.
bool inside(const LayoutRect& inner, const LayoutRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
} // namespace

TEST(ChassisLayout, ButtonsIncludeBothEdgesAndLieInsideThePanel) {
    struct Group {
        int32_t (*hit)(float, float);
        const ChassisButton* buttons;
        int32_t count;
    };
    const Group groups[] = {{hitShapeModeButton, kShapeModeButtons, kShapeModeButtonCount},
                            {hitNoteButton, kNoteButtons, kNoteButtonCount},
                            {hitOctaveButton, kOctaveButtons, kOctaveButtonCount}};
    for (const Group& g : groups)
        for (int32_t i = 0; i < g.count; ++i) {
            const LayoutRect r = g.buttons[i].rect;
            EXPECT_TRUE(inside(r, kChassisPanel)) << i;
            EXPECT_EQ(g.hit(r.x, r.y), i);
            EXPECT_EQ(g.hit(r.x + r.w, r.y + r.h), i);
            // The probes half a pixel outside must hit no button at all, so neighbours in a group
            // need a gap wider than that.
            EXPECT_EQ(g.hit(r.x - 0.5f, r.y), -1);
            EXPECT_EQ(g.hit(r.x + r.w, r.y + r.h + 0.5f), -1);
        }
    for (int32_t i = 0; i < kOutputToggleCount; ++i) {
        const LayoutRect r = kOutputToggles[i].rect;
        EXPECT_TRUE(inside(r, kChassisPanel)) << i;
        EXPECT_EQ(hitOutputToggle(r.x + r.w, r.y), i);
        // The toggles follow the parameter order without a break, starting at kSubLock; reordering
        // either side alone breaks this.
        EXPECT_EQ(kOutputToggles[i].parameter, kSubLock + i);
    }
    // Second row of notes starts again at the left edge.
    EXPECT_EQ(hitNoteButton(763, 216), 6);
    EXPECT_EQ(hitNoteButton(833, 200), -1); // the gap between C and C#
    EXPECT_EQ(hitOctaveButton(1208, 268), 4);
}

TEST(ChassisLayout, RootPitchClampsToTheFiveOctavesAndNamesTheTrueOctave) {
    struct Case {
        float tune;
        int32_t note, pitchClass, button;
        const wchar_t* text;
    };
    // The tuning is limited to 24..84 and rounded, then split: 70 gives pitch class 70 % 12 = 10
    // and button 70 / 12 - 1 = 4. Note 84 would give button 6, so the button stops at 5 while the
    // text still says C6.
    const Case cases[] = {
        {48.0f, 48, 0, 3, L"C3  (130.8 Hz)"},
        {83.4f, 83, 11, 5, L"B5  (987.8 Hz)"},
        {84.0f, 84, 0, 5, L"C6  (1046.5 Hz)"}, // lights C and OCT 5, reads the sixth octave
        {120.0f, 84, 0, 5, L"C6  (1046.5 Hz)"},
        {24.0f, 24, 0, 1, L"C1  (32.7 Hz)"},
        {3.0f, 24, 0, 1, L"C1  (32.7 Hz)"},
        {69.5f, 70, 10, 4, L"Bb4  (466.2 Hz)"}, // half rounds away from zero
    };
    for (const Case& c : cases) {
        const RootPitch root = rootPitchFromTune(c.tune);
        EXPECT_EQ(root.note, c.note) << c.tune;
        EXPECT_EQ(root.pitchClass, c.pitchClass) << c.tune;
        EXPECT_EQ(root.octaveButton, c.button) << c.tune;
        EXPECT_EQ(readout(c.tune), c.text) << c.tune;
    }
}
