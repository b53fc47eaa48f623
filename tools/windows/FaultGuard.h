#pragma once
// Calls into the plug-in behind a structured exception guard: a fault in the plug-in ends
// the host with one line naming the fault, the call and where the code ran, instead of a
// crash.
#include <type_traits>

// Runs body(context) for the plug-in call named `call`; a fault ends the host.
void runGuarded(const char* call, void (*body)(void*), void* context);

template <typename Body> void guarded(const char* call, Body&& body) {
    using Callable = std::remove_reference_t<Body>;
    runGuarded(
        call, [](void* context) { (*static_cast<Callable*>(context))(); }, &body);
}
