// The undo/redo history and the A/B compare slots.
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "vst2/Vst2Plugin.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Building and editing a plug-in may reach the host as well, so the test that reads this count
// clears it after its setup.
int gHostCallCount = 0;

intptr_t countingHost(AEffect*, int32_t, int32_t, intptr_t, void*, float) {
    ++gHostCallCount;
    return 0;
}

// A set that differs from its neighbours in a continuous value, a mode and a switch.
void makeDistinct(PluginInstance& p, int k) {
    // Drive alone tells any two sets apart for k from 0 to 100; the mode repeats after 4 steps and
    // the switch after 2. For k = 7 the three values are 0.07, 1.0 and on.
    p.setParameterNormalized(kDrive, float(k) / 100.0f);
    p.setParameterNormalized(kShapeMode, float(k % 4) / 3.0f);
    p.setParameterNormalized(kSubLock, k % 2 ? 1.0f : 0.0f);
}

// The expected set goes through the same setters on a fresh plug-in, so it is rounded in the same
// way and whole sets compare exactly. This holds only if the tested plug-in had no other parameter
// changed.
ParameterSet distinctSet(int k) {
    Plugin scratch;
    makeDistinct(*scratch, k);
    return scratch->currentParameters();
}

} // namespace

TEST(UndoSlots, HistoryKeepsTheLastFortySnapshots) {
    Plugin plugin;
    for (int k = 1; k <= 45; ++k) {
        makeDistinct(*plugin, k);
        plugin->history.pushUndoSnapshot();
    }
    // Set 46 is live but was never pushed. Of the 45 pushed sets, 1 to 5 have dropped out, so the
    // first undo must give 45 and the fortieth 6.
    makeDistinct(*plugin, 46);
    EXPECT_EQ(plugin->history.undoStack.size(), 40u);

    for (int k = 45; k >= 6; --k) {
        plugin->history.undo();
        ASSERT_EQ(plugin->currentParameters(), distinctSet(k)) << "undo to snapshot " << k;
        EXPECT_FLOAT_EQ(plugin.hostValue(kDrive), float(k) / 100.0f);
    }
    EXPECT_TRUE(plugin->history.undoStack.empty());
    plugin->history.undo();
    EXPECT_EQ(plugin->currentParameters(), distinctSet(6)) << "a 41st undo changes nothing";
    // Each of the 40 undos put the set it replaced on the redo stack; the undo on an empty stack
    // must add nothing there.
    EXPECT_EQ(plugin->history.redoStack.size(), 40u);
}

TEST(UndoSlots, RedoReturnsExactlyTheUndoneSet) {
    Plugin plugin;
    makeDistinct(*plugin, 1);
    plugin->history.pushUndoSnapshot();
    makeDistinct(*plugin, 2);
    // An edit made after the last snapshot: undo has to save the live set itself, or redo could
    // not bring this value back.
    plugin->setParameterNormalized(kOutTrim, 0.9f);
    const ParameterSet beforeUndo = plugin->currentParameters();

    plugin->history.undo();
    EXPECT_EQ(plugin->currentParameters(), distinctSet(1));
    plugin->history.redo();
    EXPECT_EQ(plugin->currentParameters(), beforeUndo);
    EXPECT_FLOAT_EQ(plugin.hostValue(kOutTrim), 0.9f);
    EXPECT_EQ(plugin->history.undoStack.size(), 1u);
    EXPECT_TRUE(plugin->history.redoStack.empty());

    plugin->history.redo();
    EXPECT_EQ(plugin->currentParameters(), beforeUndo) << "nothing left to redo";
}

TEST(UndoSlots, NewSnapshotDiscardsTheRedoHistory) {
    Plugin plugin;
    for (int k = 1; k <= 3; ++k) {
        makeDistinct(*plugin, k);
        plugin->history.pushUndoSnapshot();
    }
    // The live set equals the newest snapshot, so the first undo returns to set 3 without a
    // visible change and the second reaches set 2.
    plugin->history.undo();
    plugin->history.undo();
    ASSERT_EQ(plugin->history.redoStack.size(), 2u);
    plugin->history.pushUndoSnapshot();
    EXPECT_TRUE(plugin->history.redoStack.empty());
    const ParameterSet now = plugin->currentParameters();
    plugin->history.redo();
    EXPECT_EQ(plugin->currentParameters(), now);
}

