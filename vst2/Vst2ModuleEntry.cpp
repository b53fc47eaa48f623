// The VST 2.4 module's exported entry points.
#include "vst2/Vst2Plugin.h"

#if defined(_WIN32)
#define ORVANE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ORVANE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    return createVst2Plugin(host);
}

// Older hosts look for "main": the same function under a second name.
ORVANE_EXPORT AEffect* mainEntryAlias(audioMasterCallback host) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
