// Factory presets as the host and the browser see them: the stored table, program
// selection and the browser's list and scroll position.
#include "editor/BrowserNavigation.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "tests/common/RecordingHost.h"
#include "vst2/Vst2Plugin.h"
#include <climits>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One plug-in slot, opened through the host record and closed again at the end.

// The preset table as the design gives it (tests/native/fixtures/factory_presets.csv),
// read independently of the source: a row per program, a column per parameter named as
// the host names it.
struct ExpectedPreset {
    std::string name;
    // A row without a category cell keeps -1, which matches none of the table's categories 0 to 7.
    int32_t category = -1;
    ParameterSet values;
};

// Splits at every comma and knows no quoting, so a cell cannot hold a comma itself. An empty cell
// in the middle is kept, "a,,b" giving three cells, but nothing is added after a final comma,
// "a,b," giving two.
std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    return cells;
}

// The first line that is neither blank nor a '#' line becomes the header and each later one a
// preset, so row order is program order. A file that cannot be opened gives an empty vector, which
// the tests catch by comparing its size with kNumPrograms.
std::vector<ExpectedPreset> loadExpectedPresets() {
    std::ifstream file(ORVANE_FIXTURES_DIR "/factory_presets.csv");
    std::vector<ExpectedPreset> presets;
    std::vector<std::string> header;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> cells = splitCsv(line);
        if (header.empty()) {
            header = cells;
            continue;
        }
        ExpectedPreset preset;
        // Every preset: OutTrim 0, Match on, Bypass off; the columns give the rest, and a
        // parameter without a column keeps its default.
        preset.values = kDefaultParameters;
        // Set before the cells are read, so a column for one of these three would override it.
        preset.values.OutTrim = 0.0f;
        preset.values.Match = true;
        preset.values.Bypass = false;
        // Cells pair with headings by position. A short row leaves its remaining parameters as set
        // above, and cells beyond the header are ignored.
        for (size_t c = 0; c < cells.size() && c < header.size(); ++c) {
            if (header[c] == "name") preset.name = cells[c];
            if (header[c] == "category") preset.category = std::stoi(cells[c]);
            // A heading that matches no parameter name is skipped silently. Cells other than "on"
            // and "off" go to std::stof, which throws if the text does not start with a number, an
            // empty cell included.
            for (int32_t i = 0; i < kNumParameters; ++i)
                if (header[c] == kParameterNames[i])
                    setPlainValue(preset.values, kParameterTable[i],
                                  cells[c] == "on"    ? 1.0f
                                  : cells[c] == "off" ? 0.0f
                                                      : std::stof(cells[c]));
        }
        presets.push_back(preset);
    }
    return presets;
}

// The fixture is read once, on the first call, and the tests in this process share the result, an
// empty one from a failed read included.
const std::vector<ExpectedPreset>& expectedPresets() {
    static const std::vector<ExpectedPreset> presets = loadExpectedPresets();
    return presets;
}

} // namespace

TEST(FactoryPresets, EveryPresetHoldsTheDesignedValuesAndLoadsThemWhole) {
    // Has to be an ASSERT: with too few rows the loop below would index past the end of the
    // vector.
    ASSERT_EQ(expectedPresets().size(), size_t(kNumPrograms)) << "fixture not read";
    Plugin plugin;
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        SCOPED_TRACE(i);
        const ExpectedPreset& e = expectedPresets()[size_t(i)];
        EXPECT_STREQ(kFactoryPresets[i].name, e.name.c_str());
        EXPECT_EQ(kFactoryPresets[i].category, e.category);
        EXPECT_EQ(kFactoryPresets[i].values, e.values);

        // One instance steps through all the programs, so a value left over from program i - 1
        // shows up as a mismatch wherever the two presets differ.
        plugin->selectProgram(i);
        EXPECT_EQ(plugin->programs.currentProgram, i);
        EXPECT_EQ(plugin->currentParameters(), e.values);
    }
}

