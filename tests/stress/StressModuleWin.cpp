// The built DLL, loaded with LoadLibrary under Wine. The DLL carries its own C++ runtime,
// so a replaced operator new here would never see its allocations: its imports of the C
// heap functions are pointed at counting wrappers instead.
#include "tests/stress/StressModule.h"
#include "tests/windows/TestPaths.h"
#include <cstring>
#include <windows.h>

namespace {

// Loads the plug-in DLL once and patches its import table, so that the heap calls it makes can be
// counted per thread. A patched call lands in a wrapper, which counts it if counting is on and
// passes it to the address saved from the slot. Switch and count are thread-local, so several
// audio threads can measure at once without locks; start and stop must therefore run on the thread
// being measured.
thread_local bool tCounting = false;
thread_local long tAllocations = 0;

// Null until redirectImport() fills them, so a wrapper may only be reached through a patched slot.
void* (*realMalloc)(size_t) = nullptr;
void* (*realCalloc)(size_t, size_t) = nullptr;
void* (*realRealloc)(void*, size_t) = nullptr;
char* (*realStrdup)(const char*) = nullptr;

// Counts calls, not bytes or successes: one malloc and one realloc between start and stop give 2,
// even if the realloc shrinks its block.
void countOne() {
    if (tCounting) ++tAllocations;
}
void* countingMalloc(size_t size) {
    countOne();
    return realMalloc(size);
}
void* countingCalloc(size_t count, size_t size) {
    countOne();
    return realCalloc(count, size);
}
void* countingRealloc(void* p, size_t size) {
    countOne();
    return realRealloc(p, size);
}
char* countingStrdup(const char* text) {
    countOne();
    return realStrdup(text);
}

struct ImportHook {
    const char* name;
    void* hook;
    void** original;
};

const ImportHook kHeapHooks[] = {
    {"malloc", reinterpret_cast<void*>(countingMalloc), reinterpret_cast<void**>(&realMalloc)},
    {"calloc", reinterpret_cast<void*>(countingCalloc), reinterpret_cast<void**>(&realCalloc)},
    {"realloc", reinterpret_cast<void*>(countingRealloc), reinterpret_cast<void**>(&realRealloc)},
    {"_strdup", reinterpret_cast<void*>(countingStrdup), reinterpret_cast<void**>(&realStrdup)},
};

void redirectImport(IMAGE_THUNK_DATA* slot, const ImportHook& hook) {
    DWORD previous = 0;
    VirtualProtect(&slot->u1.Function, sizeof(void*), PAGE_READWRITE, &previous);
    *hook.original = reinterpret_cast<void*>(slot->u1.Function);
    // Must follow the save above: read after this write, the original would be the wrapper itself,
    // which would then call itself without end.
    slot->u1.Function = reinterpret_cast<ULONG_PTR>(hook.hook);
    VirtualProtect(&slot->u1.Function, sizeof(void*), previous, &previous);
}

// Walks the module's import table; answers how many imports now count.
int hookHeapImports(HMODULE module) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return 0;
    int hooked = 0;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d) {
        if (d->OriginalFirstThunk == 0) continue; // no names to go by
        // The two tables run in parallel: the loader has overwritten the slots with addresses, so
        // the names survive only here.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal holds a number, not an offset to a name; following it would
            // read a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const ImportHook& hook : kHeapHooks)
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.name) == 0) {
                    redirectImport(slots, hook);
                    ++hooked;
                }
        }
    }
    return hooked;
}

void startCounting() {
    tAllocations = 0;
    tCounting = true;
}

long stopCounting() {
    tCounting = false;
    return tAllocations;
}

} // namespace

const StressModule& stressModule() {
    static const StressModule module = [] {
        StressModule m;
        m.path = ORVANE_PLUGIN_DLL;
        // Hooked before any instance exists; the module stays loaded until the process ends.
        if (HMODULE dll = LoadLibraryW(windowsPath(ORVANE_PLUGIN_DLL).c_str())) {
            m.factory = reinterpret_cast<PluginFactory>(GetProcAddress(dll, "VSTPluginMain"));
            // With nothing hooked the probe stays empty, so the host reports allocations as not
            // counted instead of a misleading zero.
            if (hookHeapImports(dll) > 0) m.allocations = {startCounting, stopCounting};
        }
        m.defaultSeconds = 6.0;
        return m;
    }();
    return module;
}
