// The host dispatcher body: every opcode but effClose. Each case calls one operation of
// the instance; the logic lives there.
#include "editor/KeyRouting.h"
#include "editor/ValueEntry.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"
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

} // namespace

// The VST version this plug-in speaks. A host that hears 0 takes it for a version-1
// plug-in and then skips its events and can-do queries.
constexpr intptr_t kVstVersion = 2400;

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        return 1;
    case effSetProgram:
        selectProgram(int32_t(value));
        return 1;
    case effGetProgram:
        return control.currentProgram;
    case effSetProgramName:
        setProgramName(text);
        return 1;
    case effGetProgramName:
        getProgramName(text);
        return 1;
    case effGetParamLabel:
        copyTruncated(text, parameterLabel(index), kLabelLimit);
        return 1;
    case effGetParamDisplay:
        getParameterDisplay(index, text);
        return 1;
    case effGetParamName:
        copyTruncated(text, parameterName(index), kNameLimit);
        return 1;
    case effSetSampleRate:
        setSampleRate(opt);
        return 1;
    case effSetBlockSize:
        setBlockSize(value);
        return 1;
    case effMainsChanged:
        mainsChanged(value);
        return 1;
    case effEditGetRect:
        return editorRectangle(ptr);
    case effEditOpen:
        return openEditor(ptr) ? 1 : 0;
    case effEditClose:
        closeEditor();
        return 1;
    case effEditIdle:
        return 1; // the editor runs on its own timer
    case effGetChunk:
        return getChunk(ptr);
    case effSetChunk:
        return readStateChunk(ptr, uintptr_t(value)) ? 1 : 0;
    case effProcessEvents:
        return processEvents(static_cast<const VstEvents*>(ptr));
    case effCanBeAutomated:
        // Hosts that ask hide a parameter answering 0 from automation; every one is automatable.
        return parameterRow(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        copyTruncated(text, factoryPresetName(index), kNameLimit);
        return index >= 0 && index < kNumPrograms ? 1 : 0;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effSetBypass:
        setSoftBypass(value);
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
        return editKeyDown(index, value);
    default:
        return 0;
    }
}

// ---- the operations behind the opcodes ----

void PluginInstance::setProgramName(const char* text) {
    copyTruncated(control.programName, text ? text : "", kNameLimit);
}

void PluginInstance::getProgramName(char* text) const {
    copyTruncated(text,
                  control.programName[0] ? control.programName
                                         : factoryPresetName(control.currentProgram),
                  kNameLimit);
}

void PluginInstance::setSampleRate(float rate) {
    // A rate that is no number would poison every coefficient: keep the current one. The
    // next block takes the parameters as it always does.
    if (!std::isnan(rate)) audio.sampleRate = std::min(std::max(double(rate), 22050.0), 192000.0);
    audio.engine.prepare(audio.sampleRate);
}

void PluginInstance::setBlockSize(intptr_t frames) {
    audio.blockSize = std::min(std::max(int32_t(frames), 16), 16384);
}

void PluginInstance::mainsChanged(intptr_t on) {
    // Switching off clears the signal memory at the start of the next block, and a stopped
    // instance shows no signal, so the editor stops repainting for it. Switching on has
    // nothing to do.
    if (on != 0) return;
    params.requestEngineReset();
    audio.signalActive.store(false, std::memory_order_relaxed);
}

intptr_t PluginInstance::editorRectangle(void* ptr) {
    if (!ptr) return 0;
    editor.editorRect.top = 0;
    editor.editorRect.left = 0;
    editor.editorRect.bottom = int16_t(editorDeviceHeight(editor.deviceScale()));
    editor.editorRect.right = int16_t(editorDeviceWidth(editor.deviceScale()));
    *static_cast<ERect**>(ptr) = &editor.editorRect;
    return 1;
}

intptr_t PluginInstance::getChunk(void* ptr) {
    control.chunkText = writeStateChunk();
    if (ptr) *static_cast<const char**>(ptr) = control.chunkText.c_str();
    return intptr_t(control.chunkText.size());
}

intptr_t PluginInstance::processEvents(const VstEvents* events) {
    if (!events || events->numEvents <= 0) return 0;
    int32_t note = 0;
    if (lastNoteOn(events, note)) {
        setTuneFromMidi(note);
        editor.redrawPending = true;
    }
    return 1;
}

void PluginInstance::setSoftBypass(intptr_t on) {
    // Hosts that read "bypass" from canDo route their bypass button here: it drives the
    // Bypass parameter, so the button is never dead.
    setParameterNormalized(kBypass, on != 0 ? 1.0f : 0.0f);
    editor.redrawPending = true;
}

intptr_t PluginInstance::editKeyDown(int32_t character, intptr_t vstKey) {
    // The editor's key routing: form, browser, value entry; a key it took through its own
    // window already acts only once.
    return editorHostKeyDown(*this, character, int32_t(vstKey), editorTickNow());
}
