#pragma once
// The plug-in as the tests make it. `Plugin` is one slot as a VST 2.4 host makes it:
// through the shell's entry point, every call through the host record, closed through
// effClose. `headlessInstance` is the format-free core alone, with no host and no guests.
#include "editor/EditorSession.h"
#include "editor/KeyRouting.h"
#include "plugin/HostNotices.h"
#include "plugin/PluginInstance.h"
#include "vst2/Vst2Plugin.h"
#include "vst2/VstInterface.h"
#include <array>
#include <memory>
#include <string>

class Plugin {
  public:
    explicit Plugin(audioMasterCallback host = nullptr) : effect(createVst2Plugin(host)) {}
    ~Plugin() {
        if (effect->object) dispatch(effClose);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    PluginInstance& operator*() const { return *instanceOf(effect); }
    PluginInstance* operator->() const { return instanceOf(effect); }
    // The editor's state, made as the first effEditOpen makes it (builds without a window
    // never open one, so the tests make it here).
    EditorState& editor() const {
        PluginInstance& instance = **this;
        if (!instance.editor) instance.editor = makeEditorSession(instance.port);
        return editorStateOf(*instance.editor);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string text(int32_t opcode, int32_t index = 0) const {
        char buffer[128] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    std::string programName() const { return text(effGetProgramName); }
    std::string display(int32_t index) const { return text(effGetParamDisplay, index); }
    std::string getChunk() const {
        char* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        return data ? std::string(data, size_t(size)) : std::string();
    }
    intptr_t setChunk(const std::string& text) const {
        return dispatch(effSetChunk, 0, intptr_t(text.size()), const_cast<char*>(text.data()));
    }
    // What the host reads back through the record.
    float hostValue(int32_t index) const { return effect->getParameter(effect, index); }
    std::array<float, kNumParameters> values() const {
        std::array<float, kNumParameters> v;
        for (int32_t i = 0; i < kNumParameters; ++i)
            v[size_t(i)] = (**this).normalizedValue(i);
        return v;
    }
    // effEditKeyDown with a character and a VST virtual key.
    intptr_t hostKey(int32_t character, int32_t vstKey) const {
        return dispatch(effEditKeyDown, character, vstKey);
    }

    AEffect* effect;
};

inline HostNotices& silentHost() {
    static SilentHost host;
    return host;
}

inline std::unique_ptr<PluginInstance> headlessInstance(HostNotices& host = silentHost()) {
    return std::make_unique<PluginInstance>(host, GuestFactories{});
}

// A key the host passes on, as a VST 2.4 host sends it (effEditKeyDown's character,
// virtual key and modifier mask); 1 when the editor used it.
inline int32_t hostKeyDown(EditorState& editor, int32_t character, int32_t vstKey,
                           int32_t modifiers, uint64_t now) {
    return editorHostKeyDown(editor, vst2KeyStroke(character, vstKey, float(modifiers)), now) ? 1
                                                                                              : 0;
}
