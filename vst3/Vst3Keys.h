#pragma once
// A key the host's view passes on, in the editor's own codes.
#include "plugin/EditorPort.h"
#include <cstdint>

namespace vst3 {

// `key` the character typed (0 for none), `keyCode` a virtual key code, `modifiers` the
// interface's modifier bits.
KeyStroke keyStrokeOf(char16_t key, int16_t keyCode, int16_t modifiers);

} // namespace vst3
