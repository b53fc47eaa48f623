#include "editor/PresetBrowser.h"
#include "editor/BrowserNavigation.h"

PresetBrowserState presetBrowserStateOf(const EditorState& editor) {
    PresetBrowserState state;
    const EditorState& e = editor;
    state.category = e.browserCategory;
    state.currentProgram = editor.port.currentProgram();
    state.count = collectBrowserPresets(editor, state.list);
    state.scroll = e.browserScroll;
    state.hoverCategory = e.hoverBrowserCategory;
    state.hoverRow = e.hoverBrowserRow;
    state.hoverClose = e.hoverBrowserClose;
    return state;
}
