// The guarded entry points, built on runGuarded (HostShieldWin.cpp / HostShieldPosix.cpp).
#include "shield/HostShield.h"
#include "plugin/PluginInstance.h"

const char* const kShieldProcess = "ProcessReplacing";
const char* const kShieldParameter = "SetParameter";
const char* const kShieldDispatch = "Dispatcher";
const char* const kShieldWindow = "WndProc";

namespace {

struct ProcessCall {
    PluginInstance* instance;
    float** inputs;
    float** outputs;
    int32_t frames;
};

struct ParameterCall {
    PluginInstance* instance;
    int32_t index;
    float value;
};

struct DispatchCall {
    PluginInstance* instance;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
    intptr_t result;
};

// The bodies stay out of line: the guard protects calls made from inside it.
__attribute__((noinline)) void processBody(void* context) {
    auto* c = static_cast<ProcessCall*>(context);
    c->instance->processAudio(c->inputs, c->outputs, c->frames);
}

__attribute__((noinline)) void parameterBody(void* context) {
    auto* c = static_cast<ParameterCall*>(context);
    c->instance->setParameterNormalized(c->index, c->value);
}

__attribute__((noinline)) void dispatchBody(void* context) {
    auto* c = static_cast<DispatchCall*>(context);
    c->result = c->instance->dispatch(c->opcode, c->index, c->value, c->ptr, c->opt);
}

} // namespace

void shieldedProcess(PluginInstance* instance, float** inputs, float** outputs, int32_t frames) {
    ProcessCall call{instance, inputs, outputs, frames};
    runGuarded(kShieldProcess, instance->faultLatch, processBody, &call);
}

void shieldedSetParameter(PluginInstance* instance, int32_t index, float value) {
    ParameterCall call{instance, index, value};
    runGuarded(kShieldParameter, instance->faultLatch, parameterBody, &call);
}

intptr_t shieldedDispatch(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value,
                          void* ptr, float opt) {
    DispatchCall call{instance, opcode, index, value, ptr, opt, 0};
    return runGuarded(kShieldDispatch, instance->faultLatch, dispatchBody, &call) ? call.result : 0;
}
