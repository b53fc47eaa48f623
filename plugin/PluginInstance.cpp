#include "plugin/PluginInstance.h"
#include "dsp/WaveguideChamber.h"
#include "plugin/ParameterModel.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace {

constexpr unsigned kFlushDenormalsMask = 0x8040; // flush-to-zero and denormals-are-zero

// Holds flush-to-zero for the block and puts the caller's mode back on every exit. Writing
// the mode waits for the floating-point work before it, so a host that already runs with
// both bits set is left alone: at one-frame blocks the two writes cost about a tenth of
// the call.
struct DenormalGuard {
    unsigned saved;
    bool changed;
    DenormalGuard()
        : saved(_mm_getcsr()), changed((saved & kFlushDenormalsMask) != kFlushDenormalsMask) {
        if (changed) _mm_setcsr(saved | kFlushDenormalsMask);
    }
    ~DenormalGuard() {
        if (changed) _mm_setcsr(saved);
    }
};

} // namespace

PluginInstance::PluginInstance(HostNotices& notices, const GuestFactories& guests)
    : notices(notices), guests(guests) {
    audio.engine.prepare(audio.sampleRate);
    programs.selectProgram(0);
    history.otherSlot = currentParameters();
    vault.probe();
}

// The editor guest itself stays until the instance is freed: an update flow that the host
// closed the plug-in from still has the editor's frames on its stack.
void PluginInstance::teardown() {
    closeEditor();
}

UpdateGuest* PluginInstance::updateService() {
    if (!updateClient && guests.makeUpdate) updateClient = guests.makeUpdate();
    return updateClient.get();
}

void PluginInstance::release() {
    auto free = [](void* p) { delete static_cast<PluginInstance*>(p); };
    // Closed from inside the update flow's panel loop, the instance is freed once the flow
    // has unwound; otherwise at once.
    if (updateClient)
        updateClient->closeAndRelease(free, this);
    else
        free(this);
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

    audio.presence.follow(inL, inR, sampleFrames, audio.signalActive);
    audio.engine.process(inL, inR, outL, outR, sampleFrames);
}

// ---- the setter family ----
// Every setter stores into the parameter store and returns; the audio thread takes the
// whole set at its next block. None of them waits for anything.

void PluginInstance::setParameterNormalized(int32_t index, float value) {
    if (!parameterRow(index)) return;
    value = std::isfinite(value) ? std::min(std::max(value, 0.0f), 1.0f) : 0.0f;
    if (value == 0.0f) value = 0.0f; // a -0 compares equal to 0 and would keep its sign
    params.write(index, plainFromNormalized(index, value), value);
}

void PluginInstance::editParameter(int32_t index, float value) {
    if (!parameterRow(index)) return;
    setParameterNormalized(index, value);
    vault.armAutosave();
    notices.parameterEdited(index, normalizedValue(index));
}

void PluginInstance::noteOn(int32_t note) {
    const ParameterRow& tune = kParameterTable[kTuneMidi];
    ParameterSet set;
    set.TuneMidi = std::min(std::max(float(note), tune.low), tune.high);
    params.write(kTuneMidi, set.TuneMidi, normalizedFromPlain(set, kTuneMidi));
    shownChanges.fetch_add(1, std::memory_order_relaxed);
}

void PluginInstance::setSoftBypass(bool on) {
    setParameterNormalized(kBypass, on ? 1.0f : 0.0f);
    shownChanges.fetch_add(1, std::memory_order_relaxed);
}

// ---- programs and state ----

void PluginInstance::selectProgram(int32_t index) {
    programs.selectProgram(index);
}

void PluginInstance::setSampleRate(double rate) {
    // A rate that is no number would poison every coefficient: keep the current one. The
    // next block takes the parameters as it always does.
    if (!std::isnan(rate))
        audio.sampleRate = std::min(std::max(rate, kLowestSampleRate), kHighestSampleRate);
    audio.engine.prepare(audio.sampleRate);
}

void PluginInstance::setActive(bool on) {
    // Switching off clears the signal memory at the start of the next block, and a stopped
    // instance shows no signal, so the editor stops repainting for it. Switching on has
    // nothing to do.
    if (on) return;
    params.requestEngineReset();
    audio.signalActive.store(false, std::memory_order_relaxed);
}

bool PluginInstance::loadState(const void* data, size_t size) {
    if (!stateText.readStateChunk(data, size)) return false;
    vault.noteHostState();
    return true;
}

int32_t PluginInstance::tailSamples() const {
    // The chamber rings longest; the shaper and the filters around it settle within the
    // envelope's release, which the loudness match follows.
    const ParameterSet set = currentParameters();
    const double release = kEnvelopeReleaseSeconds * 10.0 * audio.sampleRate;
    return chamberRingSamples(audio.sampleRate, set.TuneMidi, set.Decay) + int32_t(release);
}

void PluginInstance::getParameterDisplay(int32_t index, char* text) const {
    formatParameterDisplay(currentParameters(), index, text);
}

// ---- the guests ----

bool PluginInstance::openEditor(void* parent) {
    if (!editor && guests.makeEditor) editor = guests.makeEditor(port);
    return editor && editor->open(parent);
}

void PluginInstance::closeEditor() {
    if (editor) editor->close();
}

EditorSize PluginInstance::editorSize() const {
    if (editor) return editor->size();
    return guests.defaultEditorSize ? guests.defaultEditorSize() : EditorSize{};
}

bool PluginInstance::editorKeyDown(const KeyStroke& key) {
    return editor && editor->keyDown(key);
}

void PluginInstance::editorIdle() {
    if (editor) editor->idle();
}
