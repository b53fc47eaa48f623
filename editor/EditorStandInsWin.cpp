// STAND-INS (see EditorStandIns.h): nothing drawn, no input handled.
#include "editor/EditorStandIns.h"

void standInDrawFeedbackForm(GpGraphics*, PluginInstance&) {}
bool standInInputTick(PluginInstance&) {
    return false;
}
LRESULT standInWindowInput(PluginInstance&, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}
