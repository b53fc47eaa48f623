#pragma once
// The plug-in as vertexa-host holds it: the DLL, the record its entry point made, and the
// guarded calls into it.
#include "tools/windows/HostOptions.h"
#include "vst2/VstInterface.h"
#include <cstdint>
#include <string>

struct Plugin {
    void* module = nullptr; // the DLL's module handle
    AEffect* effect = nullptr;

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f);
    // Text answers, with room to spare for plug-ins that overrun the VST limits.
    std::string text(int32_t opcode, int32_t index = 0);
    void setParameter(int32_t index, float value);
};

// What the host tells the plug-in that asks about the run; preparePlugin sets it.
struct HostTiming {
    double sampleRate = kDefaultRate;
    int32_t blockSize = kToolDefaultBlock;
};
extern HostTiming gHostTiming;

// Loads the DLL and makes its instance; any failure ends the host.
Plugin loadPlugin(const std::wstring& path);
void closePlugin(Plugin& plugin);

// Opens the instance at `rate` and --block, then applies --program, --state and
// --preset-file in their order and every --param after them (HostParameters.cpp).
void preparePlugin(Plugin& plugin, const Options& o, int32_t rate);

// The plug-in's identity, parameters and programs on standard output, and for this
// product the user presets in the user's folder (HostList.cpp).
void listPlugin(Plugin& plugin, const std::wstring& path);
