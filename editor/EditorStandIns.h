#pragma once
// STAND-INS until the sections and input branches are merged: the calls the paint frame
// and the window procedure make into code that is being written elsewhere. Each one is
// replaced by the real function when its branch lands, and this file goes.
#include "editor/DrawingKit.h"
#include "editor/LiveSnapshot.h"

struct PluginInstance;

void standInDrawPolygonWell(GpGraphics* g, const ParameterSet& params, const LiveSnapshot& snapshot,
                            bool dragging);
void standInDrawChassisPanel(GpGraphics* g, PluginInstance& instance, const ParameterSet& params);
void standInDrawKnobRow(GpGraphics* g, PluginInstance& instance, const ParameterSet& params);
void standInDrawPresetBrowser(GpGraphics* g, PluginInstance& instance);
