/*
 * Declares how a host sees the processing side: it asks for buses by media type, direction and
 * index, switches them and the component on or off, and moves state through streams. The enums
 * name the values, while the calls and structures carry plain 32-bit integers.
 */
#pragma once
// The component: the plug-in's processing side as the host describes and drives it (buses,
// activation, state).
#include "vst3/Vst3Base.h"
#include "vst3/Vst3Streams.h"

namespace vst3 {

enum MediaType : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirection : int32_t { kInput = 0, kOutput = 1 };
enum BusType : int32_t { kMain = 0, kAux = 1 };
enum IoMode : int32_t { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

struct BusInfo {
    enum BusFlags : uint32_t { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
    int32_t mediaType;
    int32_t direction;
    int32_t channelCount;
    String128 name;
    int32_t busType;
    uint32_t flags;
};
// Three integers take 12 bytes, the name 256 and the last two fields 8, with no padding.
static_assert(sizeof(BusInfo) == 276);

struct RoutingInfo {
    int32_t mediaType;
    int32_t busIndex;
    int32_t channel;
};

// Hosts call by table position, so these functions must keep their order after the five inherited
// ones.
class IComponent : public IPluginBase {
  public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(int32_t mode) = 0;
    virtual int32_t getBusCount(int32_t type, int32_t direction) = 0;
    virtual tresult getBusInfo(int32_t type, int32_t direction, int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& in, RoutingInfo& out) = 0;
    virtual tresult activateBus(int32_t type, int32_t direction, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};
// The stored bytes begin E8 31 FF 31, or 31 FF 31 E8 on Windows.
inline constexpr Tuid kComponentIid = makeTuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

} // namespace vst3
