#pragma once
// The built plug-in module as the stress battery reaches it on each platform: loaded once,
// by path, the way a host loads it, and kept loaded for the whole run. Each platform brings
// its own loader (StressModulePosix.cpp, StressModuleWin.cpp); the battery itself is the
// same source in both trees.
#include "tests/stress/StressHost.h"
#include <string>

struct StressModule {
    std::string path;                // what was loaded, for failure messages
    PluginFactory factory = nullptr; // null: the module did not load
    // Counts the allocations the module's code makes on the calling thread; empty when this
    // platform's loader cannot see them.
    AllocationProbe allocations;
    double defaultSeconds = 0.0; // hammering time of this platform's run
    // The editor timer's autosave tick on an instance, where this loader can reach the
    // instance's code; null elsewhere.
    void (*editorTick)(AEffect*) = nullptr;
};

// Loads the module on first use. Instances' per-user files go to a scratch folder for the
// life of the process.
const StressModule& stressModule();
