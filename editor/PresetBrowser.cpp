#include "editor/PresetBrowser.h"
#include "plugin/PluginInstance.h"

PresetBrowserState presetBrowserStateOf(const PluginInstance& instance) {
    PresetBrowserState state;
    const EditorState& e = instance.editor;
    state.category = e.browserCategory;
    state.currentProgram = instance.control.currentProgram.load(std::memory_order_relaxed);
    state.count = instance.collectBrowserPresets(state.list);
    state.scroll = e.browserScroll;
    state.hoverCategory = e.hoverBrowserCategory;
    state.hoverRow = e.hoverBrowserRow;
    state.hoverClose = e.hoverBrowserClose;
    return state;
}
