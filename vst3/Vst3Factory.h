#pragma once
// The module's factory: what the module holds, described in three generations of class
// information (plain, with categories and versions, and with UTF-16 names).
#include "vst3/Vst3Base.h"

namespace vst3 {

struct PFactoryInfo {
    enum Flags : int32_t {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4,
    };
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
static_assert(sizeof(PFactoryInfo) == 452);

constexpr int32_t kManyInstances = 0x7FFFFFFF;

// The class categories a host looks for.
inline constexpr const char* kAudioEffectClass = "Audio Module Class";
inline constexpr const char* kComponentControllerClass = "Component Controller Class";

struct PClassInfo {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};
static_assert(sizeof(PClassInfo) == 116);

enum ClassFlags : uint32_t {
    kDistributable = 1 << 0, // component and controller may run on different computers
    kSimpleModeSupported = 1 << 1,
};

struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128]; // "Fx|Delay": separated by '|'
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440);

struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char16 name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696);

class IPluginFactory : public FUnknown {
  public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** object) = 0;
};
inline constexpr Tuid kPluginFactoryIid = makeTuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

class IPluginFactory2 : public IPluginFactory {
  public:
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};
inline constexpr Tuid kPluginFactory2Iid = makeTuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

class IPluginFactory3 : public IPluginFactory2 {
  public:
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};
inline constexpr Tuid kPluginFactory3Iid = makeTuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// The module's one exported function that hosts call first.
using GetFactoryProc = IPluginFactory* (*)();

} // namespace vst3
