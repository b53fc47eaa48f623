/*
 * Loads the plug-in's DLL, carries calls into it and unloads it again. loadPlugin checks the
 * record that the entry point returns before it hands out a Plugin, so call and text can use the
 * dispatcher without testing it. Calls into the plug-in's code run inside guarded, together with a
 * name for the message if one faults. In the other direction the plug-in reaches hostCallback,
 * which answers rate and block size from gHostTiming. closePlugin comes last, since neither the
 * instance nor its code can be used after it.
 */
#include "tools/windows/FaultGuard.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostPlugin.h"
#include <cstdio>
#include <iterator>
#include <windows.h>

// The plug-in can ask for these while its entry point still runs, so until preparePlugin sets them
// it hears the defaults.
HostTiming gHostTiming;

namespace {

// Host requests answered here; everything else gets 0.
intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return intptr_t(gHostTiming.sampleRate);
    case audioMasterGetBlockSize:
        return gHostTiming.blockSize;
    case audioMasterGetVendorString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "Orvane Audio");
        return ptr ? 1 : 0;
    case audioMasterGetProductString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), 64, "vertexa-host");
        return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
        return 1;
    default:
        return 0;
    }
}

struct OpcodeName {
    int32_t opcode;
    const char* name;
};

// Used for fault messages alone: an opcode without a row is still dispatched, and opcodeName then
// says "the dispatcher".
const OpcodeName kOpcodeNames[] = {
    {effOpen, "effOpen"},
    {effClose, "effClose"},
    {effSetProgram, "effSetProgram"},
    {effGetProgram, "effGetProgram"},
    {effGetProgramName, "effGetProgramName"},
    {effGetParamLabel, "effGetParamLabel"},
    {effGetParamDisplay, "effGetParamDisplay"},
    {effGetParamName, "effGetParamName"},
    {effSetSampleRate, "effSetSampleRate"},
    {effSetBlockSize, "effSetBlockSize"},
    {effMainsChanged, "effMainsChanged"},
    {effSetChunk, "effSetChunk"},
    {effGetProgramNameIndexed, "effGetProgramNameIndexed"},
    {effGetPlugCategory, "effGetPlugCategory"},
    {effGetEffectName, "effGetEffectName"},
    {effGetVendorString, "effGetVendorString"},
    {effGetProductString, "effGetProductString"},
    {effGetVendorVersion, "effGetVendorVersion"},
};

const char* opcodeName(int32_t opcode) {
    for (const OpcodeName& o : kOpcodeNames)
        if (o.opcode == opcode) return o.name;
    return "the dispatcher";
}

} // namespace

intptr_t Plugin::call(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    intptr_t answer = 0;
    AEffect* e = effect;
    guarded(opcodeName(opcode), [&] { answer = e->dispatcher(e, opcode, index, value, ptr, opt); });
    return answer;
}

std::string Plugin::text(int32_t opcode, int32_t index) {
    // Zeroed first, so a plug-in that writes nothing yields an empty string; the last byte is set
    // again after the call to end a text that filled the buffer.
    char buffer[256] = {};
    call(opcode, index, 0, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

void Plugin::setParameter(int32_t index, float value) {
    AEffect* e = effect;
    guarded("setParameter", [&] { e->setParameter(e, index, value); });
}

Plugin loadPlugin(const std::wstring& path) {
    const std::string name = shown(path);
    wchar_t full[MAX_PATH * 4];
    // The altered search path below is defined for absolute paths only. When the buffer is too
    // small the function returns the size it needs, hence the second test on n.
    DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
    if (n == 0 || n >= std::size(full)) fail(kRunError, "cannot load %s: bad path", name.c_str());
    if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES)
        fail(kRunError, "cannot load %s: %s", name.c_str(), systemMessage(GetLastError()).c_str());

    Plugin plugin;
    // The altered search path lets the plug-in find DLLs that sit beside it.
    DWORD error = 0;
    // A local of the Windows type, because Plugin keeps the handle as a plain void pointer.
    HMODULE module = nullptr;
    guarded("DllMain", [&] {
        module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        // Read right after the load, before other system calls can replace the error code.
        error = GetLastError();
    });
    if (!module) {
        if (error == ERROR_BAD_EXE_FORMAT)
            fail(kRunError, "cannot load %s: not a 64-bit Windows DLL", name.c_str());
        fail(kRunError, "cannot load %s: %s", name.c_str(), systemMessage(error).c_str());
    }
    plugin.module = module;
    using EntryProc = AEffect* (*)(audioMasterCallback);
    const char* entryName = "VSTPluginMain";
    auto entry = reinterpret_cast<EntryProc>(GetProcAddress(module, entryName));
    if (!entry) {
        entryName = "main";
        entry = reinterpret_cast<EntryProc>(GetProcAddress(module, entryName));
    }
    if (!entry)
        fail(kRunError, "%s is not a VST 2.4 plug-in: it exports neither VSTPluginMain nor main",
             name.c_str());
    guarded(entryName, [&] { plugin.effect = entry(hostCallback); });
    if (!plugin.effect) fail(kRunError, "%s: the entry point created no instance", name.c_str());
    AEffect header = {};
    // The copy is made under the guard, so a bad pointer from the entry point ends in a message.
    // The magic is tested first, as the other fields mean nothing without it.
    guarded("reading the plug-in record", [&] { header = *plugin.effect; });
    if (header.magic != kEffectMagic)
        fail(kRunError, "%s: the entry point returned a record without the VST magic",
             name.c_str());
    if (!header.dispatcher)
        fail(kRunError, "%s: the plug-in record has no dispatcher", name.c_str());
    // processAll sizes its channel buffers from these counts: no inputs is allowed, no outputs is
    // not.
    if (header.numOutputs < 1 || header.numOutputs > 64 || header.numInputs < 0 ||
        header.numInputs > 64)
        fail(kRunError, "%s: unusable channel counts (%d in, %d out)", name.c_str(),
             header.numInputs, header.numOutputs);
    return plugin;
}

void closePlugin(Plugin& plugin) {
    // Processing is switched off before the instance closes, and the module goes last because the
    // plug-in's code lives in it.
    plugin.call(effMainsChanged, 0, 0);
    plugin.call(effClose);
    FreeLibrary(static_cast<HMODULE>(plugin.module));
}
