#include "editor/EditorSession.h"
#include "editor/EditorFactory.h"
#include "editor/KeyRouting.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"

namespace {

EditorSize sizeAt(float scale) {
    return {editorDeviceWidth(scale), editorDeviceHeight(scale)};
}

} // namespace

bool EditorSessionGuest::open(void* parent) {
    close(); // a second open moves the editor to the new parent
    return openEditorWindow(state_, parent);
}

void closeEditorSession(EditorState& state) {
    if (state.editorWindow) {
        // An update panel over the editor goes first: its loop must not outlive the
        // window. The timer that would have saved stops with the window.
        state.port.closeUpdatePanel();
        state.port.flushAutosave();
    }
    state.port.closeEdit(); // a drag the close cut short ends its gesture
    closeEditorWindow(state);
}

void EditorSessionGuest::close() {
    // From another thread than the window's, that thread tears the editor down, so that
    // nothing its loops use is freed or changed under them.
    if (closeOnTheWindowsThread(state_)) return;
    closeEditorSession(state_);
}

EditorSize EditorSessionGuest::size() const {
    return sizeAt(state_.deviceScale());
}

bool EditorSessionGuest::keyDown(const KeyStroke& key) {
    // Form, browser, undo and redo, value entry; a key the editor took through its own
    // window already acts only once.
    return editorHostKeyDown(state_, key, editorTickNow());
}

void EditorSessionGuest::idle() {
    idleEditorWindow(state_);
}

TickRepaint editorTimerTick(EditorState& editor) {
    editor.port.tickAutosave();
    // A latched instance passes audio through without measuring it: the flag would stay
    // as it was and keep the window repainting.
    if (editor.port.faultLatched()) editor.port.clearSignalActive();

    // While audio plays only the well moves: a tick asks for its area alone, and only when
    // its live values would move something by a device pixel.
    TickFacts facts;
    facts.redrawPending = editor.redrawPending;
    facts.instanceChanged = editor.port.shownChanges() != editor.shownChangesPainted;
    facts.dragging = editor.dragKnob >= 0 || editor.polygonDrag;
    facts.entryShown = editor.valueEntry.paramIndex >= 0 && !editor.valueEntry.text.empty();
    facts.wellShown = !editor.hidden;
    const ParameterSet params = editor.port.currentParameters();
    facts.well = editor.wellPacing.changeFor(params, editor.port.liveSnapshot(params),
                                             editor.polygonDrag, editor.deviceScale());
    const TickRepaint tick = decideTickRepaint(facts);
    editor.paintOwed.add(tick);
    return tick;
}

// The session's state keeps a reference to port, so port must outlive it.
std::unique_ptr<EditorGuest> makeEditorSession(EditorPort& port) {
    return std::make_unique<EditorSessionGuest>(port);
}

EditorSize defaultEditorSize() {
    return sizeAt(1.0f);
}
