// Builds without an editor window: no editor is made, and the editor opcodes answer 0.
#include "editor/EditorActions.h"
#include "editor/EditorFactory.h"
#include "editor/EditorSession.h"

std::unique_ptr<EditorGuest> createEditorGuest(EditorPort&) {
    return nullptr;
}

bool openEditorWindow(EditorState&, void*) {
    return false;
}

void closeEditorWindow(EditorState& editor) {
    editor.editorWindow = nullptr;
}

void requestRepaint(EditorState&) {}
void releaseKnobFace(void*) {} // no faces are ever made
