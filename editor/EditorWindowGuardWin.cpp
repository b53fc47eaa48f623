// The window procedure Windows calls. Every message of a window that knows its instance
// runs inside the shield's guard ("WndProc"); the first fault is recorded, latches the
// instance and stops the editor, which from then on draws one plain line of text.
#include "editor/EditorSession.h"
#include "editor/EditorState.h"
#include "editor/EditorWindow.h"
#include "shield/HostShield.h"

namespace {

struct WindowCall {
    EditorState* editor;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

__attribute__((noinline)) void guardedWindowBody(void* context) {
    auto* call = static_cast<WindowCall*>(context);
    call->result =
        editorWindowMessage(*call->editor, call->window, call->message, call->wParam, call->lParam);
}

// A stopped editor: plain GDI only, no timer, nothing of the instance but its window.
LRESULT stoppedWindowMessage(EditorState& editor, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc) paintStoppedEditor(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paintStoppedEditor(window, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        return 0;
    case WM_DESTROY:
        forgetEditorWindow(editor, window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

__attribute__((noinline)) void stoppedWindowBody(void* context) {
    auto* call = static_cast<WindowCall*>(context);
    call->result = stoppedWindowMessage(*call->editor, call->window, call->message, call->wParam,
                                        call->lParam);
}

// The stopped editor's fault has been recorded already; a second one (a host sending a
// message whose pointers are bad) is swallowed without another record.
__attribute__((noinline)) LRESULT runStopped(WindowCall& call) {
    __try {
        stoppedWindowBody(&call);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        call.result = 0;
    }
    return call.result;
}

} // namespace

void stopEditorAfterFault(EditorState& editor, HWND window) {
    editor.windowStopped = true;
    editor.port.clearSignalActive();
    forgetEditorWindow(editor, window);
    editor.editorWindow = window; // still open: the host closes it
    InvalidateRect(window, nullptr, FALSE);
}

void paintStoppedEditor(HWND window, HDC target) {
    paintPlainLine(window, target, kEditorStoppedText);
}

void paintPlainLine(HWND window, HDC target, const wchar_t* text) {
    if (!target) return;
    RECT client = {};
    GetClientRect(window, &client);
    if (HBRUSH fill = CreateSolidBrush(RGB(0x13, 0x14, 0x16))) {
        FillRect(target, &client, fill);
        DeleteObject(fill);
    }
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, RGB(0xD4, 0xD8, 0xDE));
    DrawTextW(target, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CALLBACK editorWindowGuard(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
        noteEditorWindowCreated();
        return 0;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        noteEditorWindowGone();
        return DefWindowProcW(window, message, wParam, lParam);
    case kEditorCloseMessage:
        // Sent by a close that arrived on another thread; the instance is already detached.
        if (!GetWindowLongPtrW(window, GWLP_USERDATA)) {
            DestroyWindow(window);
            unregisterEditorClassIfUnused();
        }
        return 0;
    default:
        break;
    }
    auto* editor = reinterpret_cast<EditorState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!editor) return DefWindowProcW(window, message, wParam, lParam);
    if (message == kEditorTeardownMessage) {
        closeEditorSession(*editor); // on this, the window's own thread
        return 1;
    }

    WindowCall call = {editor, window, message, wParam, lParam, 0};
    if (editor->windowStopped) return runStopped(call);
    if (runGuarded(kShieldWindow, editor->port.faultLatch(), guardedWindowBody, &call))
        return call.result;
    stopEditorAfterFault(*editor, window);
    return 0;
}
