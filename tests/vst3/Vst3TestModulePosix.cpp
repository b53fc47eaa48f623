// Modules opened with dlopen, as Linux hosts open them; a module's ModuleEntry gets its
// handle.
#include "tests/vst3/Vst3TestHost.h"
#include <dlfcn.h>

namespace testhost {

void* Module::symbol(const char* name) const {
    return handle ? dlsym(handle, name) : nullptr;
}

Module loadModule(const char* path) {
    Module m;
    m.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) {
        const char* why = dlerror();
        m.error = why ? why : "dlopen failed";
        return m;
    }
    using Entry = bool (*)(void*);
    if (auto entry = reinterpret_cast<Entry>(m.symbol("ModuleEntry"))) {
        if (!entry(m.handle)) m.error = "ModuleEntry answered false";
    }
    return m;
}

const Module& vst3Module() {
    static const Module m = loadModule(ORVANE_VST3_MODULE);
    return m;
}

const Module& vst2Module() {
    static const Module m = loadModule(ORVANE_PLUGIN_SO);
    return m;
}

} // namespace testhost
