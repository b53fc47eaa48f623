/*
 * Adapts the host's editor calls to one EditorState, passing window work and keys to free
 * functions and deriving the size from the scale.
 */
#include "editor/EditorSession.h"
#include "editor/EditorFactory.h"
#include "editor/KeyRouting.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"

namespace {

// Top and left stay zero, so right and bottom are the width and height, narrowed to 16 bits.
ERect rectangleAt(float scale) {
    ERect rect = {};
    rect.bottom = int16_t(editorDeviceHeight(scale));
    rect.right = int16_t(editorDeviceWidth(scale));
    return rect;
}

} // namespace

bool EditorSessionGuest::open(void* parent) {
    return openEditorWindow(state_, parent);
}

void EditorSessionGuest::close() {
    closeEditorWindow(state_);
}

ERect EditorSessionGuest::rectangle() const {
    return rectangleAt(state_.deviceScale());
}

// A modifiers value of 2.0 gives mask 2; zero, negatives, NaN and 65536 or more give 0, which
// keeps the float-to-int cast in range.
intptr_t EditorSessionGuest::keyDown(int32_t character, int32_t vstKey, float modifiers) {
    // Form, browser, undo and redo, value entry; a key the editor took through its own
    // window already acts only once.
    const int32_t mask = modifiers > 0.0f && modifiers < 65536.0f ? int32_t(modifiers) : 0;
    return editorHostKeyDown(state_, character, vstKey, mask, editorTickNow());
}

// The session's state keeps a reference to port, so port must outlive it.
std::unique_ptr<EditorGuest> makeEditorSession(EditorPort& port) {
    return std::make_unique<EditorSessionGuest>(port);
}

ERect defaultEditorRectangle() {
    return rectangleAt(1.0f);
}
