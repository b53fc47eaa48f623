#pragma once
// The editor's key strokes from the keysyms of X11 key events. A table of the window
// system's codes, not a call of it: the X11 window glue translates each KeyPress and
// KeyRelease with it, and the native tests can read it.
#include "plugin/EditorPort.h"
#include <cstdint>

// `keysym` as XLookupString answers it (Shift and Num Lock applied), `keycode` the event's
// hardware code (it pairs the press with its release).
KeyStroke x11KeyStroke(uint32_t keysym, int32_t keycode, bool ctrl);
