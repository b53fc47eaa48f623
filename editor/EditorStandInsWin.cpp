// STAND-INS (see EditorStandIns.h): nothing drawn, no input handled.
#include "editor/EditorStandIns.h"

void standInDrawPolygonWell(GpGraphics*, const ParameterSet&, const LiveSnapshot&, bool) {}
void standInDrawChassisPanel(GpGraphics*, PluginInstance&, const ParameterSet&) {}
void standInDrawKnobRow(GpGraphics*, PluginInstance&, const ParameterSet&) {}
void standInDrawPresetBrowser(GpGraphics*, PluginInstance&) {}
void standInDrawFeedbackForm(GpGraphics*, PluginInstance&) {}
bool standInInputTick(PluginInstance&) {
    return false;
}
LRESULT standInWindowInput(PluginInstance&, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}
