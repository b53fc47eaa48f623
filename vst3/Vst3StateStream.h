#pragma once
// The state text through a host's byte stream. Control threads.
#include "vst3/Vst3Streams.h"
#include <cstddef>
#include <string>

namespace vst3 {

// Longer streams are no state of ours: reading stops there.
constexpr size_t kMaxStateBytes = 16384;

// Reads the stream from its position to its end (at most kMaxStateBytes + 1 bytes, so a
// longer one shows as too long). False when the stream reports an error on the way: a
// stream that fails half-way gives nothing.
bool readStream(IBStream* stream, std::string& bytes);
// Writes all of `bytes`, also when the stream takes them in parts; false when it fails or
// stops taking them.
bool writeStream(IBStream* stream, const std::string& bytes);

} // namespace vst3
