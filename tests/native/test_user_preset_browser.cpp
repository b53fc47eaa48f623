// The browser's user presets as the editor drives them: saving through the name field,
// the ninth category's rows, loading as one undo step, deleting, and keys that stay in the
// field. Each test has a user folder of its own.
#include "editor/BrowserNavigation.h"
#include "editor/EditorSession.h"
#include "editor/HeaderLayout.h"
#include "editor/KeyRouting.h"
#include "editor/PresetBrowser.h"
#include "editor/UserPresetBrowser.h"
#include "editor/ValueEntry.h"
#include "editor/WindowsKeyCodes.h"
#include "plugin/PluginInstance.h"
#include "tests/common/PluginFixture.h"
#include "tests/stress/ScopedAppData.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Members are built in declaration order and destroyed in reverse, so the app data folder exists
// before the plugin is created and outlives it. The editor reference points into the session held
// by plugin->editor, so it is valid only as long as that session stays in place.
struct Browser {
    ScopedAppData appData;
    std::unique_ptr<PluginInstance> plugin = headlessInstance();
    EditorState& editor;
    // Hand-driven clock passed to the key handlers; tests move it forward with each key, so key
    // timing does not depend on how fast the test runs.
    uint64_t now = 100000;

    // The comma expression first stores the new session in the plugin, then binds the reference to
    // that session's state. Swapping the halves would dereference an empty pointer.
    Browser()
        : editor(
              (plugin->editor = makeEditorSession(plugin->port), editorStateOf(*plugin->editor))) {
        toggleBrowser(editor);
    }
    void type(const std::string& keys) {
        for (char c : keys)
            nameFieldChar(editor, c);
    }
    // Clears whatever the field opened with, so the name is exactly what is typed. The final '\r'
    // submits it, which can save, be refused, or move on to the replace question; callers check
    // which.
    void saveAs(const std::string& name) {
        toggleSaveField(editor);
        editor.nameField.text.clear();
        type(name + "\r");
    }
    // Only builds the path and creates nothing. Tests also use file("x").parent_path() to reach
    // the preset folder itself.
    fs::path file(const std::string& name) const {
        return fs::path(appData.path()) / "OrvaneAudio" / "Presets" / (name + ".ovtx");
    }
    std::wstring topBarLabel() const {
        TopBarButtonView views[kTopBarButtonCount];
        layoutTopBar(headerStateOf(editor), views);
        return views[1].label;
    }
};

} // namespace

TEST(UserPresetBrowser, SaveListLoadAndUndoTheLoad) {
    Browser b;
    b.plugin->setParameterNormalized(kMix, 0.25f);
    b.saveAs("Warm Pad");
    ASSERT_TRUE(fs::exists(b.file("Warm Pad")));
    EXPECT_FALSE(b.editor.nameField.open());
    EXPECT_TRUE(showingUserPresets(b.editor)) << "the browser shows where the preset went";
    ASSERT_EQ(b.editor.userPresets.entries.size(), 1u);
    EXPECT_EQ(presetBrowserStateOf(b.editor).userCount, 1);
    EXPECT_EQ(b.topBarLabel(), L"USER  Warm Pad  ^");

    b.plugin->selectProgram(30); // another sound, another name
    EXPECT_NE(b.topBarLabel().substr(0, 4), L"USER");
    // Mix and the undo depth are read after program 30 is selected, so the later checks measure
    // the user preset load alone.
    const float mixOf30 = b.plugin->normalizedValue(kMix);
    const size_t steps = b.plugin->history.undoStack.size();
    ASSERT_TRUE(browserChooseCategory(b.editor, kBrowserUserCategory + 1));
    ASSERT_TRUE(browserChooseRow(b.editor, 0));
    EXPECT_FLOAT_EQ(b.plugin->normalizedValue(kMix), 0.25f);
    EXPECT_EQ(b.topBarLabel(), L"USER  Warm Pad  ^");
    EXPECT_EQ(b.plugin->history.undoStack.size(), steps + 1) << "the load is one undo step";
    EXPECT_EQ(b.plugin->currentProgram(), 0) << "the host still hears a factory program";

    b.plugin->history.undo();
    EXPECT_FLOAT_EQ(b.plugin->normalizedValue(kMix), mixOf30);
    // Reads the stored program number, which undo must restore along with the parameters, not only
    // the sound.
    EXPECT_EQ(b.plugin->programs.currentProgram, 30);
    EXPECT_NE(b.topBarLabel().substr(0, 4), L"USER");
}

