// Modules loaded with LoadLibrary, as Windows hosts load them; InitDll runs after loading.
#include "tests/vst3/Vst3TestHost.h"
#include "tests/windows/TestPaths.h"
#include <windows.h>

namespace testhost {

// Resolves exports of modules opened with LoadLibraryW and keeps the two modules of the build in
// function-local statics, each loaded on first use. A module without a handle answers null for a
// symbol.
void* Module::symbol(const char* name) const {
    return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name))
                  : nullptr;
}

Module loadModule(const char* path) {
    Module m;
    m.handle = LoadLibraryW(windowsPath(path).c_str());
    if (!m.handle) {
        m.error = "LoadLibrary failed: " + std::to_string(GetLastError());
        return m;
    }
    using Entry = bool (*)();
    if (auto entry = reinterpret_cast<Entry>(m.symbol("InitDll"))) {
        // A refusing InitDll leaves the handle set, so callers must check error as well.
        if (!entry()) m.error = "InitDll answered false";
    }
    return m;
}

const Module& vst3Module() {
    static const Module m = loadModule(ORVANE_VST3_MODULE);
    return m;
}

const Module& vst2Module() {
    static const Module m = loadModule(ORVANE_PLUGIN_DLL);
    return m;
}

} // namespace testhost
