#pragma once
#include "editor/BrowserLayout.h"
#include "editor/EditorState.h"
#include "plugin/FactoryPresets.h"
#include <cstdint>

// The preset browser's actions and the editor's program changes. Every program change
// made here tells the host to re-read names and values. User-interface thread only.

// A program chosen in the editor (arrows, browser, Up and Down): one undo step, then
// loaded and announced to the host.
void selectProgramFromEditor(EditorState& editor, int32_t program);
// "<" and ">": the previous or next of the 96 programs, wrapping; keeps an open browser
// scrolled to it.
void stepProgramFromEditor(EditorState& editor, int32_t direction);

// Opening rescrolls to the current program; closing keeps category and scroll.
void toggleBrowser(EditorState& editor);
void closeBrowser(EditorState& editor);
// Up (-1) and Down (+1) through the filtered list, wrapping.
// Down with the current program outside the list selects its first row, Up its last.
// False for an empty list.
bool browserStepProgram(EditorState& editor, int32_t direction);
// One wheel step: two rows up or down within the list; false at either end.
bool browserWheelScroll(EditorState& editor, bool up);
// A category row (0 = all presets, 1..8 = a category, 9 = the user presets) filters the
// list from its top; false for rows below the tenth.
bool browserChooseCategory(EditorState& editor, int32_t row);
// A visible list row (0..9) loads its preset after an undo snapshot; false for an empty
// row.
bool browserChooseRow(EditorState& editor, int32_t visibleRow);

// The preset browser's list: the programs of the chosen category (all of them for -1), in
// program order, into `out` (room for kNumPrograms); answers the count.
int32_t collectBrowserPresets(const EditorState& editor, int32_t* out);
// Scrolls the list so the current program shows, two rows below the top where it can.
void scrollBrowserToCurrentProgram(EditorState& editor);