TEST(UserPresetBrowser, RefusedNamesStayInTheFieldWithTheirReason) {
    Browser b;
    for (const char* name : {"CON", " lead", "..."}) {
        SCOPED_TRACE(name);
        b.saveAs(name);
        EXPECT_TRUE(b.editor.nameField.open());
        EXPECT_FALSE(b.editor.nameField.message.empty());
        // is_empty throws when the folder is missing, so this needs the folder to exist even
        // though the name was refused.
        EXPECT_TRUE(fs::is_empty(b.file("x").parent_path()));
        closeNameField(b.editor);
    }
    // Characters a name cannot hold are never typed, and 23 is the most.
    toggleSaveField(b.editor);
    // The field is not cleared first, so text left from a refused name would show up in the next
    // check. The eight punctuation characters are dropped and six letters remain.
    b.type("A/B:C*D?<E>|\"F");
    EXPECT_EQ(b.editor.nameField.text, "ABCDEF");
    // With six letters already in the field, only 17 of these 30 characters fit before the limit
    // of 23.
    b.type(std::string(30, 'x'));
    EXPECT_EQ(b.editor.nameField.text.size(), 23u);
}

TEST(UserPresetBrowser, AnExistingNameAsksBeforeItIsReplacedAndDeleteAsksToo) {
    Browser b;
    b.plugin->setParameterNormalized(kDrive, 0.1f);
    b.saveAs("Bass One");
    b.plugin->setParameterNormalized(kDrive, 0.9f);
    // Differs from the saved name only in case, so the Return inside saveAs raises the question
    // instead of writing; the separate Return below answers it.
    b.saveAs("bass one");
    EXPECT_EQ(b.editor.nameField.mode, NameFieldMode::ConfirmReplace);
    nameFieldChar(b.editor, '\r');
    EXPECT_FALSE(b.editor.nameField.open());
    ASSERT_EQ(b.editor.userPresets.entries.size(), 1u) << "one preset, whatever the case";
    EXPECT_NEAR(b.editor.userPresets.entries[0].values.Drive, 0.9f, 1e-5f);

    // Escape keeps the file; Return after DELETE removes it.
    ASSERT_EQ(highlightedUserPreset(b.editor), 0);
    askToDeleteHighlighted(b.editor);
    EXPECT_EQ(b.editor.nameField.mode, NameFieldMode::ConfirmDelete);
    EXPECT_TRUE(editorWindowKeyDown(b.editor, windowsKeyStroke(0x1B, false), b.now += 300));
    EXPECT_FALSE(b.editor.nameField.open());
    EXPECT_EQ(b.editor.userPresets.entries.size(), 1u);
    askToDeleteHighlighted(b.editor);
    nameFieldChar(b.editor, '\r');
    EXPECT_TRUE(b.editor.userPresets.entries.empty());
    // Checks the disk as well as the list: the file is gone while its folder stays.
    EXPECT_TRUE(fs::is_empty(b.file("x").parent_path()));
}

TEST(UserPresetBrowser, AnUnreadableFileIsListedButNeverLoaded) {
    Browser b;
    // Nothing has been saved in this test, and ofstream does not create missing folders.
    fs::create_directories(b.file("x").parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // refresh reads the folder.
    std::ofstream(b.file("Broken")) << "not a state text";
    refreshUserPresets(b.editor);
    browserChooseCategory(b.editor, kBrowserUserCategory + 1);
    const PresetBrowserState state = presetBrowserStateOf(b.editor);
    ASSERT_EQ(state.userVisible, 1);
    EXPECT_TRUE(state.userRows[0].greyed);
    const ParameterSet before = b.plugin->currentParameters();
    EXPECT_FALSE(browserChooseRow(b.editor, 0));
    EXPECT_EQ(b.plugin->currentParameters(), before);
    // A refused load must not leave an undo step that would restore nothing.
    EXPECT_TRUE(b.plugin->history.undoStack.empty());
}

TEST(UserPresetBrowser, KeysTypedIntoTheFieldReachNeitherTheHostNorTheValueEntry) {
    Browser b;
    // Gives the value entry a target first, so a leaked '4' would have somewhere to land.
    targetValueEntry(b.editor.valueEntry, kDrive, editorTickNow());
    const float drive = b.plugin->normalizedValue(kDrive);
    toggleSaveField(b.editor);
    b.editor.nameField.text.clear();
    EXPECT_EQ(hostKeyDown(b.editor, '4', 0, 0, b.now += 300), 1);
    EXPECT_EQ(hostKeyDown(b.editor, ' ', 0, 0, b.now += 300), 1) << "not the host's play";
    EXPECT_EQ(hostKeyDown(b.editor, 'z', 0, 8, b.now += 300), 1) << "not an undo";
    // On the window route a key arrives as a key-down and then a character. The key-down is
    // consumed without adding text, and the character adds the 'k', so the field ends as "4 zk"
    // with a single k.
    EXPECT_TRUE(editorWindowKeyDown(b.editor, windowsKeyStroke('K', false), b.now += 300));
    EXPECT_TRUE(editorWindowChar(b.editor, 'k', b.now += 1));
    EXPECT_EQ(b.editor.nameField.text, "4 zk");
    EXPECT_TRUE(b.editor.valueEntry.text.empty());
    EXPECT_EQ(b.plugin->normalizedValue(kDrive), drive);
}
