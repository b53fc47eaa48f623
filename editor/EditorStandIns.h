#pragma once
// STAND-INS until the input branch is merged: the calls the paint frame and the window
// procedure make into code that is being written there. Each one is replaced by the real
// function when that branch lands, and this file goes.
#include "editor/DrawingKit.h"

struct PluginInstance;

void standInDrawFeedbackForm(GpGraphics* g, PluginInstance& instance);
bool standInInputTick(PluginInstance& instance);
LRESULT standInWindowInput(PluginInstance& instance, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam);
