#include "plugin/PluginInstance.h"
#include "plugin/FactoryPresets.h"
#include "plugin/SessionVault.h"
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

AEffect* createHostRecord(PluginInstance* instance); // HostCallbacks.cpp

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

} // namespace

PluginInstance::PluginInstance(audioMasterCallback callback) {
    host.hostCallback = callback;
    updateClient.initialise(kProductName, kProductVersionText, kProductBuild);
    host.effect = createHostRecord(this);

    audio.engine.prepare(audio.sampleRate);
    selectProgram(0);
    control.otherSlot = currentParameters();

    editor.feedbackOpen = false;
    control.vaultAvailable = probeSessionVault(host.productName);
}

// An instance destroyed directly (not through effClose) takes its record with it.
PluginInstance::~PluginInstance() {
    delete host.effect;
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

    // The block takes the current set whole, never waiting: while another thread is inside
    // a write it keeps the set it has (and any reset asked for with the new one).
    ParameterSet fresh;
    bool resetEngine = false;
    if (params.takeSettled(fresh, resetEngine)) {
        if (resetEngine) audio.engine.reset();
        audio.engine.setParameters(fresh);
    }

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
        audio.quietBlocks = 0;
        audio.signalActive.store(true, std::memory_order_relaxed);
    } else if (audio.quietBlocks <= kSignalDropBlocks) {
        if (++audio.quietBlocks > kSignalDropBlocks)
            audio.signalActive.store(false, std::memory_order_relaxed);
    }

    audio.engine.process(inL, inR, outL, outR, sampleFrames);
}
