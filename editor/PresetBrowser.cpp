/*
 * Flattens the live editor state into one snapshot, so the overlay can be drawn without searching
 * the preset collections again. Filtering, scrolling and text formatting for the user category
 * happen here, while factory rows stay as preset indices that the drawing code formats.
 */
#include "editor/PresetBrowser.h"
#include "editor/BrowserNavigation.h"
#include "editor/UserPresetBrowser.h"

PresetBrowserState presetBrowserStateOf(const EditorState& editor) {
    PresetBrowserState state;
    state.category = editor.browserCategory;
    state.currentProgram = editor.port.currentProgram();
    state.count = collectBrowserPresets(editor, state.list);
    state.scroll = editor.browserScroll;
    state.hover = editor.hover;

    const auto& users = editor.userPresets.entries;
    state.userCount = int32_t(users.size());
    state.userCategory = showingUserPresets(editor);
    const int32_t highlighted = highlightedUserPreset(editor);
    state.deleteShown = highlighted >= 0;
    if (state.userCategory) {
        for (int32_t l = 0; l < kBrowserVisibleRows; ++l) {
            const int32_t k = editor.browserScroll + l;
            if (k >= state.userCount) break;
            state.userRows[l] = userPresetRowTexts(users[size_t(k)]);
            state.userVisible = l + 1;
            if (k == highlighted) state.userHighlighted = l;
        }
        const int32_t hovered =
            editor.hover.browserRow >= 0 ? editor.browserScroll + editor.hover.browserRow : -1;
        // A hovered row wins only if it holds a preset. With scroll 5, row 2 hovered and 6
        // presets, index 7 is past the end, so the highlighted preset is described instead; with
        // neither, the note stays empty.
        const int32_t noted = hovered >= 0 && hovered < state.userCount ? hovered : highlighted;
        if (noted >= 0) formatUserPresetNote(users[size_t(noted)], state.userNote, 256);
    }
    state.nameMode = editor.nameField.mode;
    widenText(editor.nameField.text.c_str(), state.nameText, kUserPresetNameTextSize);
    widenText(editor.nameField.message.c_str(), state.nameMessage, 64);
    return state;
}
