#pragma once
// The editor window's X11 side, shared by its units (window life, guard, input, paint).
// The editor keeps its own connection to the X server; everything here runs on the host's
// user-interface thread, from the host's editor calls and its idle call. X11 only.
#include "editor/EditorState.h"
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <atomic>
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

// The editor's timer: the host's idle call runs it once this much has passed.
constexpr uint64_t kEditorTimerMs = 16;
// Two presses closer than this in time and place are a double-click, as on Windows.
constexpr uint64_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickReach = 2; // device pixels either way
// The one line a hidden editor shows (the red dot); a click shows the editor again.
inline constexpr const char* kEditorHiddenText = "Editor hidden: click to show";
// The one line a stopped editor shows.
inline constexpr const char* kEditorStoppedText =
    "Editor stopped after a fault; audio passes through";

// A close from another thread than the window's: the window's thread does the teardown at
// its next idle call while the closing thread waits (both hold the record).
struct TeardownRequest {
    std::atomic<bool> asked{false};
    std::atomic<bool> done{false};
};
constexpr uint64_t kEditorTeardownWaitMs = 3000; // as on Windows

// What EditorState::editorWindow points at while the window is open.
struct X11EditorWindow {
    std::thread::id thread; // the host's user-interface thread, which opened the window
    std::shared_ptr<TeardownRequest> teardown = std::make_shared<TeardownRequest>();
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int32_t depth = 0;
    int32_t width = 0, height = 0; // device pixels

    // The back buffer: cairo draws into its pixels, XPutImage copies them out.
    cairo_surface_t* backBuffer = nullptr;
    XImage* image = nullptr; // over the back buffer's pixels (they stay the surface's)
    // With the shared-memory extension (a local X server) the back buffer's pixels are a
    // segment the server reads them from; until it says it has, the next paint waits.
    XShmSegmentInfo shared = {};
    bool sharedAttached = false;
    bool sharedBusy = false;
    int sharedCompletion = -1; // the extension's completion event type, -1 without it
    // The unchanging parts of the picture, drawn once per size and scale.
    cairo_surface_t* staticLayer = nullptr;
    float staticLayerScale = 0.0f;
    bool exposed = true; // the X server asked for the picture (shown, uncovered, resized)
    uint64_t paints = 0; // pictures copied out since the window opened

    uint64_t nextTick = 0; // when the timer runs next (editorTickNow's milliseconds)

    // The last press, for telling a double-click.
    uint64_t lastPressTime = 0; // the server's time of it (ms); 0 for none
    int32_t lastPressX = 0, lastPressY = 0;
    bool pointerGrabbed = false;

    // The clipboard: the feedback report while this window owns the CLIPBOARD selection.
    std::string clipboardText;
    Atom clipboardAtom = 0, targetsAtom = 0, utf8Atom = 0, textAtom = 0;
    Time lastEventTime = CurrentTime;
};

inline X11EditorWindow* x11WindowOf(const EditorState& editor) {
    return static_cast<X11EditorWindow*>(editor.editorWindow);
}

// X reports a request the server refused (a window the host destroyed before closing the
// editor, a requestor gone before its paste was answered) to one handler for the whole
// process, whose default ends the process. While one of these lives, refusals of requests
// on `display` are let pass quietly and others still go to the host's handler, which is put
// back, once every request has been answered, when the outermost one ends.
class QuietXErrors {
  public:
    explicit QuietXErrors(Display* display);
    ~QuietXErrors();
    QuietXErrors(const QuietXErrors&) = delete;
    QuietXErrors& operator=(const QuietXErrors&) = delete;
    // The connection was closed inside the scope: nothing more is asked of it.
    void forgetDisplay() { display_ = nullptr; }

  private:
    Display* display_;
    Display* outerDisplay_;
    XErrorHandler outerHandler_;
};

// The host's idle call: the window's events, the timer and the paint, inside the guard.
void idleEditorWindow(EditorState& editor);

// The editor's own handling of one event (paint requests, window life) and the input
// handling (EditorInputX11.cpp), inside the guard.
void handleEditorEvent(EditorState& editor, X11EditorWindow& window, XEvent& event);
void handleEditorInput(EditorState& editor, X11EditorWindow& window, XEvent& event);
// The timer's work: autosave, the stale typed value, whether to paint again.
void onEditorTimer(EditorState& editor, X11EditorWindow& window);
// Whether anything asks for a paint: an expose, the editor's or the instance's changes, or
// what the timer's ticks found.
bool paintIsOwed(const EditorState& editor, const X11EditorWindow& window);
// Draws the editor (or the well alone) into the back buffer and copies it out.
void paintEditorWindow(EditorState& editor, X11EditorWindow& window);
// The back buffer follows the window's size.
void releaseBackBuffer(X11EditorWindow& window);
// Whether the X server still reads the back buffer's pixels (a shared-memory copy out that
// has not completed): the event that says so arrives among the window's events.
bool backBufferBusy(const X11EditorWindow& window);
void noteSharedCopyDone(X11EditorWindow& window, const XEvent& event);
// One line of plain Xlib text centred on the window's dark face.
void paintPlainLine(X11EditorWindow& window, const char* text);
// Ends what a fault left behind (grab, drags, the back buffer) and switches the editor to
// the plain stopped picture.
void stopEditorAfterFault(EditorState& editor, X11EditorWindow& window);
// Resizes the window to the editor's size at its zoom (the host is told by the caller).
void resizeEditorWindow(EditorState& editor, X11EditorWindow& window);
// Owns the CLIPBOARD selection with this text.
void offerClipboardText(X11EditorWindow& window, const std::string& text);
