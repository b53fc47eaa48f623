// STAND-INS (see EditorStandIns.h): nothing drawn, no input handled.
#include "editor/EditorStandIns.h"

void standInDrawPolygonWell(GpGraphics*, const ParameterSet&, const LiveSnapshot&, bool) {}
void standInDrawChassisPanel(GpGraphics*, PluginInstance&, const ParameterSet&) {}
void standInDrawKnobRow(GpGraphics*, PluginInstance&, const ParameterSet&) {}
void standInDrawPresetBrowser(GpGraphics*, PluginInstance&) {}
