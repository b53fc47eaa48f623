/*
 * Converts text between UTF-8 and the host's UTF-16 in fixed buffers. Outgoing text is cut to fit
 * and unreadable bytes are replaced; incoming text is taken whole or refused.
 */
#include "vst3/Vst3Text.h"

namespace vst3 {

void copyToUtf16(char16* out, size_t capacity, const char* text) {
    if (!out || capacity == 0) return;
    size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    // One unit stays free for the terminator. A sequence cut short by the text's end fails its
    // continuation test, so nothing past the end is read.
    while (*s && n + 1 < capacity) {
        uint32_t code = *s++;
        // Two- and three-byte sequences (the degree sign, the micro sign); anything else
        // that is not ASCII becomes '?'.
        if ((code & 0xE0) == 0xC0 && (s[0] & 0xC0) == 0x80) {
            // The degree sign, C2 B0, gives (0x02 << 6) | 0x30 = 0xB0.
            code = ((code & 0x1F) << 6) | (s[0] & 0x3F);
            s += 1;
        } else if ((code & 0xF0) == 0xE0 && (s[0] & 0xC0) == 0x80 && (s[1] & 0xC0) == 0x80) {
            code = ((code & 0x0F) << 12) | ((s[0] & 0x3F) << 6) | (s[1] & 0x3F);
            s += 2;
        } else if (code >= 0x80) {
            code = '?';
        }
        out[n++] = char16(code);
    }
    out[n] = 0;
}

bool copyFromUtf16(char* out, size_t capacity, const char16* text) {
    if (!out || capacity == 0 || !text) return false;
    size_t n = 0;
    for (; text[n]; ++n) {
        if (n + 1 >= capacity || text[n] >= 0x80) {
            // Leaves an empty string, not the part copied so far.
            out[0] = '\0';
            return false;
        }
        out[n] = char(text[n]);
    }
    out[n] = '\0';
    return true;
}

} // namespace vst3
