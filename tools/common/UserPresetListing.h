#pragma once
// The user presets as both tools' --list ends: a heading with the count and the folder,
// then a row per preset with the editor browser's columns (editor/UserPresetRows.h).
#include "plugin/UserPresets.h"
#include <string>

// `shownFolder` is the folder as the tool prints a path (UTF-8), empty when there is no
// user data folder. The text starts with an empty line and ends with a line end.
std::string userPresetListing(const std::string& shownFolder, const UserPresetList& list);
