/*
 * Declares how a host discovers units and the programs attached to them. It walks units and lists
 * by index, and a unit's programListId leads to the ProgramListInfo with the same ID; program
 * names are then asked for by that ID and a program index. As with the other interfaces, the
 * method order and struct layouts are fixed by the hosts that call them.
 */
#pragma once
// Units and their program lists: how hosts find the factory programs by name.
#include "vst3/Vst3Base.h"
#include "vst3/Vst3Component.h"
#include "vst3/Vst3Streams.h"

namespace vst3 {

using UnitID = int32_t;
using ProgramListID = int32_t;

constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
// 0 is a valid ID, as the root unit shows, so absence is marked by -1.
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
// String128 takes 256 bytes (128 UTF-16 units), and the three integers 12; no padding is needed.
static_assert(sizeof(UnitInfo) == 268);

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

class IUnitInfo : public FUnknown {
  public:
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    // Takes a position in 0..getProgramListCount() - 1, whereas the program calls below take the
    // list's ID; the two need not be equal.
    virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32_t programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32_t programIndex,
                                   const char* attributeId, String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                        int16_t midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(int32_t type, int32_t direction, int32_t busIndex, int32_t channel,
                                 UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                       IBStream* data) = 0;
};
inline constexpr Tuid kUnitInfoIid = makeTuid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

} // namespace vst3
