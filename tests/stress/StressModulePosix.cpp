// The native module, opened with dlopen. It reaches the executable's operator new, which
// the allocation counter replaces, so its allocations count.
#include "plugin/PluginInstance.h"
#include "tests/common/AllocationCounter.h"
#include "tests/stress/ScopedAppData.h"
#include "tests/stress/StressModule.h"
#include <dlfcn.h>

const StressModule& stressModule() {
    static ScopedAppData appData;
    static const StressModule module = [] {
        StressModule m;
        m.path = ORVANE_PLUGIN_SO;
        if (void* handle = dlopen(ORVANE_PLUGIN_SO, RTLD_NOW | RTLD_LOCAL))
            m.factory = reinterpret_cast<PluginFactory>(dlsym(handle, "VSTPluginMain"));
        m.allocations = {startCountingAllocations, stopCountingAllocations};
        m.defaultSeconds = 15.0;
        // The executable holds the same code as the module, so it can tick an instance's
        // vault as the editor's timer does.
        m.editorTick = [](AEffect* e) {
            static_cast<PluginInstance*>(e->object)->vault.tickAutosave();
        };
        return m;
    }();
    return module;
}
