// The four callbacks of the host record, and the record's life after effClose. The
// process, parameter and dispatcher callbacks run their bodies inside the shield's guard
// (shield/HostShield.h): a fault latches the instance into pass-through instead of taking
// the host down.
#include "plugin/PluginInstance.h"
#include "shield/HostShield.h"
#include <atomic>
#include <cstring>
#include <new>

namespace {

// A closed instance's host record must outlive it (the host may still call through it),
// so it is kept on this list and freed only when the module unloads.
struct RetiredRecord {
    AEffect* effect;
    RetiredRecord* next;
};

struct RetiredRecords {
    std::atomic<RetiredRecord*> head{nullptr};
    void retire(AEffect* effect) {
        auto* node = new RetiredRecord{effect, head.load()};
        while (!head.compare_exchange_weak(node->next, node)) {
        }
    }
    ~RetiredRecords() {
        for (RetiredRecord* node = head.load(); node;) {
            RetiredRecord* next = node->next;
            delete node->effect;
            delete node;
            node = next;
        }
    }
};

RetiredRecords gRetiredRecords;

PluginInstance* instanceOf(AEffect* effect) {
    return effect ? static_cast<PluginInstance*>(effect->object) : nullptr;
}

// ---- guarded bodies: each takes its call's arguments through one pointer ----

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

// ---- host callbacks ----

intptr_t dispatcherCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
    PluginInstance* instance = instanceOf(effect);
    if (!instance) return 0;
    if (opcode == effClose) {
        // Outside the guard: the record must end up inert whatever happens.
        instance->teardown();
        instance->host.effect = nullptr; // the record outlives the instance
        effect->object = nullptr;
        effect->user = nullptr;
        gRetiredRecords.retire(effect);
        // Closed from inside the update flow's panel loop, the instance is freed once the
        // flow has unwound; otherwise at once.
        OrvaneUpdate::releaseAfterUpdateFlow(
            instance->updateClient, [](void* p) { delete static_cast<PluginInstance*>(p); },
            instance);
        return 1;
    }
    DispatchCall call{instance, opcode, index, value, ptr, opt, 0};
    return runGuarded(kShieldDispatch, instance->faultLatch, dispatchBody, &call) ? call.result : 0;
}

void processCallback(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    if (PluginInstance* instance = instanceOf(effect)) {
        ProcessCall call{instance, inputs, outputs, frames};
        runGuarded(kShieldProcess, instance->faultLatch, processBody, &call);
    }
}

void setParameterCallback(AEffect* effect, int32_t index, float value) {
    if (PluginInstance* instance = instanceOf(effect)) {
        ParameterCall call{instance, index, value};
        runGuarded(kShieldParameter, instance->faultLatch, parameterBody, &call);
    }
}

// Not guarded: it only reads one stored value.
float getParameterCallback(AEffect* effect, int32_t index) {
    PluginInstance* instance = instanceOf(effect);
    return instance ? instance->normalizedValue(index) : 0.0f;
}

} // namespace

AEffect* createHostRecord(PluginInstance* instance) {
    auto* effect = new AEffect;
    std::memset(effect, 0, sizeof(AEffect));
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatcherCallback;
    effect->process = processCallback;
    effect->setParameter = setParameterCallback;
    effect->getParameter = getParameterCallback;
    effect->numPrograms = kNumPrograms;
    effect->numParams = kNumParameters;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->flags = effFlagsCanReplacing | effFlagsProgramChunks;
#if defined(ORVANE_WITH_EDITOR)
    effect->flags |= effFlagsHasEditor;
#endif
    effect->object = instance;
    effect->user = instance;
    effect->uniqueID = kUniqueId;
    effect->version = kProductVersionNumber;
    effect->processReplacing = processCallback;
    return effect;
}

AEffect* createPluginInstance(audioMasterCallback callback) {
    PluginInstance* instance = new (std::nothrow) PluginInstance(callback);
    return instance ? instance->host.effect : nullptr;
}
