// The editor window's X input events: decoded here, decided by the portable input units,
// their effects (grab, resize, clipboard) carried out with Xlib.
#include "editor/EditorActions.h"
#include "editor/EditorWindowX11.h"
#include "editor/FeedbackForm.h"
#include "editor/KeyRouting.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"
#include "editor/X11KeyCodes.h"
#include <X11/Xutil.h>
#include <cstdlib>

namespace {

constexpr int32_t kWheelNotch = 120; // the wheel delta of one notch, as Windows counts it

void grabPointer(X11EditorWindow& window, Time time) {
    const unsigned events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    window.pointerGrabbed =
        XGrabPointer(window.display, window.window, False, events, GrabModeAsync, GrabModeAsync,
                     None, None, time) == GrabSuccess;
}

void releasePointer(X11EditorWindow& window) {
    if (!window.pointerGrabbed) return;
    XUngrabPointer(window.display, window.lastEventTime);
    window.pointerGrabbed = false;
}

// False when the instance no longer exists: the caller returns at once.
bool applyPointerEffects(EditorState& editor, X11EditorWindow& window, uint32_t effects) {
    if (effects & kPointerCapture) grabPointer(window, window.lastEventTime);
    if (effects & kPointerReleaseCapture) releasePointer(window);
    if (effects & kPointerResizeWindow) {
        resizeEditorWindow(editor, window);
        editorWindowResized(editor);
    }
    if (effects & kPointerCopyReport) offerClipboardText(window, feedbackReportText(editor));
    if (effects & kPointerRunUpdateFlow) {
        if (!editor.port.runUpdateFlow(&window)) return false;
        repaintEditor(editor); // the label's own repaint when the flow returns
    }
    return true;
}

// A press close enough in time and place to the one before is its double-click; a third
// press starts again.
bool isDoubleClick(X11EditorWindow& window, const XButtonEvent& press) {
    const bool pair = window.lastPressTime != 0 && press.time >= window.lastPressTime &&
                      press.time - window.lastPressTime <= kDoubleClickMs &&
                      std::abs(press.x - window.lastPressX) <= kDoubleClickReach &&
                      std::abs(press.y - window.lastPressY) <= kDoubleClickReach;
    window.lastPressTime = pair ? 0 : press.time;
    window.lastPressX = press.x;
    window.lastPressY = press.y;
    return pair;
}

void takeFocus(X11EditorWindow& window, Time time) {
    // Typed values reach the window. X refuses the focus for a window not shown yet.
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(window.display, window.window, &attributes) &&
        attributes.map_state == IsViewable)
        XSetInputFocus(window.display, window.window, RevertToParent, time);
}

void onButtonPress(EditorState& editor, X11EditorWindow& window, const XButtonEvent& press) {
    const bool shift = (press.state & ShiftMask) != 0;
    switch (press.button) {
    case Button1:
        takeFocus(window, press.time);
        if (isDoubleClick(window, press))
            applyPointerEffects(editor, window,
                                editorDoubleClick(editor, press.x, press.y, editorTickNow()));
        else
            applyPointerEffects(editor, window,
                                editorPress(editor, press.x, press.y, editorTickNow()));
        return;
    case Button4: // the wheel, one notch away from the user
    case Button5: // and one notch towards
        applyPointerEffects(editor, window,
                            editorWheel(editor, press.x, press.y,
                                        press.button == Button4 ? kWheelNotch : -kWheelNotch, shift,
                                        editorTickNow()));
        return;
    default:
        return;
    }
}

// A key the editor does not use goes to the host's window, so its shortcuts keep working.
void passKeyToHost(X11EditorWindow& window, XKeyEvent key) {
    if (key.send_event || !window.parent) return; // one the host handed back stays here
    key.window = window.parent;
    key.send_event = True;
    XSendEvent(window.display, window.parent, True,
               key.type == KeyPress ? KeyPressMask : KeyReleaseMask,
               reinterpret_cast<XEvent*>(&key));
}

void onKey(EditorState& editor, X11EditorWindow& window, XKeyEvent& key) {
    char text[8] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&key, text, sizeof text, &keysym, nullptr);
    const bool ctrl = (key.state & ControlMask) != 0;
    const uint64_t now = editorTickNow();
    bool taken = false;
    if (key.type == KeyPress) {
        taken = editorWindowKeyDown(
            editor, x11KeyStroke(uint32_t(keysym), int32_t(key.keycode), ctrl), now);
        // What the key types follows its press, as a character message does on Windows.
        if (length == 1)
            taken = editorWindowChar(editor, static_cast<unsigned char>(text[0]), now) || taken;
    } else {
        taken =
            editorWindowKeyUp(editor, x11KeyStroke(uint32_t(keysym), int32_t(key.keycode), false));
    }
    if (!taken) passKeyToHost(window, key);
}

} // namespace

void handleEditorInput(EditorState& editor, X11EditorWindow& window, XEvent& event) {
    switch (event.type) {
    case MotionNotify: {
        window.lastEventTime = event.xmotion.time;
        // Only the latest of the moves waiting in a row counts.
        XEvent next;
        while (XPending(window.display) > 0 && XPeekEvent(window.display, &next) &&
               next.type == MotionNotify && next.xmotion.window == window.window)
            XNextEvent(window.display, &event);
        const XMotionEvent& move = event.xmotion;
        applyPointerEffects(editor, window,
                            editorPointerMove(editor, move.x, move.y, (move.state & ShiftMask) != 0,
                                              (move.state & Button1Mask) != 0));
        return;
    }
    case ButtonPress:
        window.lastEventTime = event.xbutton.time;
        onButtonPress(editor, window, event.xbutton);
        return;
    case ButtonRelease:
        window.lastEventTime = event.xbutton.time;
        if (event.xbutton.button == Button1)
            applyPointerEffects(editor, window, editorRelease(editor));
        return;
    case KeyPress:
    case KeyRelease:
        window.lastEventTime = event.xkey.time;
        onKey(editor, window, event.xkey);
        return;
    case LeaveNotify:
        // Losing the pointer to another program's grab (a host dialog) ends a drag as a
        // release does.
        if (event.xcrossing.mode == NotifyGrab && (editor.dragKnob >= 0 || editor.polygonDrag)) {
            window.pointerGrabbed = false;
            applyPointerEffects(editor, window, editorRelease(editor));
        }
        return;
    default:
        return;
    }
}
