/*
 * Carries out the editor's program changes and the preset browser's actions on the category,
 * scroll position and open flag held in EditorState. The factory list is rebuilt from the category
 * at each use, so a list position means something only under the current filter. While user
 * presets are showing, stepping, scrolling and row choice work on those instead. Factory programs
 * are loaded through selectProgramFromEditor, which takes the undo snapshot before the change and
 * announces it afterwards.
 */
#include "editor/BrowserNavigation.h"
#include "editor/EditAnnouncements.h"
#include "editor/UserPresetBrowser.h"
#include <algorithm>

namespace {

int32_t positionInList(const int32_t* list, int32_t count, int32_t program) {
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == program) return i;
    return -1;
}

} // namespace

int32_t collectBrowserPresets(const EditorState& editor, int32_t* out) {
    int32_t count = 0;
    for (int32_t i = 0; i < kNumPrograms; ++i)
        if (editor.browserCategory < 0 || kFactoryPresets[i].category == editor.browserCategory)
            out[count++] = i;
    return count;
}

void scrollBrowserToCurrentProgram(EditorState& editor) {
    if (showingUserPresets(editor)) {
        const int32_t k = std::max(highlightedUserPreset(editor), 0);
        editor.browserScroll = std::min(
            browserMaxScroll(int32_t(editor.userPresets.entries.size())), std::max(0, k - 2));
        return;
    }
    int32_t list[kNumPrograms];
    const int32_t count = collectBrowserPresets(editor, list);
    // A program outside the chosen category counts as position 0, which sends the list to its top.
    const int32_t pos = std::max(positionInList(list, count, editor.port.currentProgram()), 0);
    // Position 5 of 12 aims for scroll 3, but the last full page starts at 2, so 2 wins.
    editor.browserScroll = std::min(browserMaxScroll(count), std::max(0, pos - 2));
}

void selectProgramFromEditor(EditorState& editor, int32_t program) {
    // An accidental click on a program is one Ctrl+Z away.
    editor.port.pushUndoSnapshot();
    editor.port.selectProgram(program);
    editor.port.announceDisplay();
}

void stepProgramFromEditor(EditorState& editor, int32_t direction) {
    // Going back adds kNumPrograms - 1 instead of subtracting 1, which keeps the remainder from
    // going negative: program 0 steps to the last one.
    const int32_t next =
        (editor.port.currentProgram() + (direction < 0 ? kNumPrograms - 1 : 1)) % kNumPrograms;
    selectProgramFromEditor(editor, next);
    if (editor.browserOpen) scrollBrowserToCurrentProgram(editor);
}

void toggleBrowser(EditorState& editor) {
    editor.browserOpen = !editor.browserOpen;
    closeNameField(editor);
    if (!editor.browserOpen) return;
    // Refreshed before scrolling, because the scroll limit is taken from the number of user
    // entries.
    refreshUserPresets(editor);
    scrollBrowserToCurrentProgram(editor);
}

void closeBrowser(EditorState& editor) {
    editor.browserOpen = false;
    closeNameField(editor);
}

bool browserStepProgram(EditorState& editor, int32_t direction) {
    if (showingUserPresets(editor)) return browserStepUserPreset(editor, direction);
    int32_t list[kNumPrograms];
    const int32_t count = collectBrowserPresets(editor, list);
    // Also keeps the remainders below from dividing by zero.
    if (count <= 0) return false;
    const int32_t pos = positionInList(list, count, editor.port.currentProgram());
    int32_t next;
    if (direction < 0)
        next = (std::max(pos, 0) - 1 + count) % count;
    else
        next = pos < 0 ? 0 : (pos + 1) % count;
    selectProgramFromEditor(editor, list[next]);
    scrollBrowserToCurrentProgram(editor);
    return true;
}

bool browserWheelScroll(EditorState& editor, bool up) {
    int32_t list[kNumPrograms];
    const int32_t count = showingUserPresets(editor) ? int32_t(editor.userPresets.entries.size())
                                                     : collectBrowserPresets(editor, list);
    int32_t& scroll = editor.browserScroll;
    const int32_t before = scroll;
    scroll = browserScrollAfterWheel(scroll, count, up);
    return scroll != before;
}

bool browserChooseCategory(EditorState& editor, int32_t row) {
    if (row < 0 || row >= kBrowserCategoryRows) return false;
    // Row 0 becomes -1, which means no filter; the last row becomes kBrowserUserCategory.
    editor.browserCategory = row - 1;
    editor.browserScroll = 0;
    return true;
}

bool browserChooseRow(EditorState& editor, int32_t visibleRow) {
    if (showingUserPresets(editor)) return browserChooseUserRow(editor, visibleRow);
    if (visibleRow < 0 || visibleRow >= kBrowserVisibleRows) return false;
    int32_t list[kNumPrograms];
    const int32_t count = collectBrowserPresets(editor, list);
    // Visible row 3 at scroll 10 is list entry 13; a row past the list's end is refused below.
    const int32_t k = visibleRow + editor.browserScroll;
    if (k < 0 || k >= count) return false;
    selectProgramFromEditor(editor, list[k]);
    return true;
}
