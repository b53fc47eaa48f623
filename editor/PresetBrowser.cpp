#include "editor/PresetBrowser.h"
#include "editor/BrowserNavigation.h"

PresetBrowserState presetBrowserStateOf(const EditorState& editor) {
    PresetBrowserState state;
    const EditorState& e = editor;
    state.category = e.browserCategory;
    state.currentProgram = editor.port.currentProgram();
    state.count = collectBrowserPresets(editor, state.list);
    state.scroll = e.browserScroll;
    state.hover = e.hover;
    return state;
}
