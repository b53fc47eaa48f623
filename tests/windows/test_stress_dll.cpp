// The built DLL loaded the way a host loads it, four instances driven at once from audio
// and control threads with hostile input, then checked for what a user would hear or
// lose. A shorter run of the same battery the native build runs.
#include "tests/stress/StressChecks.h"
#include "tests/stress/StressHost.h"
#include "tests/windows/TestPaths.h"
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <windows.h>

namespace {

constexpr double kStressSeconds = 6.0;

// ---- counting the DLL's heap allocations ----
// The DLL carries its own C++ runtime, so a replaced operator new here would never see
// its allocations. Instead its imports of the C heap functions are pointed at counting
// wrappers that pass on to the real ones.

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void* (*realMalloc)(size_t) = nullptr;
void* (*realCalloc)(size_t, size_t) = nullptr;
void* (*realRealloc)(void*, size_t) = nullptr;
char* (*realStrdup)(const char*) = nullptr;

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
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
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

intptr_t silentHost(AEffect*, int32_t, int32_t, intptr_t, void*, float) {
    return 0;
}

using namespace stresscheck;

// The DLL is loaded once and its heap imports hooked before any instance exists.
class PluginModule {
  public:
    PluginModule() : module(LoadLibraryW(windowsPath(ORVANE_PLUGIN_DLL).c_str())) {
        if (!module) return;
        factory = reinterpret_cast<PluginFactory>(GetProcAddress(module, "VSTPluginMain"));
        hookedImports = hookHeapImports(module);
    }
    ~PluginModule() {
        if (module) FreeLibrary(module);
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    HMODULE module;
    PluginFactory factory = nullptr;
    int hookedImports = 0;
};

class StressedDll : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        plugin = std::make_unique<PluginModule>();
        if (!plugin->factory) return;
        StressPlan plan;
        plan.seconds = stressSeconds(kStressSeconds);
        if (plugin->hookedImports > 0) plan.allocations = {startCounting, stopCounting};
        outcome = std::make_unique<StressOutcome>(runStressHost(plugin->factory, plan));
        printSummary(*outcome);
        noteInexactRenders(*outcome);
    }
    static void TearDownTestSuite() {
        outcome.reset();
        plugin.reset();
    }
    void SetUp() override {
        ASSERT_NE(plugin->factory, nullptr) << "cannot load " << ORVANE_PLUGIN_DLL;
        ASSERT_NE(outcome, nullptr);
        ASSERT_EQ(outcome->instances.size(), 4u);
    }

    static std::unique_ptr<PluginModule> plugin;
    static std::unique_ptr<StressOutcome> outcome;
};

std::unique_ptr<PluginModule> StressedDll::plugin;
std::unique_ptr<StressOutcome> StressedDll::outcome;

} // namespace

// The allocation check only means something if the hooks see the DLL's allocations: a
// chunk save builds a string inside the DLL.
TEST_F(StressedDll, AllocationCounterSeesAllocationsMadeInsideTheDll) {
    ASSERT_GT(plugin->hookedImports, 0) << "the DLL imports no heap function we know";
    AEffect* effect = plugin->factory(silentHost);
    ASSERT_NE(effect, nullptr);
    void* chunk = nullptr;
    startCounting();
    effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f);
    EXPECT_GE(stopCounting(), 1);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(StressedDll, EveryKindOfHostCallRan) {
    expectEveryInstance(*outcome, everyKindOfCallHappened);
}

TEST_F(StressedDll, OutputIsAlwaysFiniteAndWithinTwo) {
    expectEveryInstance(*outcome, outputStayedFiniteAndBounded);
}

TEST_F(StressedDll, BlocksWriteOnlyTheirOwnOutputFrames) {
    expectEveryInstance(*outcome, blocksWroteOnlyTheirOutputs);
}

TEST_F(StressedDll, AudioThreadsNeverAllocate) {
    ASSERT_TRUE(outcome->allocationsCounted);
    expectEveryInstance(*outcome, audioThreadNeverAllocated);
}

TEST_F(StressedDll, ChunksTheInstanceSavesAreWellFormedAndLoadBack) {
    expectEveryInstance(*outcome, ownChunksAreWellFormedAndAccepted);
}

TEST_F(StressedDll, ChunkSavedAtAQuietPointRestoresExactly) {
    expectEveryInstance(*outcome, quietChunkRestoresExactly);
}

TEST_F(StressedDll, AfterAChunkLoadTheyPlayLikeFreshInstances) {
    expectEveryInstance(*outcome, soundsLikeAFreshInstance);
}
