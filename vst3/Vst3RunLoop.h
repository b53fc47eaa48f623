#pragma once
// The Linux host's run loop, which a view on an X11 parent uses for its file descriptors
// and timers instead of a thread of its own; the host hands it over through the frame.
#include "vst3/Vst3Base.h"

namespace vst3 {

using FileDescriptor = int;
using TimerInterval = uint64_t; // milliseconds

class IEventHandler : public FUnknown {
  public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};
inline constexpr Tuid kEventHandlerIid = makeTuid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

class ITimerHandler : public FUnknown {
  public:
    virtual void onTimer() = 0;
};
inline constexpr Tuid kTimerHandlerIid = makeTuid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

class IRunLoop : public FUnknown {
  public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};
inline constexpr Tuid kRunLoopIid = makeTuid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

} // namespace vst3
