#pragma once
#include "editor/EditorState.h"
#include "plugin/ParameterTable.h"
#include <cstdint>

// What the editor tells the host about changes the user made. Changes that came from the
// host itself are never echoed back. User-interface thread only.

// A touch gesture on one parameter (audioMasterBeginEdit / audioMasterEndEdit), so that
// touch automation records a drag or a typed value as one gesture.
void beginParameterGesture(EditorState& editor, int32_t index);
void endParameterGesture(EditorState& editor, int32_t index);

// The gesture of a drag, opened at the press and closed at its end: the knob's parameter,
// or Sides and StarTeeth for the polygon well. Opening closes any gesture still open.
void openDragGesture(EditorState& editor, int32_t firstIndex, int32_t secondIndex = -1);
void closeDragGesture(EditorState& editor);

struct NormalizedValues {
    float values[kNumParameters];
};
NormalizedValues captureNormalizedValues(const EditorState& editor);
// After a whole set was replaced by the user (undo, redo, A/B, copy, recover): one
// automation message for each parameter whose value changed, inside its own gesture.
// Answers how many were sent.
int32_t announceChangedParameters(EditorState& editor, const NormalizedValues& before);
// After the editor changed its size (the zoom): audioMasterSizeWindow with the new size.
void announceEditorSize(EditorState& editor, int32_t width, int32_t height);
// After a program change made in the editor: the host re-reads names and values.
void announceProgramChange(EditorState& editor);