TEST(UndoSlots, SwitchingTwiceReturnsToSlotA) {
    Plugin plugin;
    // Taken before the first edit, because slot B is expected to hold this untouched set.
    const ParameterSet program0 = plugin->currentParameters();
    makeDistinct(*plugin, 7);
    const ParameterSet slotA = plugin->currentParameters();

    plugin->history.switchSlot();
    EXPECT_TRUE(plugin->history.slotBActive);
    EXPECT_EQ(plugin->currentParameters(), program0) << "B starts as program 0";
    EXPECT_EQ(plugin->history.otherSlot, slotA);
    EXPECT_FLOAT_EQ(plugin.hostValue(kDrive), program0.Drive);

    plugin->history.switchSlot();
    EXPECT_FALSE(plugin->history.slotBActive);
    EXPECT_EQ(plugin->currentParameters(), slotA);
    EXPECT_FLOAT_EQ(plugin.hostValue(kDrive), 0.07f);
}

TEST(UndoSlots, CopyThenSwitchShowsSlotBWithTheSameValues) {
    Plugin plugin;
    makeDistinct(*plugin, 9);
    const ParameterSet slotA = plugin->currentParameters();
    plugin->history.copySlotToOther();
    EXPECT_FALSE(plugin->history.slotBActive);
    EXPECT_EQ(plugin->currentParameters(), slotA);

    plugin->history.switchSlot();
    EXPECT_TRUE(plugin->history.slotBActive);
    EXPECT_EQ(plugin->currentParameters(), slotA);
    EXPECT_EQ(plugin->history.otherSlot, slotA);
}

TEST(UndoSlots, ProgramChangeInSlotBLeavesSlotAAlone) {
    Plugin plugin;
    makeDistinct(*plugin, 3);
    const ParameterSet slotA = plugin->currentParameters();
    plugin->history.switchSlot();
    plugin->selectProgram(60);
    EXPECT_EQ(plugin->currentParameters(), parameterSetFromPreset(kFactoryPresets[60]));
    EXPECT_EQ(plugin->history.otherSlot, slotA);

    plugin->history.switchSlot();
    EXPECT_EQ(plugin->currentParameters(), slotA);
    EXPECT_EQ(plugin->history.otherSlot, parameterSetFromPreset(kFactoryPresets[60]));
}

TEST(UndoSlots, SlotsAndHistoryNeverTalkToTheHostButReachTheEngine) {
    Plugin plugin(countingHost);
    makeDistinct(*plugin, 5);
    plugin->history.pushUndoSnapshot();
    makeDistinct(*plugin, 6);
    gHostCallCount = 0;

    plugin->history.switchSlot();
    const ParameterSet slotB = plugin->currentParameters();
    for (int32_t i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(plugin.hostValue(i), plugin->normalizedValue(i));
    float silence[64] = {};
    float outL[64], outR[64];
    float* ins[2] = {silence, silence};
    float* outs[2] = {outL, outR};
    // One block has to run before the engine's own copy of the parameters is compared with the
    // slot's.
    plugin.effect->processReplacing(plugin.effect, ins, outs, 64);
    EXPECT_EQ(plugin->audio.engine.engineParams, slotB);

    plugin->history.copySlotToOther();
    plugin->history.undo();
    plugin->history.redo();
    plugin->history.switchSlot();
    EXPECT_EQ(gHostCallCount, 0);
    EXPECT_EQ(plugin->vault.autosaveCountdown, 0);
    // One push, then undo takes it off and redo puts it back: the stack ends at one entry again.
    EXPECT_EQ(plugin->history.undoStack.size(), 1u) << "switching and copying take no snapshot";
}
