#pragma once
#include "editor/EditorState.h"

// The editor's whole-set actions, each followed by the host notices the user's change
// calls for. User-interface thread only.

// Sets redrawPending and asks the window (if one is open) to repaint.
void repaintEditor(EditorState& editor);
// Asks the window, if one is open, to repaint (nothing without an editor window).
void requestRepaint(EditorState& editor);

// Each answers how many parameters it announced to the host.
int32_t editorUndo(EditorState& editor);
int32_t editorRedo(EditorState& editor);
int32_t editorSwitchSlot(EditorState& editor);
int32_t editorCopySlot(EditorState& editor);
// RECOVER: the vault's state after an undo snapshot (nothing when there is none).
int32_t editorRecover(EditorState& editor);
