/*
 * Moves state between a string and a host stream that may take or give fewer bytes than asked,
 * looping until the data or the stream ends.
 */
#include "vst3/Vst3StateStream.h"
#include <algorithm>

namespace vst3 {

bool readStream(IBStream* stream, std::string& bytes) {
    bytes.clear();
    if (!stream) return false;
    char buffer[4096];
    // Tested before each read: exactly 16384 bytes still get another read, so a longer stream ends
    // up visibly over the limit.
    while (bytes.size() <= kMaxStateBytes) {
        int32_t got = 0;
        if (stream->read(buffer, int32_t(sizeof buffer), &got) != kResultOk) return false;
        if (got <= 0) break;
        bytes.append(buffer, size_t(std::min(got, int32_t(sizeof buffer))));
    }
    return true;
}

bool writeStream(IBStream* stream, const std::string& bytes) {
    if (!stream) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        int32_t wrote = 0;
        const int32_t want = int32_t(bytes.size() - done);
        if (stream->write(const_cast<char*>(bytes.data() + done), want, &wrote) != kResultOk)
            return false;
        // No progress would loop for ever, and a count above `want` would carry `done` past the
        // end.
        if (wrote <= 0 || wrote > want) return false;
        done += size_t(wrote);
    }
    return true;
}

} // namespace vst3
