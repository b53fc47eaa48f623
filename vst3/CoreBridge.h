/*
 * Gives the shells a plain interface to the core: CoreInstance takes calls by name and passes them
 * to the PluginInstance it holds, while HostNotices carries edits, gestures and size changes the
 * other way. A shell implements HostNotices, hands it to the constructor and ends with release.
 * Most calls forward directly, converting just the argument or result types.
 */
#pragma once
// The core's plain calls as the shells will reach them, over the instance as it stands
// today. This file goes when the instance itself answers them; the shell is written against
// these names only.
#include "plugin/PluginInstance.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// What the core tells its host; each format implements it.
class HostNotices {
  public:
    virtual ~HostNotices() = default;
    virtual void parameterEdited(int32_t index, float normalized) = 0;
    virtual void gestureBegan(int32_t index) = 0;
    virtual void gestureEnded(int32_t index) = 0;
    virtual void displayChanged() = 0;
    // The result says whether the host took the new size; noticesCallback hands it back to the
    // instance as 1 or 0.
    virtual bool editorResized(int32_t width, int32_t height) = 0;
};

struct EditorSize {
    int32_t width = 0;
    int32_t height = 0;
};
// Values 10 to 19 stand for the numeric pad's digits, though only the first is named, so a new key
// must not be placed among them.
enum class EditorKey : int32_t {
    None,
    Back,
    Return,
    Enter,
    Escape,
    Up,
    Down,
    Add,
    Subtract,
    Decimal,
    Numpad0,
    Other = 100
};
struct KeyStroke {
    int32_t character = 0;
    EditorKey key = EditorKey::None;
    // Read only when key is Other, and then passed on unchanged as the VST key code.
    int32_t otherCode = 0;
    bool ctrl = false;
};
struct GuestFactories {};
inline GuestFactories standardGuests() {
    return {};
}

// Owns inner_ through a raw pointer and frees it only in release, so a plain delete would leak it.
// Copying is barred because two copies would release the same instance, and because the record's
// user field holds this object's address.
class CoreInstance {
    PluginInstance* inner_; // first: the latch below is its member

  public:
    CoreInstance(HostNotices& notices, const GuestFactories& guests);
    CoreInstance(const CoreInstance&) = delete;
    CoreInstance& operator=(const CoreInstance&) = delete;

    // Bound to a member of inner_, so the reference is dead once release has run.
    std::atomic<bool>& faultLatch;

    void teardown() { inner_->teardown(); }
    // Deletes this object as well, so it must have been created with new and must not be touched
    // afterwards.
    void release();
    void processAudio(float** inputs, float** outputs, int32_t frames) {
        inner_->processAudio(inputs, outputs, frames);
    }
    void setParameterNormalized(int32_t index, float value) {
        inner_->setParameterNormalized(index, value);
    }
    float normalizedValue(int32_t index) const { return inner_->normalizedValue(index); }
    ParameterSet currentParameters() const { return inner_->currentParameters(); }
    void getParameterDisplay(int32_t index, char* text) const {
        inner_->getParameterDisplay(index, text);
    }
    void selectProgram(int32_t index) { inner_->selectProgram(index); }
    int32_t currentProgram() const { return inner_->programs.currentProgram.load(); }
    void setSampleRate(double rate) { inner_->setSampleRate(float(rate)); }
    void setActive(bool on) { inner_->mainsChanged(on ? 1 : 0); }
    std::string saveState() const { return inner_->stateText.writeStateChunk(); }
    bool loadState(const void* data, size_t size) { return inner_->setChunk(data, size); }
    void noteOn(int32_t note) {
        inner_->setTuneFromMidi(note);
        // Relaxed order is enough for the count itself, but it does not publish any other data to
        // a thread that reads it.
        inner_->shownChanges.fetch_add(1, std::memory_order_relaxed);
    }
    void setSoftBypass(bool on) { inner_->setSoftBypass(on ? 1 : 0); }
    int32_t latencySamples() const { return 0; }
    // Two seconds at the current rate: 44100 gives 88200 samples.
    int32_t tailSamples() const { return int32_t(inner_->audio.sampleRate * 2.0); }
    bool openEditor(void* parent) { return inner_->openEditor(parent); }
    void closeEditor() { inner_->closeEditor(); }
    EditorSize editorSize();
    bool editorKeyDown(const KeyStroke& key);

    // Held by reference, so the shell's object must outlive this one; public because
    // noticesCallback, a free function, reaches it.
    HostNotices& notices;
};
