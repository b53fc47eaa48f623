// The editor window's life: GDI+ start-up, the window class, open and close, the timer.
// Runs on the host's user-interface thread, which owns the window.
#include "editor/EditorFactory.h"
#include "editor/EditorSession.h"
#include "editor/EditorState.h"
#include "editor/EditorWindow.h"
#include <atomic>

namespace {

// Process-wide: GDI+ is started once, by whichever instance opens an editor first, and
// never shut down; the count of live editor windows decides when the class goes.
std::atomic<int32_t> gEditorWindows{0};

HMODULE thisModule(DWORD extraFlags = 0) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           (extraFlags ? extraFlags : GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT),
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module ? module : GetModuleHandleW(nullptr);
}

void registerEditorClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS; // double-clicks reset knobs
    wc.lpfnWndProc = editorWindowGuard;
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kEditorWindowClass;
    RegisterClassExW(&wc); // fails harmlessly when the class is already there
}

// The display scale of the window the editor opens in (the system's without one), from
// its dots per inch; 1 where the system does not say.
float readDisplayScale(HWND parent) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using DpiForSystem = UINT(WINAPI*)();
    HMODULE user = GetModuleHandleW(L"user32.dll");
    auto forWindow = user ? reinterpret_cast<DpiForWindow>(
                                reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))
                          : nullptr;
    auto forSystem = user ? reinterpret_cast<DpiForSystem>(
                                reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForSystem")))
                          : nullptr;
    UINT dpi = 0;
    if (parent && forWindow) dpi = forWindow(parent);
    if (!dpi && forSystem) dpi = forSystem();
    if (!dpi) {
        HDC screen = GetDC(nullptr);
        dpi = screen ? UINT(GetDeviceCaps(screen, LOGPIXELSX)) : 96;
        if (screen) ReleaseDC(nullptr, screen);
    }
    const float scale = float(dpi) / 96.0f;
    return scale >= 1.0f && scale <= 4.0f ? scale : 1.0f;
}

bool ownsWindow(const EditorState& editor, HWND window) {
    return IsWindow(window) &&
           reinterpret_cast<EditorState*>(GetWindowLongPtrW(window, GWLP_USERDATA)) == &editor;
}

} // namespace

// A host that scans plug-ins loads and unloads the module again and again: once no editor
// window is left, the class goes, so no later window is made from a stale registration.
void unregisterEditorClassIfUnused() {
    if (gEditorWindows.load() == 0) UnregisterClassW(kEditorWindowClass, thisModule());
}

void noteEditorWindowCreated() {
    gEditorWindows.fetch_add(1);
}

void noteEditorWindowGone() {
    gEditorWindows.fetch_sub(1);
}

bool openEditorWindow(EditorState& editor, void* parent) {
    startGdiplusOnce(); // without GDI+ the window still opens and draws a plain picture
    closeEditorWindow(editor);
    registerEditorClass();

    HWND parentWindow = static_cast<HWND>(parent);
    const DWORD style =
        parentWindow ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    editor.displayScale = readDisplayScale(parentWindow);
    const int32_t width = editorDeviceWidth(editor.deviceScale());
    const int32_t height = editorDeviceHeight(editor.deviceScale());
    int32_t outerWidth = width, outerHeight = height;
    if (!parentWindow) {
        // A free-standing window gets a frame: its client area is the editor's size.
        RECT frame = {0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        outerWidth = frame.right - frame.left;
        outerHeight = frame.bottom - frame.top;
    }
    HWND window =
        CreateWindowExW(0, kEditorWindowClass, kEditorWindowTitle, style, 0, 0, outerWidth,
                        outerHeight, parentWindow, nullptr, thisModule(), &editor);
    editor.editorWindow = window;
    if (!window) {
        unregisterEditorClassIfUnused();
        return false;
    }
    SetTimer(window, kEditorTimerId, kEditorTimerMs, nullptr);
    editor.redrawPending = true;
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

bool closeOnTheWindowsThread(EditorState& editor) {
    HWND window = static_cast<HWND>(editor.editorWindow);
    DWORD unusedProcess = 0;
    if (!window || !ownsWindow(editor, window) ||
        GetWindowThreadProcessId(window, &unusedProcess) == GetCurrentThreadId())
        return false;
    // The window's thread may be inside an update panel's loop or a paint: it does the
    // whole teardown itself while this thread waits, unless it does not answer.
    DWORD_PTR done = 0;
    return SendMessageTimeoutW(window, kEditorTeardownMessage, 0, 0, SMTO_NORMAL,
                               kEditorTeardownWaitMs, &done) &&
           done == 1;
}

void closeEditorWindow(EditorState& editor) {
    HWND window = static_cast<HWND>(editor.editorWindow);
    // Only a window that still names this instance is ours to destroy: a host that
    // destroyed its frame first may have let the handle be reused.
    if (window && ownsWindow(editor, window)) {
        DWORD unusedProcess = 0;
        if (GetWindowThreadProcessId(window, &unusedProcess) == GetCurrentThreadId()) {
            KillTimer(window, kEditorTimerId);
            DestroyWindow(window);
        } else {
            // A window can be destroyed only by its own thread: detach it from this
            // instance (its messages then go to the default procedure) and ask that
            // thread to destroy it.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            PostMessageW(window, kEditorCloseMessage, 0, 0);
        }
    }
    editor.editorWindow = nullptr;
    releaseBackBuffer(editor);
    unregisterEditorClassIfUnused();
}

void requestRepaint(EditorState& editor) {
    editor.redrawPending = true;
    if (HWND window = static_cast<HWND>(editor.editorWindow))
        InvalidateRect(window, nullptr, FALSE);
}

void forgetEditorWindow(EditorState& editor, HWND window) {
    KillTimer(window, kEditorTimerId);
    if (GetCapture() == window) ReleaseCapture();
    editor.dragKnob = -1;
    editor.polygonDrag = false;
    releaseBackBuffer(editor);
    if (editor.editorWindow == window) editor.editorWindow = nullptr;
}

void onEditorTimer(EditorState& editor, HWND window) {
    const TickRepaint tick = editorTimerTick(editor);
    const float scale = editor.deviceScale();
    if (tick.whole) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    // The window system's paint cycle (the invalidation, WM_PAINT, BeginPaint and EndPaint)
    // costs under Wine a good part of what drawing the well does: a tick that asks for the
    // well alone puts it on the window itself.
    if (drawTickIntoWindow(editor, window, tick)) return;
    // The window is the editor's size at its scale (the back buffer follows it). The areas go
    // to the window system as one region: one request however many there are.
    const int32_t width = editorDeviceWidth(scale), height = editorDeviceHeight(scale);
    HRGN areas = nullptr;
    for (int32_t i = 0; i < tick.count; ++i) {
        const DeviceRect r = deviceRectOf(tick.areas[i], scale, width, height);
        if (r.empty()) continue;
        HRGN area = CreateRectRgn(r.x0, r.y0, r.x1, r.y1);
        if (!area) continue;
        if (!areas) {
            areas = area;
            continue;
        }
        CombineRgn(areas, areas, area, RGN_OR);
        DeleteObject(area);
    }
    if (areas) {
        InvalidateRgn(window, areas, FALSE);
        DeleteObject(areas);
    }
}

void idleEditorWindow(EditorState&) {} // the window's messages and timer drive it

std::unique_ptr<EditorGuest> createEditorGuest(EditorPort& port) {
    return makeEditorSession(port);
}

bool editorWindowBuilt() {
    return true;
}
