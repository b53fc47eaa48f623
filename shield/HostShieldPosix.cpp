// The native build has no structured exceptions: the guards catch escaping C++
// exceptions, latch the instance and answer neutrally.
#include "plugin/PluginInstance.h"
#include "shield/HostShield.h"
#include <xmmintrin.h>

void shieldedProcess(PluginInstance* instance, float** inputs, float** outputs, int32_t frames) {
    const unsigned callerMode = _mm_getcsr();
    try {
        instance->processAudio(inputs, outputs, frames);
    } catch (...) {
        _mm_setcsr(callerMode);
        instance->faultLatch.store(true);
    }
}

void shieldedSetParameter(PluginInstance* instance, int32_t index, float value) {
    try {
        instance->setParameterNormalized(index, value);
    } catch (...) {
        instance->faultLatch.store(true);
    }
}

intptr_t shieldedDispatch(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value,
                          void* ptr, float opt) {
    try {
        return instance->dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        instance->faultLatch.store(true);
        return 0;
    }
}
