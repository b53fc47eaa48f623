#pragma once
// The host shield's guard: the one mechanism behind every guarded entry point. It knows
// nothing of the plug-in: callers hand it a body, its argument and the latch to set.
#include <atomic>

// Names of the guarded entry points, as the crash log shows them.
extern const char* const kShieldProcess;   // "ProcessReplacing"
extern const char* const kShieldParameter; // "SetParameter"
extern const char* const kShieldDispatch;  // "Dispatcher"
extern const char* const kShieldWindow;    // "WndProc"

// Runs body(context); if the body faults, the fault is recorded (on Windows, while its
// frames are still on the stack), `latch` is set, the caller's floating-point mode is put
// back, and the answer is false. The body must be an out-of-line function.
bool runGuarded(const char* component, std::atomic<bool>& latch, void (*body)(void*),
                void* context);
