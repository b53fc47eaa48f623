#pragma once
#include "plugin/EditorPort.h"
#include <memory>

// The editor for an instance, or nothing in builds without an editor window.
std::unique_ptr<EditorGuest> createEditorGuest(EditorPort& port);
// Whether this build draws an editor window at all.
bool editorWindowBuilt();
// The editor's size before any editor exists: the window at 100 %.
EditorSize defaultEditorSize();
