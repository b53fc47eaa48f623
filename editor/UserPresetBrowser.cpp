/*
 * Runs the user category and the name field on state kept in EditorState: the cached preset list,
 * the scroll position and the field's mode, text and message. Return in the field saves, replaces
 * or deletes depending on the mode, and a save that meets an existing name turns into a question
 * that a second Return confirms. The list is a copy of the folder's contents, so it is refreshed
 * after a save or a delete, before anything searches it.
 */
#include "editor/UserPresetBrowser.h"
#include "editor/BrowserLayout.h"
#include "editor/BrowserNavigation.h"
#include "editor/EditAnnouncements.h"
#include "editor/EditorActions.h"
#include <algorithm>

namespace {

const std::vector<UserPresetEntry>& entries(const EditorState& editor) {
    return editor.userPresets.entries;
}

bool typesIntoName(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '_' || c == '.' || c == '(' || c == ')' || c == '&' || c == '+' ||
           c == '#';
}

// Reads the preset's file again by name instead of relying on the list, so a file that no longer
// loads gives false. The display is announced only after the port has accepted the state.
bool loadEntry(EditorState& editor, const UserPresetEntry& entry) {
    if (!entry.readable()) return false;
    const PresetLoadResult file = loadUserPreset(userPresetFolder(), entry.name);
    if (!file.loaded || !editor.port.loadUserPreset(file.stateText, entry.name)) return false;
    editor.port.announceDisplay();
    return true;
}

// Shows the user category scrolled to `name`.
void showUserPreset(EditorState& editor, const std::string& name) {
    editor.browserCategory = kBrowserUserCategory;
    const auto& list = entries(editor);
    int32_t pos = 0;
    for (int32_t i = 0; i < int32_t(list.size()); ++i)
        if (samePresetName(list[size_t(i)].name, name)) pos = i;
    // Keeps two rows of context above the preset: index 7 scrolls to 5, index 1 to 0. Near the end
    // browserMaxScroll caps the value, and a name not found scrolls to the top.
    editor.browserScroll = std::min(browserMaxScroll(int32_t(list.size())), std::max(0, pos - 2));
}

// The first Return calls this with `replace` false. If the name exists, the field turns to
// ConfirmReplace, and the next Return comes back with `replace` true.
void save(EditorState& editor, bool replace) {
    PresetNameField& field = editor.nameField;
    const PresetSaveResult result =
        saveUserPreset(userPresetFolder(), field.text, editor.port.stateText(), replace);
    switch (result.outcome) {
    case PresetSaveOutcome::Saved: {
        // The copy is needed because closeNameField resets the field that `field` refers to, while
        // the name is still used afterwards.
        const std::string name = field.text;
        editor.port.nameUserPreset(name); // what plays is that preset now
        closeNameField(editor);
        refreshUserPresets(editor);
        showUserPreset(editor, name);
        return;
    }
    case PresetSaveOutcome::Exists:
        field.mode = NameFieldMode::ConfirmReplace;
        field.message = "REPLACE? RETURN TO CONFIRM \xB7 ESC TO CANCEL";
        return;
    case PresetSaveOutcome::BadName:
    case PresetSaveOutcome::BadText:
    case PresetSaveOutcome::WriteFailed:
        // Going back to Naming keeps the typed text, so the name can be corrected, even when the
        // failure came from a confirmed replace.
        field.mode = NameFieldMode::Naming;
        field.message = result.message;
        return;
    }
}

} // namespace

void refreshUserPresets(EditorState& editor) {
    editor.userPresets = listUserPresets(userPresetFolder());
}

bool showingUserPresets(const EditorState& editor) {
    return editor.browserCategory == kBrowserUserCategory;
}

int32_t highlightedUserPreset(const EditorState& editor) {
    const std::string& shown = editor.port.userPresetName();
    if (!showingUserPresets(editor) || shown.empty()) return -1;
    const auto& list = entries(editor);
    for (int32_t i = 0; i < int32_t(list.size()); ++i)
        if (samePresetName(list[size_t(i)].name, shown)) return i;
    return -1;
}

bool browserChooseUserRow(EditorState& editor, int32_t visibleRow) {
    if (visibleRow < 0 || visibleRow >= kBrowserVisibleRows) return false;
    const int32_t k = visibleRow + editor.browserScroll;
    const auto& list = entries(editor);
    if (k < 0 || k >= int32_t(list.size())) return false;
    return loadEntry(editor, list[size_t(k)]);
}

bool browserStepUserPreset(EditorState& editor, int32_t direction) {
    const auto& list = entries(editor);
    const int32_t count = int32_t(list.size());
    if (count == 0) return false;
    const int32_t at = highlightedUserPreset(editor);
    // Without a highlighted preset the start lies just outside the list. With 5 presets, Up gives
    // (5 + 4) % 5 = 4, the last, and Down gives (-1 + 1) % 5 = 0, the first.
    int32_t k = at < 0 ? (direction < 0 ? count : -1) : at;
    // At most one full round, so a list of only unreadable presets ends with false instead of
    // looping forever.
    for (int32_t tries = 0; tries < count; ++tries) {
        k = (k + (direction < 0 ? count - 1 : 1)) % count;
        if (!list[size_t(k)].readable()) continue;
        const std::string name = list[size_t(k)].name;
        // A readable entry that fails to load ends the step; the presets after it are not tried.
        if (!loadEntry(editor, list[size_t(k)])) return false;
        showUserPreset(editor, name);
        return true;
    }
    return false;
}

void toggleSaveField(EditorState& editor) {
    PresetNameField& field = editor.nameField;
    if (field.mode == NameFieldMode::Naming) {
        closeNameField(editor);
        return;
    }
    // Also reached from a pending question, which is dropped in favour of naming.
    field.mode = NameFieldMode::Naming;
    field.text = editor.port.userPresetName(); // saving again under the same name is one Return
    field.message.clear();
}

void askToDeleteHighlighted(EditorState& editor) {
    const int32_t k = highlightedUserPreset(editor);
    if (k < 0) return;
    PresetNameField& field = editor.nameField;
    field.mode = NameFieldMode::ConfirmDelete;
    // The question keeps the name, not the index, so Return deletes the preset that was asked
    // about even if the list or the highlight has changed since.
    field.text = entries(editor)[size_t(k)].name;
    field.message = "DELETE? RETURN TO CONFIRM \xB7 ESC TO CANCEL";
}

void closeNameField(EditorState& editor) {
    editor.nameField = PresetNameField{};
}

bool nameFieldChar(EditorState& editor, int32_t c) {
    PresetNameField& field = editor.nameField;
    if (!field.open()) return false;
    if (c == 13 || c == 10) {
        if (field.mode == NameFieldMode::ConfirmDelete) {
            removeUserPreset(userPresetFolder(), field.text);
            closeNameField(editor);
            refreshUserPresets(editor);
        } else {
            save(editor, field.mode == NameFieldMode::ConfirmReplace);
        }
        return true;
    }
    if (field.mode != NameFieldMode::Naming) return true; // a question waits for Return or Escape
    if (c == 8) {
        if (!field.text.empty()) field.text.pop_back();
    } else if (typesIntoName(c) && int32_t(field.text.size()) < kUserPresetNameMax) {
        field.text += char(c);
    }
    // Any key clears an earlier refusal, including one that types nothing or comes when the name
    // is full.
    field.message.clear();
    return true;
}
