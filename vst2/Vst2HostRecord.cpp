// The four callbacks of the host record, the host's side of the instance's notices, and
// the record's life after effClose. The process, parameter and dispatcher callbacks run
// their bodies inside the shield's guard (shield/HostShield.h): a fault latches the
// instance into pass-through instead of taking the host down.
#include "module/StandardGuests.h"
#include "shield/HostShield.h"
#include "vst2/Vst2Plugin.h"
#include <atomic>
#include <cstring>
#include <new>

namespace {

// A closed instance's host record must outlive it (the host may still call through it),
// so its shell is kept on this list and freed only when the module unloads.
struct RetiredShell {
    Vst2Plugin* plugin;
    RetiredShell* next;
};

struct RetiredShells {
    std::atomic<RetiredShell*> head{nullptr};
    void retire(Vst2Plugin* plugin) {
        auto* node = new RetiredShell{plugin, head.load()};
        while (!head.compare_exchange_weak(node->next, node)) {
        }
    }
    ~RetiredShells() {
        for (RetiredShell* node = head.load(); node;) {
            RetiredShell* next = node->next;
            delete node->plugin;
            delete node;
            node = next;
        }
    }
};

RetiredShells gRetiredShells;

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
    Vst2Plugin* plugin;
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
    c->result =
        dispatchVst2(*c->plugin, *c->instance, c->opcode, c->index, c->value, c->ptr, c->opt);
}

// ---- host callbacks ----

void closePlugin(Vst2Plugin& plugin, PluginInstance& instance) {
    // Outside the guard: the record must end up inert whatever happens.
    instance.teardown();
    plugin.instance.store(nullptr); // the host hears nothing more
    plugin.record.effect.object = nullptr;
    plugin.record.effect.user = nullptr;
    gRetiredShells.retire(&plugin);
    instance.release();
}

intptr_t dispatcherCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
    PluginInstance* instance = instanceOf(effect);
    if (!instance) return 0;
    Vst2Plugin* plugin = vst2PluginOf(effect);
    if (opcode == effClose) {
        closePlugin(*plugin, *instance);
        return 1;
    }
    DispatchCall call{plugin, instance, opcode, index, value, ptr, opt, 0};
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

void describeEffect(AEffect& effect, PluginInstance* instance, bool hasEditor) {
    std::memset(&effect, 0, sizeof(AEffect));
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcherCallback;
    effect.process = processCallback;
    effect.setParameter = setParameterCallback;
    effect.getParameter = getParameterCallback;
    effect.numPrograms = kNumPrograms;
    effect.numParams = kNumParameters;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    if (hasEditor) effect.flags |= effFlagsHasEditor;
    effect.object = instance;
    effect.user = instance;
    effect.uniqueID = kUniqueId;
    effect.version = kProductVersionNumber;
    effect.processReplacing = processCallback;
}

} // namespace

// ---- what the instance tells the host ----

intptr_t Vst2Plugin::callHost(int32_t opcode, int32_t index, intptr_t value, float opt) {
    if (!hostCallback || !instance.load()) return 0;
    return hostCallback(&record.effect, opcode, index, value, nullptr, opt);
}

void Vst2Plugin::parameterEdited(int32_t index, float normalized) {
    callHost(audioMasterAutomate, index, 0, normalized);
}

void Vst2Plugin::gestureBegan(int32_t index) {
    callHost(audioMasterBeginEdit, index, 0, 0.0f);
}

void Vst2Plugin::gestureEnded(int32_t index) {
    callHost(audioMasterEndEdit, index, 0, 0.0f);
}

void Vst2Plugin::displayChanged() {
    callHost(audioMasterUpdateDisplay, 0, 0, 0.0f);
}

bool Vst2Plugin::editorResized(int32_t width, int32_t height) {
    return callHost(audioMasterSizeWindow, width, height, 0.0f) != 0;
}

AEffect* createVst2Plugin(audioMasterCallback callback) {
    auto* plugin = new (std::nothrow) Vst2Plugin;
    if (!plugin) return nullptr;
    plugin->hostCallback = callback;
    const GuestFactories guests = standardGuests();
    PluginInstance* instance = new (std::nothrow) PluginInstance(*plugin, guests);
    if (!instance) {
        delete plugin;
        return nullptr;
    }
    plugin->instance.store(instance);
    describeEffect(plugin->record.effect, instance, editorAvailable());
    return &plugin->record.effect;
}
