#pragma once
#include "plugin/EditorPort.h"
#include <memory>

// The update service of one instance.
std::unique_ptr<UpdateGuest> createUpdateGuest();
