// The host dispatcher body: every opcode but effClose. Each case calls one operation of
// the instance, or of this shell where the answer is the VST 2.4 dialogue's own.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "vst2/Vst2Plugin.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kNameLimit = 24;
constexpr size_t kLabelLimit = 16;
constexpr size_t kEffectNameLimit = 32;
constexpr size_t kVendorLimit = 64;

const char* const kCanDoTexts[] = {
    "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "conformsToWindowRules",
    "bypass",           "sizeWindow"};

bool canDo(const char* text) {
    if (!text) return false;
    for (const char* known : kCanDoTexts)
        if (std::strcmp(text, known) == 0) return true;
    return false;
}

const char* parameterLabel(int32_t index) {
    const ParameterRow* row = parameterRow(index);
    return row ? row->label : "";
}

const char* parameterName(int32_t index) {
    const ParameterRow* row = parameterRow(index);
    return row ? row->name : "";
}

// Hosts allocate numEvents entries, of which the record declares only two: the entries
// are reached from the record's address, not through the declared array.
const VstEvent* const* eventEntries(const VstEvents* events) {
    return reinterpret_cast<const VstEvent* const*>(reinterpret_cast<const char*>(events) +
                                                    offsetof(VstEvents, events));
}

// Note-ons set the chamber pitch; the last one of the list wins. Answers whether any did.
bool lastNoteOn(const VstEvents* events, int32_t& note) {
    const VstEvent* const* entries = eventEntries(events);
    bool found = false;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = entries[i];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const uint8_t status = uint8_t(midi->midiData[0]);
        const uint8_t velocity = uint8_t(midi->midiData[2]) & 0x7F;
        if ((status & 0xF0) != 0x90 || velocity == 0) continue;
        note = uint8_t(midi->midiData[1]) & 0x7F;
        found = true;
    }
    return found;
}

// The VST virtual keys the editor knows, in its own codes.
struct HostKeyRow {
    int32_t vstKey;
    EditorKey key;
};
constexpr HostKeyRow kHostKeys[] = {
    {VKEY_BACK, EditorKey::Back},       {VKEY_RETURN, EditorKey::Return},
    {VKEY_ENTER, EditorKey::Enter},     {VKEY_ESCAPE, EditorKey::Escape},
    {VKEY_UP, EditorKey::Up},           {VKEY_DOWN, EditorKey::Down},
    {VKEY_ADD, EditorKey::Add},         {VKEY_SUBTRACT, EditorKey::Subtract},
    {VKEY_DECIMAL, EditorKey::Decimal},
};

// The host's modifier mask (effEditKeyDown's opt): hosts mark Ctrl with either the
// "command" bit (2) or the "control" bit (3).
constexpr int32_t kHostModifierCommand = 1 << 2;
constexpr int32_t kHostModifierControl = 1 << 3;

intptr_t editorRectangle(Vst2Plugin& plugin, PluginInstance& instance, void* ptr) {
    if (!ptr) return 0;
    const EditorSize size = instance.editorSize();
    plugin.editorRect = {};
    plugin.editorRect.bottom = int16_t(size.height);
    plugin.editorRect.right = int16_t(size.width);
    *static_cast<ERect**>(ptr) = &plugin.editorRect;
    return 1;
}

intptr_t getChunk(Vst2Plugin& plugin, const PluginInstance& instance, void* ptr) {
    plugin.chunkText = instance.saveState();
    if (ptr) *static_cast<const char**>(ptr) = plugin.chunkText.c_str();
    return intptr_t(plugin.chunkText.size());
}

intptr_t processEvents(PluginInstance& instance, const VstEvents* events) {
    if (!events || events->numEvents <= 0) return 0;
    int32_t note = 0;
    if (lastNoteOn(events, note)) instance.noteOn(note);
    return 1;
}

} // namespace

