#pragma once
// Every call a VST3 host makes runs inside the shield's guard, as the VST 2.4 entry points
// do: a fault is recorded, latches the instance into pass-through, and the host gets the
// call's fallback answer.
#include "shield/HostShield.h"
#include <atomic>

namespace vst3 {

// The guarded entry points by group, as the crash log names them.
inline constexpr const char* kShieldVst3Process = "Vst3Process";
inline constexpr const char* kShieldVst3Component = "Vst3Component";
inline constexpr const char* kShieldVst3Controller = "Vst3Controller";
inline constexpr const char* kShieldVst3View = "Vst3View";
inline constexpr const char* kShieldVst3Factory = "Vst3Factory";

// Runs body() inside the guard and answers its result, or `fallback` after a fault. The
// guard calls the body through a function pointer, so it is always an out-of-line call.
template <class Result, class Body>
Result guarded(const char* site, std::atomic<bool>& latch, Result fallback, const Body& body) {
    struct Call {
        const Body* body;
        Result result;
    };
    Call call{&body, fallback};
    void (*run)(void*) = [](void* context) {
        auto* c = static_cast<Call*>(context);
        c->result = (*c->body)();
    };
    return runGuarded(site, latch, run, &call) ? call.result : fallback;
}

} // namespace vst3
