#pragma once
// The editor's key strokes from the virtual-key codes of Windows key messages. A table of
// the window system's codes, not a call of it: the Windows window glue translates each
// WM_KEYDOWN and WM_KEYUP with it, and the native tests can read it.
#include "plugin/EditorPort.h"
#include <cstdint>

KeyStroke windowsKeyStroke(int32_t virtualKey, bool ctrl);