TEST(FactoryPresets, AllNinetySixNamesReachTheHostUncut) {
    ASSERT_EQ(expectedPresets().size(), size_t(kNumPrograms)) << "fixture not read";
    Plugin plugin;
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        SCOPED_TRACE(i);
        char text[64];
        // Leaves no zero byte in the buffer, so the comparison can succeed only if the call writes
        // its own terminator.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(plugin.dispatch(effGetProgramNameIndexed, i, 0, text), 1);
        EXPECT_STREQ(text, expectedPresets()[size_t(i)].name.c_str());
        // Program names are at most 23 characters: none is cut.
        EXPECT_LE(std::strlen(kFactoryPresets[i].name), 23u);
    }
}

TEST(FactoryPresets, EightCategoriesOfTwelveInTableOrder) {
    const char* const names[8] = {"POLYGON CHAMBERS",  "GEOMETRIC DRIVE",    "DRUM & PERC BODIES",
                                  "BASS & SUB SCULPT", "VOCALS & HARMONICS", "STEREO ORBITALS",
                                  "CINEMA & TEXTURE",  "EXTREME FRACTALS"};
    int32_t perCategory[8] = {};
    for (int32_t i = 0; i < kNumPrograms; ++i) {
        // The two ASSERTs guard the array index below: a category of 8 would write past
        // perCategory.
        ASSERT_GE(kFactoryPresets[i].category, 0);
        ASSERT_LT(kFactoryPresets[i].category, 8);
        EXPECT_EQ(kFactoryPresets[i].category, i / 12) << i;
        ++perCategory[kFactoryPresets[i].category];
    }
    // The counts catch a table of the wrong length: with 95 programs each entry could still match
    // i / 12, but category 7 would hold 11.
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(perCategory[k], 12) << k;
        EXPECT_STREQ(kPresetCategories[k], names[k]);
    }
}

TEST(FactoryPresets, DescriptionsAreTheEngineersNotes) {
    struct Note {
        int32_t index;
        const char* text;
    };
    const Note notes[] = {
        {0, "Five-sided glass chamber that blooms around synth chords and plucks."},
        {36, "Keeps <120Hz dead mono while upper bass harmonics swirl in 5-wall stereo."},
        {89, "Ultra-fast 5.2Hz spinning octagonal fold creating audio-rate sidebands."},
        {95, "Full-range dynamic morph sweeping from triangle to octagon on every hit."},
    };
    for (const Note& n : notes)
        EXPECT_STREQ(kFactoryPresets[n.index].description, n.text) << n.index;
}

TEST(FactoryPresets, SelectionClampsTheProgramNumber) {
    struct Case {
        int32_t requested;
        int32_t selected;
    };
    const Case cases[] = {{-5, 0}, {96, 95}, {200, 95}, {INT_MIN, 0}, {INT_MAX, 95}, {47, 47}};
    Plugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // Starts from a program other than the expected one, so an ignored request cannot pass.
        // Without this, the request for 200 would find 95 still selected from the case before.
        plugin->selectProgram(c.selected == 0 ? 50 : 0);
        plugin->selectProgram(c.requested);
        EXPECT_EQ(plugin->programs.currentProgram, c.selected);
        EXPECT_EQ(plugin->currentParameters(), parameterSetFromPreset(kFactoryPresets[c.selected]));
        // Sides run from 3 to 12 across the normalized range: 3 gives 0 and 12 gives 1.
        EXPECT_EQ(plugin->normalizedValue(kSides),
                  (kFactoryPresets[c.selected].values.Sides - 3.0f) / 9.0f);
    }
}

TEST(FactoryPresets, SelectionShowsThePresetThroughTheHostTexts) {
    Plugin plugin;
    plugin->selectProgram(11);
    EXPECT_EQ(plugin.display(kTuneMidi), "E3");
    EXPECT_EQ(plugin.display(kShapeMode), "Prism");
    // Half the range is 3 + 0.5 * 9 = 7.5 sides, so a preset can hold a fractional side count.
    EXPECT_FLOAT_EQ(plugin->normalizedValue(kSides), 0.5f);

    plugin->selectProgram(35);
    EXPECT_EQ(plugin.display(kSubLock), "OFF");
    EXPECT_EQ(plugin->normalizedValue(kSubLock), 0.0f);
}

