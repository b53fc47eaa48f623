// The editor window's input messages: decoded here, decided by the portable input units.
#include "editor/EditorActions.h"
#include "editor/EditorInput.h"
#include "editor/EditorState.h"
#include "editor/FeedbackForm.h"
#include "editor/KeyRouting.h"
#include "editor/PointerInput.h"
#include "editor/ValueEntry.h"
#include "editor/WindowsKeyCodes.h"
#include <string>
#include <windows.h>
#include <windowsx.h>

namespace {

// Shift and Ctrl as the keyboard state says at the time of the message.
bool keyHeld(int virtualKey) {
    return GetKeyState(virtualKey) < 0;
}

// Puts text on the clipboard as Unicode with Windows line ends.
void copyToClipboard(HWND window, const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size() + 16);
    for (unsigned char c : text) {
        if (c == '\n') wide += L'\r';
        wide += wchar_t(c);
    }
    if (!OpenClipboard(window)) return;
    EmptyClipboard();
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = GlobalLock(memory)) {
            memcpy(target, wide.c_str(), bytes);
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

// The version label runs the update flow. False when the host closed the plug-in during
// the flow: the instance and its window are gone then.
bool runVersionLabel(EditorState& editor, HWND window) {
    if (!editor.port.runUpdateFlow(window)) return false;
    repaintEditor(editor); // the label's own repaint when the flow returns
    return true;
}

// False when the instance no longer exists: the caller returns at once.
bool applyPointerEffects(EditorState& editor, HWND window, uint32_t effects) {
    if (effects & kPointerCapture) SetCapture(window);
    if ((effects & kPointerReleaseCapture) && GetCapture() == window) ReleaseCapture();
    if (effects & kPointerResizeWindow) {
        const float scale = editor.deviceScale();
        SetWindowPos(window, nullptr, 0, 0, editorDeviceWidth(scale), editorDeviceHeight(scale),
                     SWP_NOZORDER | SWP_NOMOVE);
        editorWindowResized(editor);
    }
    if (effects & kPointerCopyReport) copyToClipboard(window, feedbackReportText(editor));
    if (effects & kPointerRunUpdateFlow) return runVersionLabel(editor, window);
    return true;
}

// A key the editor does not use goes to the host's top-level window, so its shortcuts
// keep working. A host that hands keys back to the focused window must not make them
// circle: a key arriving while one is being passed up stays here.
thread_local bool tPassingKeyUp = false;

LRESULT passKeyToHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root || root == window || tPassingKeyUp)
        return DefWindowProcW(window, message, wParam, lParam);
    tPassingKeyUp = true;
    const LRESULT result = SendMessageW(root, message, wParam, lParam);
    tPassingKeyUp = false;
    return result;
}

} // namespace

intptr_t editorInputMessage(EditorState& editor, void* windowHandle, uint32_t message,
                            uintptr_t wParam, intptr_t lParam) {
    HWND window = static_cast<HWND>(windowHandle);
    const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        applyPointerEffects(
            editor, window,
            editorPointerMove(editor, x, y, keyHeld(VK_SHIFT), (wParam & MK_LBUTTON) != 0));
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(window); // typed values reach the window
        applyPointerEffects(editor, window, editorPress(editor, x, y, editorTickNow()));
        return 0;
    case WM_LBUTTONDBLCLK:
        SetFocus(window);
        applyPointerEffects(editor, window, editorDoubleClick(editor, x, y, editorTickNow()));
        return 0;
    case WM_LBUTTONUP:
        applyPointerEffects(editor, window, editorRelease(editor));
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture (Alt-Tab, a host dialog) ends a drag as a release does.
        if (reinterpret_cast<HWND>(lParam) != window) editorRelease(editor);
        return 0;
    case WM_CANCELMODE:
        applyPointerEffects(editor, window, editorRelease(editor));
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEWHEEL: {
        // The wheel's position is in screen coordinates.
        POINT point = {x, y};
        ScreenToClient(window, &point);
        applyPointerEffects(editor, window,
                            editorWheel(editor, point.x, point.y, GET_WHEEL_DELTA_WPARAM(wParam),
                                        keyHeld(VK_SHIFT), editorTickNow()));
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (editorWindowKeyDown(editor, windowsKeyStroke(int32_t(wParam), keyHeld(VK_CONTROL)),
                                editorTickNow()))
            return 0;
        return passKeyToHost(window, message, wParam, lParam);
    case WM_KEYUP:
        if (editorWindowKeyUp(editor, windowsKeyStroke(int32_t(wParam), false))) return 0;
        return passKeyToHost(window, message, wParam, lParam);
    case WM_CHAR:
        if (editorWindowChar(editor, int32_t(wParam), editorTickNow())) return 0;
        return passKeyToHost(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
