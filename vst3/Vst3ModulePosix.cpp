// The entry points Linux hosts call around the module's life; nothing needs doing.
#include <cstdint>

#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))

ORVANE_EXPORT bool ModuleEntry(void*) {
    return true;
}

ORVANE_EXPORT bool ModuleExit() {
    return true;
}
