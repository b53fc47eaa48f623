#pragma once
// What every plug-in format of this module hands its instances: the editor window and the
// update service of this build.
#include "plugin/EditorPort.h"

GuestFactories standardGuests();
// Whether this build has an editor window to announce to hosts.
bool editorAvailable();
