/*
 * Checks the snapshots from which the preset browser and the control panels are drawn. A test
 * changes a headless instance and an EditorState built on its port, then takes one snapshot, which
 * must combine what both hold at that moment.
 */
#include "editor/ControlPanels.h"
#include "editor/PresetBrowser.h"
#include "plugin/PluginInstance.h"

#include "tests/common/PluginFixture.h"
#include <gtest/gtest.h>

#include <memory>

// What the sections draw is taken from the instance in one step per paint.
TEST(SectionState, BrowserStateListsTheChosenCategory) {
    auto instance = headlessInstance();
    EditorState editor(instance->port);
    instance->selectProgram(30);
    editor.browserCategory = 2;
    editor.browserScroll = 2;
    editor.hover.browserRow = 4;
    const PresetBrowserState state = presetBrowserStateOf(editor);
    EXPECT_EQ(state.currentProgram, 30);
    // Category 2 gives twelve programs, 24 to 35. The list holds program numbers, not positions,
    // and the assertion bounds the loop's index.
    ASSERT_EQ(state.count, 12);
    for (int32_t i = 0; i < state.count; ++i)
        EXPECT_EQ(state.list[i], 24 + i);
    EXPECT_EQ(state.scroll, 2);
    EXPECT_EQ(state.hover.browserRow, 4);

    // A category of -1 lifts the filter, so the count goes from 12 to 96.
    editor.browserCategory = -1;
    EXPECT_EQ(presetBrowserStateOf(editor).count, 96);
}

TEST(SectionState, PanelStateCarriesValuesHoverAndTheTypedEntry) {
    auto instance = headlessInstance();
    EditorState editor(instance->port);
    instance->setParameterNormalized(kTone, 0.25f);
    editor.hover.knob = 11;
    editor.dragKnob = 3;
    editor.valueEntry.paramIndex = kTone;
    editor.valueEntry.text = "-50";
    const ControlPanelState state = controlPanelStateOf(editor);
    EXPECT_EQ(state.normalized[kTone], 0.25f);
    // In the parameter's own units 0.25 becomes 2 * 0.25 - 1 = -0.5. The typed text travels
    // separately.
    EXPECT_FLOAT_EQ(state.params.Tone, -0.5f);
    EXPECT_EQ(state.hover.knob, 11);
    EXPECT_EQ(state.dragKnob, 3);
    EXPECT_EQ(state.entry.paramIndex, kTone);
    EXPECT_EQ(state.entry.text, "-50");
}
