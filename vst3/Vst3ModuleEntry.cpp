// The module's entry points and its factory: one audio-effect class, the instance's identity from
// the product's. Hosts call GetPluginFactory first, on any thread, and may call it more than once.
#include "ProductIdentity.h"
#include "plugin/ParameterModel.h"
#include "vst3/Vst3Effect.h"
#include "vst3/Vst3Factory.h"
#include "vst3/Vst3Guard.h"
#include "vst3/Vst3Text.h"
#include <atomic>
#include <cstring>

#if defined(_WIN32)
#define ORVANE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vst3 {

namespace {

constexpr const char* kVendorUrl = "https://orvaneaudio.com";
constexpr const char* kSubCategories = "Fx";
constexpr const char* kInterfaceVersion = "VST 3.7";

// A fault inside the factory's calls latches here: the module then makes no more instances.
std::atomic<bool> gFactoryLatch{false};

template <size_t N> void copyText(char (&out)[N], const char* text) {
    copyTruncated(out, text, N);
}

class Factory final : public IPluginFactory3 {
  public:
    tresult queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        if (sameTuid(iid, kFUnknownIid) || sameTuid(iid, kPluginFactoryIid) ||
            sameTuid(iid, kPluginFactory2Iid) || sameTuid(iid, kPluginFactory3Iid)) {
            *object = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module: its count is never used.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult getFactoryInfo(PFactoryInfo* info) override {
        return guarded(kShieldVst3Factory, gFactoryLatch, kInternalError, [&] {
            if (!info) return kInvalidArgument;
            std::memset(info, 0, sizeof *info);
            copyText(info->vendor, kVendorName);
            copyText(info->url, kVendorUrl);
            info->flags = PFactoryInfo::kUnicode;
            return kResultOk;
        });
    }

    int32_t countClasses() override { return 1; }

    tresult getClassInfo(int32_t index, PClassInfo* info) override {
        return guarded(kShieldVst3Factory, gFactoryLatch, kInternalError, [&] {
            if (index != 0 || !info) return kInvalidArgument;
            std::memset(info, 0, sizeof *info);
            std::memcpy(info->cid, kEffectClassId.bytes, sizeof info->cid);
            info->cardinality = kManyInstances;
            copyText(info->category, kAudioEffectClass);
            copyText(info->name, kProductName);
            return kResultOk;
        });
    }

    tresult getClassInfo2(int32_t index, PClassInfo2* info) override {
        return guarded(kShieldVst3Factory, gFactoryLatch, kInternalError, [&] {
            if (index != 0 || !info) return kInvalidArgument;
            std::memset(info, 0, sizeof *info);
            std::memcpy(info->cid, kEffectClassId.bytes, sizeof info->cid);
            info->cardinality = kManyInstances;
            copyText(info->category, kAudioEffectClass);
            copyText(info->name, kProductName);
            info->classFlags = 0; // component and controller are one object
            copyText(info->subCategories, kSubCategories);
            copyText(info->vendor, kVendorName);
            copyText(info->version, kProductVersionText);
            copyText(info->sdkVersion, kInterfaceVersion);
            return kResultOk;
        });
    }

    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override {
        return guarded(kShieldVst3Factory, gFactoryLatch, kInternalError, [&] {
            if (index != 0 || !info) return kInvalidArgument;
            std::memset(info, 0, sizeof *info);
            std::memcpy(info->cid, kEffectClassId.bytes, sizeof info->cid);
            info->cardinality = kManyInstances;
            copyText(info->category, kAudioEffectClass);
            copyToUtf16(info->name, 64, kProductName);
            info->classFlags = 0;
            copyText(info->subCategories, kSubCategories);
            copyToUtf16(info->vendor, 64, kVendorName);
            copyToUtf16(info->version, 64, kProductVersionText);
            copyToUtf16(info->sdkVersion, 64, kInterfaceVersion);
            return kResultOk;
        });
    }

    tresult createInstance(FIDString cid, FIDString iid, void** object) override {
        if (!object) return kInvalidArgument;
        *object = nullptr;
        if (!sameTuid(cid, kEffectClassId)) return kNoInterface;
        if (gFactoryLatch.load(std::memory_order_relaxed)) return kInternalError;
        return guarded(kShieldVst3Factory, gFactoryLatch, kInternalError, [&] {
            Effect* effect = Effect::create();
            if (!effect) return kOutOfMemory;
            const tresult found = effect->queryInterface(iid, object);
            effect->release(); // the host holds the reference queryInterface gave
            return found;
        });
    }

    tresult setHostContext(FUnknown*) override { return kResultOk; }
};

Factory gFactory;

} // namespace

} // namespace vst3

ORVANE_EXPORT vst3::IPluginFactory* GetPluginFactory() {
    return &vst3::gFactory;
}

// The calls hosts make after loading the module and before unloading it (InitDll and
// ExitDll on Windows, ModuleEntry and ModuleExit on Linux); nothing needs doing. On
// Windows the editor's window class takes the module handle from DllMain.
#if defined(_WIN32)
ORVANE_EXPORT bool InitDll() {
    return true;
}

ORVANE_EXPORT bool ExitDll() {
    return true;
}
#else
ORVANE_EXPORT bool ModuleEntry(void*) {
    return true;
}

ORVANE_EXPORT bool ModuleExit() {
    return true;
}
#endif
