#pragma once
// The VST 2.4 shell: the host record a host holds, the instance behind it and the host's
// callback, which the instance's notices become.
#include "plugin/HostNotices.h"
#include "plugin/PluginInstance.h"
#include "vst2/VstInterface.h"
#include <atomic>
#include <string>
#include <type_traits>

// One plug-in slot as a VST 2.4 host sees it. The record and the host link outlive the
// instance: a host may still call through the record after effClose, so it is kept until
// the module unloads, answering nothing.
struct Vst2Plugin;

// The host record with the way back to its shell right behind it.
struct Vst2Record {
    AEffect effect; // first: the host's AEffect* is the record's address
    Vst2Plugin* plugin;
};
static_assert(std::is_standard_layout_v<Vst2Record>);

struct Vst2Plugin final : HostNotices {
    Vst2Record record = {{}, this};             // effect.object and effect.user are the instance
    audioMasterCallback hostCallback = nullptr; // the host's callback
    // Cleared at effClose, before the instance goes: the host hears nothing after it.
    std::atomic<PluginInstance*> instance{nullptr};
    ERect editorRect = {}; // what effEditGetRect handed out
    std::string chunkText; // what effGetChunk handed out, alive until the next call

    // ---- what the instance tells the host ----
    void parameterEdited(int32_t index, float normalized) override;
    void gestureBegan(int32_t index) override;
    void gestureEnded(int32_t index) override;
    void displayChanged() override;
    bool editorResized(int32_t width, int32_t height) override;

    intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, float opt);
};

// The host dispatcher body: every opcode but effClose.
intptr_t dispatchVst2(Vst2Plugin& plugin, PluginInstance& instance, int32_t opcode, int32_t index,
                      intptr_t value, void* ptr, float opt);

// effEditKeyDown's character, VST virtual key and modifier mask in the editor's codes.
KeyStroke vst2KeyStroke(int32_t character, intptr_t vstKey, float modifiers);

// The shell of the plug-in found behind a host record (tests and tools look inside).
inline Vst2Plugin* vst2PluginOf(AEffect* effect) {
    return effect ? reinterpret_cast<Vst2Record*>(effect)->plugin : nullptr;
}
inline PluginInstance* instanceOf(AEffect* effect) {
    return effect ? static_cast<PluginInstance*>(effect->object) : nullptr;
}

// Creates an instance and its host record (the module's entry point); the record stays
// valid after effClose.
AEffect* createVst2Plugin(audioMasterCallback callback);
