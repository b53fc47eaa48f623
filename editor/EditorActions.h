#pragma once
#include "plugin/PluginInstance.h"

// The editor's whole-set actions, each followed by the host notices the user's change
// calls for. User-interface thread only.

// Sets redrawPending and asks the window (if one is open) to repaint.
void repaintEditor(PluginInstance& instance);

// Each answers how many parameters it announced to the host.
int32_t editorUndo(PluginInstance& instance);
int32_t editorRedo(PluginInstance& instance);
int32_t editorSwitchSlot(PluginInstance& instance);
int32_t editorCopySlot(PluginInstance& instance);
// RECOVER: the vault's state after an undo snapshot (nothing when there is none).
int32_t editorRecover(PluginInstance& instance);
