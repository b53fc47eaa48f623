#pragma once
#include "editor/BrowserLayout.h"
#include "plugin/PluginInstance.h"
#include <cstdint>

// The preset browser's actions and the editor's program changes. Every program change
// made here tells the host to re-read names and values. User-interface thread only.

// A program chosen in the editor (arrows, browser): loaded, then announced to the host.
void selectProgramFromEditor(PluginInstance& instance, int32_t program);
// "<" and ">": the previous or next of the 96 programs, wrapping; keeps an open browser
// scrolled to it.
void stepProgramFromEditor(PluginInstance& instance, int32_t direction);

// Opening rescrolls to the current program; closing keeps category and scroll.
void toggleBrowser(PluginInstance& instance);
void closeBrowser(PluginInstance& instance);
// Up (-1) and Down (+1) through the filtered list, wrapping, without an undo snapshot.
// Down with the current program outside the list selects its first row, Up its last.
// False for an empty list.
bool browserStepProgram(PluginInstance& instance, int32_t direction);
// One wheel step: two rows up or down within the list; false at either end.
bool browserWheelScroll(PluginInstance& instance, bool up);
// A category row (0 = all presets, 1..8 = a category) filters the list from its top;
// false for rows below the ninth.
bool browserChooseCategory(PluginInstance& instance, int32_t row);
// A visible list row (0..9) loads its preset after an undo snapshot; false for an empty
// row.
bool browserChooseRow(PluginInstance& instance, int32_t visibleRow);
