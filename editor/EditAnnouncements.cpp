/*
 * Detects what a whole-set change did by comparing normalized values from before and after it, so
 * the capture has to be taken before anything is changed.
 */
#include "editor/EditAnnouncements.h"

NormalizedValues captureNormalizedValues(const EditorState& editor) {
    NormalizedValues v;
    for (int32_t i = 0; i < kNumParameters; ++i)
        v.values[i] = editor.port.normalizedValue(i);
    return v;
}

int32_t announceChangedParameters(EditorState& editor, const NormalizedValues& before) {
    int32_t sent = 0;
    for (int32_t i = 0; i < kNumParameters; ++i) {
        // The comparison is exact: even the smallest difference is announced.
        if (editor.port.normalizedValue(i) == before.values[i]) continue;
        editor.port.announceParameter(i);
        ++sent;
    }
    return sent;
}
