#include "plugin/PluginInstance.h"
#include "plugin/FactoryPresets.h"
#include "plugin/SessionVault.h"
#include "shield/HostShield.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <xmmintrin.h>

namespace {

constexpr unsigned kFlushDenormalsMask = 0x8040; // flush-to-zero and denormals-are-zero
constexpr int32_t kSignalDropBlocks = 45;
constexpr float kSignalPresentPeak = 1e-5f;

// Holds flush-to-zero for the block and puts the caller's mode back on every exit.
struct DenormalGuard {
    unsigned saved;
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushDenormalsMask); }
    ~DenormalGuard() { _mm_setcsr(saved); }
};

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

// ---- host callbacks ----

intptr_t dispatcherCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                            void* ptr, float opt) {
    PluginInstance* instance = instanceOf(effect);
    if (!instance) return 0;
    if (opcode == effClose) {
        // Outside the guard: the record must end up inert whatever happens.
        instance->teardown();
        instance->effect = nullptr; // the record outlives the instance
        effect->object = nullptr;
        effect->user = nullptr;
        gRetiredRecords.retire(effect);
        // Closed from inside the update flow's panel loop, the instance is freed once the
        // flow has unwound; otherwise at once.
        OrvaneUpdateShield::releaseAfterUpdateFlow(
            instance->updateClient, [](void* p) { delete static_cast<PluginInstance*>(p); },
            instance);
        return 1;
    }
    return shieldedDispatch(instance, opcode, index, value, ptr, opt);
}

void processCallback(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    if (PluginInstance* instance = instanceOf(effect))
        shieldedProcess(instance, inputs, outputs, frames);
}

void setParameterCallback(AEffect* effect, int32_t index, float value) {
    if (PluginInstance* instance = instanceOf(effect)) shieldedSetParameter(instance, index, value);
}

float getParameterCallback(AEffect* effect, int32_t index) {
    PluginInstance* instance = instanceOf(effect);
    return instance ? instance->normalizedValue(index) : 0.0f;
}

} // namespace

PluginInstance::PluginInstance(audioMasterCallback callback) : hostCallback(callback) {
    updateClient.initialise("OrvaneVertexa", "1.1.1", 20261227);

    effect = new AEffect;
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
    effect->object = this;
    effect->user = this;
    effect->uniqueID = kUniqueId;
    effect->version = kPluginVersion;
    effect->processReplacing = processCallback;

    engine.prepare(sampleRate);
    selectProgram(0);
    otherSlot = params;

    productName = "OrvaneVertexa";
    productVersion = "1.1.1";
    editor.feedbackOpen = false;
    vaultAvailable = probeSessionVault(productName);
    // Read once, now: later saves of this instance replace the file.
    vaultTextAtStart = readSessionVault(productName, kVaultReadLimit);
    if (vaultTextAtStart.empty()) vaultAvailable = false;
}

// An instance destroyed directly (not through effClose) takes its record with it.
PluginInstance::~PluginInstance() {
    delete effect;
}

void PluginInstance::teardown() {
    closeEditor();
    editor.knobFaceCache.clear();
    updateClient.shutdown();
}

void PluginInstance::processAudio(float** inputs, float** outputs, int32_t sampleFrames) {
    DenormalGuard denormals;
    if (!outputs || sampleFrames < 1) return;
    float* outL = outputs[0];
    float* outR = outputs[1] ? outputs[1] : outL;
    if (!outL) return;
    const float* inL = inputs && inputs[0] ? inputs[0] : outL;
    const float* inR = inputs && inputs[1] ? inputs[1] : inL;

    if (faultLatch.load(std::memory_order_relaxed)) {
        if (inL != outL) std::memmove(outL, inL, size_t(sampleFrames) * sizeof(float));
        if (inR != outR) std::memmove(outR, inR, size_t(sampleFrames) * sizeof(float));
        return;
    }

    // A NaN never wins a comparison, so it never counts as signal.
    float peak = 0.0f;
    for (int32_t i = 0; i < sampleFrames; ++i) {
        const float l = std::fabs(inL[i]);
        if (l > peak) peak = l;
        const float r = std::fabs(inR[i]);
        if (r > peak) peak = r;
    }
    if (peak > kSignalPresentPeak) {
        quietBlocks = 0;
        signalActive.store(true, std::memory_order_relaxed);
    } else if (quietBlocks <= kSignalDropBlocks) {
        if (++quietBlocks > kSignalDropBlocks) signalActive.store(false, std::memory_order_relaxed);
    }

    engine.process(inL, inR, outL, outR, sampleFrames);
}

AEffect* createPluginInstance(audioMasterCallback callback) {
    PluginInstance* instance = new (std::nothrow) PluginInstance(callback);
    return instance ? instance->effect : nullptr;
}