KeyStroke vst2KeyStroke(int32_t character, intptr_t vstKey, float modifiers) {
    KeyStroke stroke;
    stroke.character = character;
    const int32_t mask = modifiers > 0.0f && modifiers < 65536.0f ? int32_t(modifiers) : 0;
    stroke.ctrl = (mask & (kHostModifierCommand | kHostModifierControl)) != 0;
    const int32_t vkey = int32_t(vstKey);
    stroke.code = vkey;
    if (vkey == 0) return stroke;
    if (vkey >= VKEY_NUMPAD0 && vkey <= VKEY_NUMPAD0 + 9) {
        stroke.key = EditorKey(int32_t(EditorKey::Numpad0) + vkey - VKEY_NUMPAD0);
        return stroke;
    }
    for (const HostKeyRow& row : kHostKeys)
        if (row.vstKey == vkey) {
            stroke.key = row.key;
            return stroke;
        }
    stroke.key = EditorKey::Other;
    return stroke;
}

// The VST version this plug-in speaks. A host that hears 0 takes it for a version-1
// plug-in and then skips its events and can-do queries.
constexpr intptr_t kVstVersion = 2400;

intptr_t dispatchVst2(Vst2Plugin& plugin, PluginInstance& instance, int32_t opcode, int32_t index,
                      intptr_t value, void* ptr, float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        return 1;
    case effSetProgram:
        instance.selectProgram(int32_t(value));
        return 1;
    case effGetProgram:
        return instance.currentProgram();
    case effSetProgramName:
        instance.programs.setProgramName(text);
        return 1;
    case effGetProgramName:
        instance.programs.getProgramName(text);
        return 1;
    case effGetParamLabel:
        copyTruncated(text, parameterLabel(index), kLabelLimit);
        return 1;
    case effGetParamDisplay:
        instance.getParameterDisplay(index, text);
        return 1;
    case effGetParamName:
        copyTruncated(text, parameterName(index), kNameLimit);
        return 1;
    case effSetSampleRate:
        instance.setSampleRate(double(opt));
        return 1;
    case effSetBlockSize:
        return 1; // every block size is processed alike
    case effMainsChanged:
        instance.setActive(value != 0);
        return 1;
    case effEditGetRect:
        return editorRectangle(plugin, instance, ptr);
    case effEditOpen:
        return instance.openEditor(ptr) ? 1 : 0;
    case effEditClose:
        instance.closeEditor();
        return 1;
    case effEditIdle:
        instance.editorIdle();
        return 1;
    case effGetChunk:
        return getChunk(plugin, instance, ptr);
    case effSetChunk:
        return instance.loadState(ptr, size_t(value)) ? 1 : 0;
    case effProcessEvents:
        return processEvents(instance, static_cast<const VstEvents*>(ptr));
    case effCanBeAutomated:
        // Hosts that ask hide a parameter answering 0 from automation; every one is automatable.
        return parameterRow(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        copyTruncated(text, factoryPresetName(index), kNameLimit);
        return index >= 0 && index < kNumPrograms ? 1 : 0;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effSetBypass:
        // Hosts that read "bypass" from canDo route their bypass button here: it drives the
        // Bypass parameter, so the button is never dead.
        instance.setSoftBypass(value != 0);
        return 1;
    case effGetEffectName:
        copyTruncated(text, kProductName, kEffectNameLimit);
        return 1;
    case effGetVendorString:
        copyTruncated(text, kVendorName, kVendorLimit);
        return 1;
    case effGetProductString:
        copyTruncated(text, kProductName, kVendorLimit);
        return 1;
    case effGetVendorVersion:
        return kProductVersionNumber;
    case effCanDo:
        return canDo(text) ? 1 : 0;
    case effGetVstVersion:
        return kVstVersion;
    case effEditKeyDown:
        return instance.editorKeyDown(vst2KeyStroke(index, value, opt)) ? 1 : 0;
    default:
        return 0;
    }
}
