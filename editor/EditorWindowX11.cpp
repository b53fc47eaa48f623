// The editor window's life on X11: its own connection to the X server, a child of the
// host's window, the timer run from the host's idle call. Runs on the host's
// user-interface thread, which makes every editor call; no thread of the editor's own.
#include "editor/EditorWindowX11.h"
#include "editor/EditorFactory.h"
#include "editor/EditorSession.h"
#include "editor/FramePacing.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"
#include "editor/X11Resources.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <chrono>

namespace {

constexpr long kEditorEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | KeyPressMask | KeyReleaseMask |
                               StructureNotifyMask | LeaveWindowMask;

void closeWindow(X11EditorWindow* window) {
    if (!window) return;
    if (window->display) {
        releaseBackBuffer(*window);
        {
            QuietXErrors quiet(window->display);
            if (window->pointerGrabbed) XUngrabPointer(window->display, CurrentTime);
            if (window->gc) XFreeGC(window->display, window->gc);
            if (window->window) XDestroyWindow(window->display, window->window);
        }
        XCloseDisplay(window->display);
    }
    delete window;
}

} // namespace

namespace {

// The scope of this thread's quiet requests: their display, and the handler before them.
thread_local Display* tQuietDisplay = nullptr;
thread_local XErrorHandler tHostHandler = nullptr;

int quietXError(Display* display, XErrorEvent* error) {
    if (display == tQuietDisplay || !tHostHandler) return 0; // the editor's own: let it fail
    return tHostHandler(display, error);
}

} // namespace

QuietXErrors::QuietXErrors(Display* display)
    : display_(display), outerDisplay_(tQuietDisplay), outerHandler_(tHostHandler) {
    XErrorHandler previous = XSetErrorHandler(quietXError);
    if (!tQuietDisplay) tHostHandler = previous; // an inner scope keeps the host's
    tQuietDisplay = display;
}

QuietXErrors::~QuietXErrors() {
    if (display_) XSync(display_, False); // every refusal of these requests has arrived
    tQuietDisplay = outerDisplay_;
    if (!outerDisplay_) {
        XSetErrorHandler(tHostHandler);
        tHostHandler = nullptr;
    } else {
        tHostHandler = outerHandler_;
    }
}

bool openEditorWindow(EditorState& editor, void* parent) {
    closeEditorWindow(editor);
    // The parent is the host's window, by its X resource id.
    const Window parentWindow = Window(reinterpret_cast<uintptr_t>(parent));
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    auto* w = new X11EditorWindow;
    w->thread = std::this_thread::get_id();
    w->display = display;
    const int screen = DefaultScreen(display);
    w->parent = parentWindow ? parentWindow : RootWindow(display, screen);
    editor.displayScale = displayScaleFromResources(XResourceManagerString(display));
    const float scale = editor.deviceScale();
    w->width = editorDeviceWidth(scale);
    w->height = editorDeviceHeight(scale);
    {
        QuietXErrors quiet(display);
        XSetWindowAttributes attributes = {};
        attributes.event_mask = kEditorEvents;
        attributes.background_pixmap = None; // the paint covers every pixel
        w->window = XCreateWindow(display, w->parent, 0, 0, unsigned(w->width), unsigned(w->height),
                                  0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWEventMask | CWBackPixmap, &attributes);
    }
    XWindowAttributes made = {};
    if (!w->window || !XGetWindowAttributes(display, w->window, &made)) {
        w->window = 0; // a parent that is no window: the request failed
        closeWindow(w);
        return false;
    }
    w->visual = made.visual;
    w->depth = made.depth;
    w->gc = XCreateGC(display, w->window, 0, nullptr);
    w->clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
    w->targetsAtom = XInternAtom(display, "TARGETS", False);
    w->utf8Atom = XInternAtom(display, "UTF8_STRING", False);
    w->textAtom = XInternAtom(display, "TEXT", False);
    if (XShmQueryExtension(display))
        w->sharedCompletion = XShmGetEventBase(display) + ShmCompletion;
    if (!parentWindow) XStoreName(display, w->window, "OrvaneVertexa");
    XMapWindow(display, w->window);
    XFlush(display);
    w->nextTick = editorTickNow() + kEditorTimerMs;
    editor.editorWindow = w;
    editor.redrawPending = true;
    // A host asks for the size before the editor knows the desktop's scale: on a scaled
    // desktop it is told the size the window took.
    if (editor.displayScale != 1.0f) editorWindowResized(editor);
    return true;
}

