#pragma once
// The built plug-in, loaded by path and instantiated the way a host does it.
#include "TestPaths.h"
#include "vst2/VstInterface.h"
#include <windows.h>

inline intptr_t silentHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline HMODULE pluginModule() {
    static HMODULE module = LoadLibraryW(windowsPath(ORVANE_PLUGIN_DLL).c_str());
    return module;
}

inline AEffect* newPluginInstance() {
    using EntryPoint = AEffect* (*)(audioMasterCallback);
    HMODULE module = pluginModule();
    auto entry =
        module ? reinterpret_cast<EntryPoint>(GetProcAddress(module, "VSTPluginMain")) : nullptr;
    return entry ? entry(silentHost) : nullptr;
}
