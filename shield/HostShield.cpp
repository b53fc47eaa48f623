// The component names of the guarded entry points (the guard itself: HostShieldWin.cpp and
// HostShieldPosix.cpp).
#include "shield/HostShield.h"

const char* const kShieldProcess = "ProcessReplacing";
const char* const kShieldParameter = "SetParameter";
const char* const kShieldDispatch = "Dispatcher";
const char* const kShieldWindow = "WndProc";