void closeEditorWindow(EditorState& editor) {
    X11EditorWindow* window = x11WindowOf(editor);
    editor.editorWindow = nullptr;
    editor.dragKnob = -1;
    editor.polygonDrag = false;
    closeWindow(window);
}

bool closeOnTheWindowsThread(EditorState& editor) {
    X11EditorWindow* window = x11WindowOf(editor);
    if (!window || window->thread == std::this_thread::get_id()) return false;
    // The window's thread may be inside an idle call: it does the whole teardown itself at
    // its next one while this thread waits, unless it does not come in time.
    const std::shared_ptr<TeardownRequest> request = window->teardown;
    request->asked.store(true, std::memory_order_release);
    const uint64_t until = editorTickNow() + kEditorTeardownWaitMs;
    while (!request->done.load(std::memory_order_acquire) && editorTickNow() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return request->done.load(std::memory_order_acquire);
}

void requestRepaint(EditorState& editor) {
    editor.redrawPending = true;
    // The next idle call paints the whole window.
}

void resizeEditorWindow(EditorState& editor, X11EditorWindow& window) {
    const float scale = editor.deviceScale();
    window.width = editorDeviceWidth(scale);
    window.height = editorDeviceHeight(scale);
    XResizeWindow(window.display, window.window, unsigned(window.width), unsigned(window.height));
    releaseBackBuffer(window);
    window.exposed = true;
}

void onEditorTimer(EditorState& editor, X11EditorWindow&) {
    // The next paint draws what the tick asked for (the whole window, or the well's area).
    editorTimerTick(editor);
}

void handleEditorEvent(EditorState& editor, X11EditorWindow& window, XEvent& event) {
    if (event.type == window.sharedCompletion) {
        noteSharedCopyDone(window, event);
        return;
    }
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) window.exposed = true;
        return;
    case ConfigureNotify:
        if (event.xconfigure.window == window.window &&
            (event.xconfigure.width != window.width || event.xconfigure.height != window.height)) {
            window.width = event.xconfigure.width;
            window.height = event.xconfigure.height;
            releaseBackBuffer(window);
            window.exposed = true;
        }
        return;
    case DestroyNotify:
        // The host destroyed its window, and ours with it, before closing the editor.
        if (event.xdestroywindow.window == window.window) {
            releaseBackBuffer(window);
            window.window = 0;
        }
        return;
    case SelectionRequest: {
        // Another program pastes the feedback report.
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None; // refused unless answered below
        const Atom property = request.property != None ? request.property : request.target;
        QuietXErrors quiet(window.display); // the requestor may be gone already
        if (request.target == window.targetsAtom) {
            const Atom offered[] = {window.targetsAtom, window.utf8Atom, XA_STRING,
                                    window.textAtom};
            XChangeProperty(window.display, request.requestor, property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(offered), 4);
            reply.xselection.property = property;
        } else if (request.target == window.utf8Atom || request.target == XA_STRING ||
                   request.target == window.textAtom) {
            // The report is plain ASCII, which all three targets carry alike.
            const Atom type = request.target == window.textAtom ? XA_STRING : request.target;
            XChangeProperty(window.display, request.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(window.clipboardText.data()),
                            int(window.clipboardText.size()));
            reply.xselection.property = property;
        }
        XSendEvent(window.display, request.requestor, False, NoEventMask, &reply);
        return;
    }
    case SelectionClear:
        // Another program owns the clipboard now.
        window.clipboardText.clear();
        editor.input.feedbackCopied = false;
        return;
    default:
        handleEditorInput(editor, window, event);
        return;
    }
}

void offerClipboardText(X11EditorWindow& window, const std::string& text) {
    window.clipboardText = text;
    XSetSelectionOwner(window.display, window.clipboardAtom, window.window, window.lastEventTime);
}

std::unique_ptr<EditorGuest> createEditorGuest(EditorPort& port) {
    return makeEditorSession(port);
}

bool editorWindowBuilt() {
    return true;
}