TEST(FactoryPresets, SelectionSwitchesBypassOffAndForgetsTheHostName) {
    Plugin plugin(recordingHost);
    // Bypass is switched on first so that finding it off afterwards is the work of the selection.
    plugin->setParameterNormalized(kBypass, 1.0f);
    char name[] = "My Own Sound";
    plugin.dispatch(effSetProgramName, 0, 0, name);
    ASSERT_EQ(plugin.programName(), "My Own Sound");
    const uint32_t shownBefore = plugin->shownChanges.load();
    const ParameterSet otherSlot = plugin->history.otherSlot;
    // Drops the calls recorded during the setup above, so the count below covers the selection
    // alone.
    clearHostCalls();

    plugin->selectProgram(35);

    EXPECT_FALSE(plugin->currentParameters().Bypass);
    EXPECT_EQ(plugin->normalizedValue(kBypass), 0.0f);
    // With the stored name cleared, the name the host reads is the preset's own again.
    EXPECT_EQ(plugin->programs.programName[0], '\0');
    EXPECT_EQ(plugin.programName(), "Techno Rumble Box");
    EXPECT_NE(plugin->shownChanges.load(), shownBefore) << "the editor shows the new program";
    // A program change is not an edit: no host message, no undo step, no autosave, and
    // the other A/B slot keeps its values.
    EXPECT_EQ(countOf(audioMasterAutomate), 0);
    // These two checks are absolute, not compared with a value from before, so the setup must not
    // leave an undo step or a pending autosave either.
    EXPECT_TRUE(plugin->history.undoStack.empty());
    EXPECT_EQ(plugin->vault.autosaveCountdown, 0);
    EXPECT_EQ(plugin->history.otherSlot, otherSlot);
}

TEST(FactoryPresets, BrowserListFollowsTheCategoryFilter) {
    struct Case {
        int32_t category;
        int32_t count;
        int32_t first;
    };
    // Category -1 means no filter. Otherwise the list starts at category * 12, so category 3 gives
    // programs 36 to 47.
    const Case cases[] = {{-1, 96, 0}, {0, 12, 0}, {3, 12, 36}, {6, 12, 72}, {7, 12, 84}};
    Plugin plugin;
    EditorState editor(plugin->port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        editor.browserCategory = c.category;
        int32_t list[kNumPrograms];
        // Sets each entry to -1, which is no program number, so an entry left unwritten fails the
        // comparison.
        std::memset(list, 0xff, sizeof list);
        ASSERT_EQ(collectBrowserPresets(editor, list), c.count);
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(list[i], c.first + i);
    }
}

TEST(FactoryPresets, BrowserScrollsTheCurrentProgramToTheThirdRow) {
    struct Case {
        int32_t category;
        int32_t program;
        int32_t scroll;
    };
    // The expected scroll is the program's position in the filtered list minus 2, held between 0
    // and the list length minus 10. Program 50 unfiltered gives 48, and 95 gives 93, cut to 86. In
    // category 3, program 47 is at position 11, giving 9, cut to 2. Program 0 is not in that list
    // and gives 0.
    const Case cases[] = {
        {-1, 0, 0}, {-1, 2, 0}, {-1, 3, 1}, {-1, 50, 48}, {-1, 88, 86}, {-1, 95, 86},
        {3, 47, 2}, {3, 38, 0}, {3, 39, 1}, {3, 0, 0},    {6, 83, 2},
    };
    Plugin plugin;
    EditorState editor(plugin->port);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << " program " << c.program);
        editor.browserCategory = c.category;
        plugin->selectProgram(c.program);
        // 77 is none of the expected results, so the call must write the scroll position even
        // where the answer is 0.
        editor.browserScroll = 77;
        scrollBrowserToCurrentProgram(editor);
        EXPECT_EQ(editor.browserScroll, c.scroll);
    }
}
