#pragma once
#include "editor/EditorState.h"
#include "plugin/ParameterTable.h"
#include <cstdint>

// What the editor tells the host after the user replaced a whole set. Changes that came
// from the host itself are never echoed back. User-interface thread only.

struct NormalizedValues {
    float values[kNumParameters];
};
NormalizedValues captureNormalizedValues(const EditorState& editor);
// After a whole set was replaced by the user (undo, redo, A/B, copy, recover): one
// automation message for each parameter whose value changed, inside its own gesture.
// Answers how many were sent.
int32_t announceChangedParameters(EditorState& editor, const NormalizedValues& before);
