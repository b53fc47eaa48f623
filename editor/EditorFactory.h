#pragma once
#include "plugin/GuestPort.h"
#include <memory>

// The editor for an instance, or nothing in builds without an editor window.
std::unique_ptr<EditorGuest> createEditorGuest(EditorPort& port);
// effEditGetRect before any editor exists: the window at 100 %.
ERect defaultEditorRectangle();
