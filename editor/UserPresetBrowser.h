#pragma once
// The browser's user presets: the ninth category, loading a row, and saving and deleting
// through the header's one-line name field. Portable; user-interface thread only.
#include "editor/EditorState.h"
#include <cstdint>

// The user's Presets folder listed anew (the browser opens, a preset was saved or deleted).
void refreshUserPresets(EditorState& editor);
bool showingUserPresets(const EditorState& editor);
// The list index of the user preset the top bar names, when the user category lists it;
// -1 otherwise. DELETE is offered for it.
int32_t highlightedUserPreset(const EditorState& editor);

// A visible row of the user category: a readable preset loads as one undo step under its
// name and the host hears UpdateDisplay; an unreadable one never loads. False for an empty
// or unreadable row.
bool browserChooseUserRow(EditorState& editor, int32_t visibleRow);
// Up (-1) and Down (+1) through the readable user presets, wrapping.
bool browserStepUserPreset(EditorState& editor, int32_t direction);

// SAVE opens the field (a second press closes it); DELETE asks about the highlighted preset.
void toggleSaveField(EditorState& editor);
void askToDeleteHighlighted(EditorState& editor);
void closeNameField(EditorState& editor);
// A character for the field: letters, digits, space and -_.()&+# type; 8 erases; 13 saves,
// replaces or deletes (an existing name asks first). True: the field took it (it takes
// every key while open).
bool nameFieldChar(EditorState& editor, int32_t character);
