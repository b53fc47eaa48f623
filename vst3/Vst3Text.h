#pragma once
// The interface's UTF-16 strings from and to the product's own texts, which are ASCII but
// for a few UTF-8 unit signs.
#include "vst3/Vst3Base.h"
#include <cstddef>

namespace vst3 {

// Writes UTF-8 `text` into `out` of `capacity` UTF-16 units, always terminated.
void copyToUtf16(char16* out, size_t capacity, const char* text);
// Reads terminated UTF-16 into ASCII `out` of `capacity` bytes; false when the text holds
// anything beyond ASCII or does not fit.
bool copyFromUtf16(char* out, size_t capacity, const char16* text);

} // namespace vst3
