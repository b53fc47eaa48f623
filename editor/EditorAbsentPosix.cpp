// Builds without an editor window: no editor is made, and the host's editor calls answer no.
#include "editor/EditorActions.h"
#include "editor/EditorFactory.h"
#include "editor/EditorSession.h"

std::unique_ptr<EditorGuest> createEditorGuest(EditorPort&) {
    return nullptr;
}

bool editorWindowBuilt() {
    return false;
}

bool openEditorWindow(EditorState&, void*) {
    return false;
}

void closeEditorWindow(EditorState& editor) {
    editor.editorWindow = nullptr;
}

bool closeOnTheWindowsThread(EditorState&) {
    return false;
}

void requestRepaint(EditorState&) {}
void releaseKnobFace(void*) {} // no faces are ever made
