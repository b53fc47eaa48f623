// Builds without an editor window: the editor opcodes answer 0.
#include "plugin/PluginInstance.h"

bool PluginInstance::openEditor(void*) {
    return false;
}
void PluginInstance::closeEditor() {
    editor.editorWindow = nullptr;
}
void PluginInstance::requestRepaint() {}
void releaseKnobFace(void*) {} // no faces are ever made
