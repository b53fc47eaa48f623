// The host's idle call on X11: the window's events, the 16 ms timer and the paint run
// inside the shield's guard ("WndProc"), as the window procedure does on Windows. The
// first fault latches the instance and stops the editor, which from then on draws one
// plain line of text with Xlib alone and nothing of the editor's drawing.
#include "editor/EditorSession.h"
#include "editor/EditorWindowX11.h"
#include "editor/KeyRouting.h"
#include "editor/ValueEntry.h"
#include "shield/HostShield.h"
#include <X11/Xutil.h>
#include <cstring>

namespace {

struct IdleCall {
    EditorState* editor;
    X11EditorWindow* window;
};

// Everything that reached the window since the last idle call, then the timer, then the
// paint the two asked for.
__attribute__((noinline)) void guardedIdleBody(void* context) {
    auto* call = static_cast<IdleCall*>(context);
    EditorState& editor = *call->editor;
    X11EditorWindow& window = *call->window;
    while (window.window && XPending(window.display) > 0) {
        XEvent event;
        XNextEvent(window.display, &event);
        handleEditorEvent(editor, window, event);
        if (editor.editorWindow != &window) return; // the update flow closed the plug-in
    }
    const uint64_t now = editorTickNow();
    if (now >= window.nextTick) {
        // Ticks keep their 16 ms beat between idle calls that come at another pace; after
        // a stall the beat starts again rather than catching up.
        window.nextTick += kEditorTimerMs;
        if (window.nextTick <= now) window.nextTick = now + kEditorTimerMs;
        if (editorInputTick(editor, now)) editor.redrawPending = true;
        onEditorTimer(editor, window);
    }
    // A paint waits while the server still reads the last picture (it asks again then).
    if (window.window && paintIsOwed(editor, window) && !backBufferBusy(window))
        paintEditorWindow(editor, window);
    XFlush(window.display);
}

// A stopped editor: its events are read and dropped, an expose paints the plain line.
__attribute__((noinline)) void stoppedIdleBody(void* context) {
    auto* call = static_cast<IdleCall*>(context);
    X11EditorWindow& window = *call->window;
    while (window.window && XPending(window.display) > 0) {
        XEvent event;
        XNextEvent(window.display, &event);
        if (event.type == Expose && event.xexpose.count == 0) window.exposed = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window.window)
            window.window = 0;
    }
    if (window.window && window.exposed) {
        paintPlainLine(window, kEditorStoppedText);
        window.exposed = false;
    }
    XFlush(window.display);
}

} // namespace

void idleEditorWindow(EditorState& editor) {
    X11EditorWindow* window = x11WindowOf(editor);
    if (!window) return;
    if (window->teardown->asked.load(std::memory_order_acquire)) {
        // A close from another thread waits for this one to tear the editor down.
        const std::shared_ptr<TeardownRequest> request = window->teardown;
        closeEditorSession(editor);
        request->done.store(true, std::memory_order_release);
        return;
    }
    IdleCall call = {&editor, window};
    // A host may destroy its window before it closes the editor: what the editor then asks
    // of the gone window fails quietly.
    QuietXErrors quiet(window->display);
    if (editor.windowStopped) {
        // The stopped editor's fault has been recorded already; a second one is swallowed
        // without another record.
        std::atomic<bool> ignored{false};
        runGuarded(kShieldWindow, ignored, stoppedIdleBody, &call);
        return;
    }
    const bool ok = runGuarded(kShieldWindow, editor.port.faultLatch(), guardedIdleBody, &call);
    if (x11WindowOf(editor) != window) {
        quiet.forgetDisplay(); // the idle closed the editor (and its connection) itself
        return;
    }
    if (!ok) stopEditorAfterFault(editor, *window);
}

void stopEditorAfterFault(EditorState& editor, X11EditorWindow& window) {
    editor.windowStopped = true;
    editor.port.clearSignalActive();
    editor.dragKnob = -1;
    editor.polygonDrag = false;
    if (window.pointerGrabbed) {
        XUngrabPointer(window.display, CurrentTime);
        window.pointerGrabbed = false;
    }
    // The back buffer may be what the fault damaged: it is dropped, never freed (a shared
    // segment is only detached, so that the server lets go of it).
    if (window.sharedAttached) XShmDetach(window.display, &window.shared);
    window.sharedAttached = false;
    window.sharedCompletion = -1;
    window.backBuffer = nullptr;
    window.image = nullptr;
    window.exposed = true;
    if (window.window) paintPlainLine(window, kEditorStoppedText);
    XFlush(window.display);
}

void paintPlainLine(X11EditorWindow& window, const char* text) {
    XSetForeground(window.display, window.gc, 0x131416);
    XFillRectangle(window.display, window.window, window.gc, 0, 0, unsigned(window.width),
                   unsigned(window.height));
    XSetForeground(window.display, window.gc, 0xD4D8DE);
    const int length = int(std::strlen(text));
    int textWidth = length * 6, ascent = 10;
    if (XFontStruct* font = XQueryFont(window.display, XGContextFromGC(window.gc))) {
        textWidth = XTextWidth(font, text, length);
        ascent = font->ascent;
        XFreeFontInfo(nullptr, font, 0);
    }
    XDrawString(window.display, window.window, window.gc, (window.width - textWidth) / 2,
                (window.height + ascent) / 2, text, length);
}
