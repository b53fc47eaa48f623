#pragma once
#include "editor/EditorState.h"
#include "editor/FramePacing.h"
#include "plugin/EditorPort.h"
#include <memory>

// The editor as the instance holds it: its state and window, and the host's editor
// calls. Portable; the window itself is made by the platform's editor window unit.
std::unique_ptr<EditorGuest> makeEditorSession(EditorPort& port);

// One tick of the editor's 16 ms timer, on either window system: the timed save, and what
// the next paint must draw (kept in the state and answered, for the window to invalidate).
TickRepaint editorTimerTick(EditorState& editor);

// The window of an editor (EditorWindowWin.cpp, EditorWindowX11.cpp).
bool openEditorWindow(EditorState& editor, void* parent);
void closeEditorWindow(EditorState& editor);
// The host's idle call: on X11 the window's events, timer and paint run here; Windows
// runs them from the window's own messages and does nothing.
void idleEditorWindow(EditorState& editor);
// Called on a thread that is not the editor window's: has the window's own thread run
// closeEditorSession, and answers whether it did (false on the same thread, without a
// window, or when that thread did not answer in time).
bool closeOnTheWindowsThread(EditorState& editor);
// The editor's whole teardown: the update panel over it, the pending timed save, a drag the
// close cut short, then the window.
void closeEditorSession(EditorState& editor);

class EditorSessionGuest final : public EditorGuest {
  public:
    explicit EditorSessionGuest(EditorPort& port) : state_(port) {}
    bool open(void* parent) override;
    void close() override;
    EditorSize size() const override;
    bool keyDown(const KeyStroke& key) override;
    void idle() override;
    EditorState& state() { return state_; }

  private:
    EditorState state_;
};

// The state of an editor that makeEditorSession made (tests and tools look inside).
inline EditorState& editorStateOf(EditorGuest& guest) {
    return static_cast<EditorSessionGuest&>(guest).state();
}
