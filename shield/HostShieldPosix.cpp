// The native build has no structured exceptions: the guard catches escaping C++
// exceptions, latches the instance and answers neutrally. Nothing is logged.
#include "shield/HostShield.h"
#include <xmmintrin.h>

bool runGuarded(const char*, std::atomic<bool>& latch, void (*body)(void*), void* context) {
    const unsigned callerMode = _mm_getcsr();
    try {
        body(context);
        return true;
    } catch (...) {
        _mm_setcsr(callerMode);
        latch.store(true, std::memory_order_relaxed);
        return false;
    }
}
