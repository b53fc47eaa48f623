#include "editor/BrowserNavigation.h"
#include "editor/HostNotices.h"
#include <algorithm>

namespace {

int32_t positionInList(const int32_t* list, int32_t count, int32_t program) {
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == program) return i;
    return -1;
}

} // namespace

void selectProgramFromEditor(PluginInstance& instance, int32_t program) {
    instance.selectProgram(program);
    announceProgramChange(instance);
}

void stepProgramFromEditor(PluginInstance& instance, int32_t direction) {
    const int32_t next =
        (instance.currentProgram + (direction < 0 ? kNumPrograms - 1 : 1)) % kNumPrograms;
    selectProgramFromEditor(instance, next);
    if (instance.editor.browserOpen) instance.scrollBrowserToCurrentProgram();
}

void toggleBrowser(PluginInstance& instance) {
    instance.editor.browserOpen = !instance.editor.browserOpen;
    if (instance.editor.browserOpen) instance.scrollBrowserToCurrentProgram();
}

void closeBrowser(PluginInstance& instance) {
    instance.editor.browserOpen = false;
}

bool browserStepProgram(PluginInstance& instance, int32_t direction) {
    int32_t list[kNumPrograms];
    const int32_t count = instance.collectBrowserPresets(list);
    if (count <= 0) return false;
    const int32_t pos = positionInList(list, count, instance.currentProgram);
    int32_t next;
    if (direction < 0)
        next = (std::max(pos, 0) - 1 + count) % count;
    else
        next = pos < 0 ? 0 : (pos + 1) % count;
    selectProgramFromEditor(instance, list[next]);
    instance.scrollBrowserToCurrentProgram();
    return true;
}

bool browserWheelScroll(PluginInstance& instance, bool up) {
    int32_t list[kNumPrograms];
    const int32_t count = instance.collectBrowserPresets(list);
    int32_t& scroll = instance.editor.browserScroll;
    const int32_t before = scroll;
    scroll = browserScrollAfterWheel(scroll, count, up);
    return scroll != before;
}

bool browserChooseCategory(PluginInstance& instance, int32_t row) {
    if (row < 0 || row >= kBrowserCategoryRows) return false;
    instance.editor.browserCategory = row - 1;
    instance.editor.browserScroll = 0;
    return true;
}

bool browserChooseRow(PluginInstance& instance, int32_t visibleRow) {
    if (visibleRow < 0 || visibleRow >= kBrowserVisibleRows) return false;
    int32_t list[kNumPrograms];
    const int32_t count = instance.collectBrowserPresets(list);
    const int32_t k = visibleRow + instance.editor.browserScroll;
    if (k < 0 || k >= count) return false;
    instance.pushUndoSnapshot();
    selectProgramFromEditor(instance, list[k]);
    return true;
}
