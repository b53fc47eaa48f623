#pragma once
#include <atomic>
#include <cstdint>

struct PluginInstance;

// Names of the guarded entry points, as the crash log shows them.
extern const char* const kShieldProcess;   // "ProcessReplacing"
extern const char* const kShieldParameter; // "SetParameter"
extern const char* const kShieldDispatch;  // "Dispatcher"
extern const char* const kShieldWindow;    // "WndProc"

// The one guard mechanism behind every entry point: runs body(context); if the body
// faults, the fault is recorded (on Windows, while its frames are still on the stack),
// `latch` is set, the caller's floating-point mode is put back, and the answer is false.
bool runGuarded(const char* component, std::atomic<bool>& latch, void (*body)(void*),
                void* context);

// The guarded host entry points: a fault inside a body latches the instance into
// pass-through and yields a neutral result instead of taking the host down.
void shieldedProcess(PluginInstance* instance, float** inputs, float** outputs, int32_t frames);
void shieldedSetParameter(PluginInstance* instance, int32_t index, float value);
intptr_t shieldedDispatch(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value,
                          void* ptr, float opt);
