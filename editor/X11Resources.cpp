/*
 * Walks the resource string line by line; the first line that starts with the dpi name decides the
 * scale.
 */
#include "editor/X11Resources.h"
#include <cstdlib>
#include <cstring>

float displayScaleFromResources(const char* resources) {
    if (!resources) return 1.0f;
    constexpr const char kName[] = "Xft.dpi:";
    for (const char* line = resources; *line;) {
        if (std::strncmp(line, kName, sizeof kName - 1) == 0) {
            const char* value = line + sizeof kName - 1;
            char* end = nullptr;
            const double dpi = std::strtod(value, &end);
            const float scale = end != value ? float(dpi / 96.0) : 1.0f;
            // Outside the range the answer is 1, not the nearest end: 144 dpi gives 1.5, but 480
            // gives 5 and so 1.
            return scale >= 1.0f && scale <= 4.0f ? scale : 1.0f;
        }
        const char* next = std::strchr(line, '\n');
        if (!next) break;
        line = next + 1;
    }
    return 1.0f;
}
