/*
 * Checks the preset browser's geometry and text helpers as plain functions, with no plug-in
 * instance and no window. Points go to the hit tests, counts and offsets to the scroll functions,
 * and a factory preset to the formatters that fill fixed-size wide buffers. The tests share no
 * state, so their order does not matter, but the expected numbers depend on one another: ten rows
 * are visible, and there are 96 factory presets.
 */
#include "editor/BrowserLayout.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

#include <string>

TEST(BrowserLayout, RowsAreHitByTheirPitchDownToTheLastRow) {
    struct Case {
        float x, y;
        int32_t category, row;
    };
    const Case cases[] = {
        {120, 106, -1, -1},             // "ALL PRESETS"
        {334, 106 + 35 + 34.9f, 0, -1}, // the gap below a row still belongs to it
        {200, 106 + 35 * 8 + 29, 7, -1},
        {200, 106 + 35 * 9, kBrowserUserCategory, -1}, // the tenth row: the user presets
        {200, 106 + 35 * 10, -2, -1},                  // below it
        {119.5f, 150, -2, -1},
        {200, 105.5f, -2, -1},
        {356, 106, -2, 0},
        {1118, 106 + 34 * 9 + 30, -2, 9},
        {700, 106 + 34 * 10, -2, -1},
        {1118.5f, 200, -2, -1},
        {345, 200, -2, -1}, // the rule between the columns
    };
    // Both functions get the same point, so a hit in one column also proves a miss in the other.
    for (const Case& c : cases) {
        EXPECT_EQ(hitBrowserCategory(c.x, c.y), c.category) << c.x << "," << c.y;
        EXPECT_EQ(hitBrowserRow(c.x, c.y), c.row) << c.x << "," << c.y;
    }
}

TEST(BrowserLayout, CloseButtonAndPressesOutsideThePanel) {
    EXPECT_TRUE(hitBrowserClose(1054, 69));
    EXPECT_TRUE(hitBrowserClose(1118, 93));
    EXPECT_FALSE(hitBrowserClose(1118.5f, 80));
    EXPECT_TRUE(browserPressClosesPanel(500, 55)); // between the top bar and the panel
    EXPECT_TRUE(browserPressClosesPanel(109, 300));
    EXPECT_TRUE(browserPressClosesPanel(500, 524.5f));
    EXPECT_FALSE(browserPressClosesPanel(500, 49)); // the top bar stays usable
    EXPECT_FALSE(browserPressClosesPanel(110, 62));
    EXPECT_FALSE(browserPressClosesPanel(1130, 524));
}

// The largest offset is the preset count less the ten visible rows, and never below zero: 96 gives
// 86 and 12 gives 2. One wheel step moves at least two rows, as 0 goes straight to 2, and is cut
// at the end, as 85 goes to 86.
TEST(BrowserLayout, ScrollStaysWithinTheList) {
    EXPECT_EQ(browserMaxScroll(96), 86);
    EXPECT_EQ(browserMaxScroll(12), 2);
    EXPECT_EQ(browserMaxScroll(0), 0);
    EXPECT_EQ(browserScrollAfterWheel(86, 96, false), 86); // at the end
    EXPECT_EQ(browserScrollAfterWheel(0, 96, true), 0);    // at the top
    EXPECT_EQ(browserScrollAfterWheel(0, 12, false), 2);
    EXPECT_EQ(browserScrollAfterWheel(2, 12, false), 2);
    EXPECT_EQ(browserScrollAfterWheel(85, 96, false), 86);
    EXPECT_EQ(clampBrowserScroll(50, 12), 2);
    EXPECT_EQ(clampBrowserScroll(-3, 96), 0);
}

TEST(BrowserLayout, EngineersNoteFollowsAHoveredPresetElseTheCurrentProgram) {
    const int32_t list[12] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    // The hovered row counts from the scroll offset: offset 2 and row 9 read list[11], which is
    // 23. Without a preset under the pointer the current program is used, limited to 95.
    EXPECT_EQ(browserNotePreset(list, 12, 2, 0, 5), 14);
    EXPECT_EQ(browserNotePreset(list, 12, 2, 9, 5), 23);
    EXPECT_EQ(browserNotePreset(list, 12, 2, -1, 5), 5);
    EXPECT_EQ(browserNotePreset(list, 3, 0, 5, 5), 5); // an empty row
    EXPECT_EQ(browserNotePreset(list, 12, 0, -1, 400), 95);
}

TEST(BrowserLayout, TextsOfARow) {
    const FactoryPreset& first = kFactoryPresets[0]; // five sides, glass prism, C3
    wchar_t details[kBrowserDetailTextSize], amounts[kBrowserAmountTextSize];
    wchar_t number[kBrowserNumberTextSize], category[kBrowserCategoryTextSize];
    wchar_t count[kBrowserCountTextSize];
    formatBrowserDetails(first, details);
    formatBrowserAmounts(first, amounts);
    formatBrowserNumber(6, number);
    EXPECT_EQ(std::wstring(details), L"5.0-GON \u00B7 GLASS PRISM \u00B7 C3");
    EXPECT_EQ(std::wstring(amounts), L"CHB 68% \u00B7 MIX 82%");
    EXPECT_EQ(std::wstring(number), L"07");
    formatBrowserCategory(-1, category);
    EXPECT_EQ(std::wstring(category), L"ALL PRESETS (96)");
    formatBrowserCategory(2, category);
    EXPECT_EQ(std::wstring(category), L"DRUM & PERC BODIES (12)");
    formatBrowserCount(12, count);
    EXPECT_EQ(std::wstring(count), L"96 FACTORY PRESETS \u00B7 SHOWING 12 \u00B7 ESC TO CLOSE");

    // Room for 22 characters and the terminator, so the note is cut right after "Five".
    wchar_t note[23];
    formatBrowserNote(first, note, 23);
    EXPECT_EQ(std::wstring(note), L"ENGINEER'S NOTE:  Five");
    wchar_t wide[4];
    widenText("\xE9t\xE9!", wide, 4); // bytes above 127 widen without sign extension
    EXPECT_EQ(std::wstring(wide), L"\u00E9t\u00E9");
}
