#pragma once
#include "plugin/GuestPort.h"
#include <memory>

// The update service of one instance.
std::unique_ptr<UpdateGuest> createUpdateGuest();
