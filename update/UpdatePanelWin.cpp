// The update panel window: a borderless, rounded, topmost popup with its own modal loop.
// While it is open the host's top-level window is disabled, as under a dialog box.
#include "drawing/DrawingKit.h"
#include "shield/HostShield.h"
#include "update/UpdatePanel.h"
#include <atomic>
#include <mutex>

namespace OrvaneUpdate {

namespace {

constexpr const wchar_t* kPanelClass = L"OrvaneUpdatePanelModalCls";
constexpr const wchar_t* kPanelTitle = L"Orvane Audio Suite Update Control";
constexpr UINT_PTR kOwnerWatchTimer = 1;
constexpr UINT kOwnerWatchMs = 100;
constexpr UINT_PTR kWorkWatchTimer = 2; // follows the worker: result, progress, end
constexpr UINT kWorkWatchMs = 25;

// Allocated by showUpdatePanel, reached from messages through the window's user data, and freed by
// showUpdatePanel after its loop. It therefore outlives the window, and handlers may still use it
// after DestroyWindow.
struct UpdatePanelState {
    UpdatePanelSnapshot snapshot;
    PanelTexts texts;
    // Borrowed from the caller, which must keep it alive until showUpdatePanel returns.
    UpdatePanelSession* session = nullptr;
    PanelStage stage = PanelStage::Result;
    // The byte count last put into the texts; followWork repaints when it changes.
    uint64_t shownBytes = 0;
    float scale = 1.0f;
    int32_t hover = kNoControl;
    // Starts as a close, so a window destroyed without closePanel still reports one.
    int32_t result = kPanelClose;
    // Ends the modal loop and stops a fault during destruction from closing the panel again.
    bool closing = false;
    std::atomic<bool> faulted{false}; // a fault in the panel's own code closes it
    HWND owner = nullptr;             // the editor window the panel belongs to
    HWND disabledRoot = nullptr;      // the host's top-level window while we keep it disabled
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
UpdatePanelState* stateOf(HWND window) {
    return reinterpret_cast<UpdatePanelState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HMODULE ownModule() {
    HMODULE module = nullptr;
    // Looking up an address in this code finds the plug-in's module instead of the host's
    // executable. The reference count is left alone, so there is nothing to release.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ownModule), &module))
        return module;
    return GetModuleHandleW(nullptr);
}

RECT monitorWorkArea(HWND window) {
    HMONITOR monitor = nullptr;
    if (window && IsWindow(window)) {
        monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    } else {
        // With no usable window, the monitor under the mouse is taken.
        POINT cursor{};
        GetCursorPos(&cursor);
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    return RECT{0, 0, width > 0 ? width : 1920, height > 0 ? height : 1080};
}

// Filters out the 0 that GetDpiForWindow returns for a bad window, so that windowDpi moves on to
// its next source.
bool plausibleDpi(UINT dpi) {
    return dpi >= 72 && dpi <= 480;
}

// Asks the window, then the system, then a device context, and settles for 96. The two newer
// functions are looked up at run time because older Windows versions lack them, and a direct
// import would keep the module from loading there.
int32_t windowDpi(HWND window) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using DpiForSystem = UINT(WINAPI*)();
    if (user && window && IsWindow(window)) {
        if (auto forWindow = reinterpret_cast<DpiForWindow>(
                reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))) {
            const UINT dpi = forWindow(window);
            if (plausibleDpi(dpi)) return int32_t(dpi);
        }
    }
    if (user) {
        if (auto forSystem = reinterpret_cast<DpiForSystem>(
                reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForSystem")))) {
            const UINT dpi = forSystem();
            if (plausibleDpi(dpi)) return int32_t(dpi);
        }
    }
    HWND target = window && IsWindow(window) ? window : nullptr;
    // A null target gives the device context of the whole screen.
    HDC dc = GetDC(target);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(target, dc);
    return plausibleDpi(UINT(dpi)) ? dpi : 96;
}

float panelScale(HWND window) {
    const RECT work = monitorWorkArea(window);
    return panelScaleFor(work.right - work.left, work.bottom - work.top, windowDpi(window));
}

// Gives the host's window back before the panel goes, so that activation returns to it.
void enableRoot(UpdatePanelState& state) {
    if (state.disabledRoot) EnableWindow(state.disabledRoot, TRUE);
    // Clearing the handle makes repeated calls harmless; closePanel, WM_DESTROY and the end of
    // showUpdatePanel all come through here.
    state.disabledRoot = nullptr;
}

void closePanel(HWND window, UpdatePanelState& state, int32_t result) {
    // Result and flag are set first because DestroyWindow delivers WM_DESTROY and WM_NCDESTROY
    // before it returns. Afterwards the window handle is dead, but the state is not.
    state.result = result;
    state.closing = true;
    enableRoot(state);
    DestroyWindow(window);
}

// ---- drawing ----

void fillBox(GpGraphics* g, float x, float y, float w, float h, Argb fill, Argb outline,
             float width) {
    fillRect(g, x, y, w, h, fill);
    OwnedPen pen = makePen(outline, width);
    if (pen) Gdiplus::DllExports::GdipDrawRectangle(g, pen, x, y, w, h);
}

void drawPanelButton(GpGraphics* g, const PanelButton& button, const wchar_t* label, bool hovered) {
    const Argb fill =
        button.primary ? (hovered ? 0xFF163E34 : 0xFF102C24) : (hovered ? 0xFF1C2430 : 0xFF12171F);
    const Argb border =
        button.primary ? (hovered ? 0xFF44DCA0 : 0xFF2DB987) : (hovered ? 0xFF44C6F8 : 0xFF2A3444);
    const PanelRect& r = button.rect;
    fillBox(g, r.x, r.y, r.w, r.h, fill, border, 1.2f);
    drawTextCentred(g, label, {kUiFamily, 11.0f, true, 0xFFECF0F5}, r.x, r.y, r.w, r.h);
}

// Works in logical units; renderPanel has already set the scale. Later shapes cover earlier ones,
// so backgrounds must come before their texts.
void drawPanel(GpGraphics* g, const UpdatePanelState& state) {
    const PanelTexts& t = state.texts;
    const TextBox leftMiddle{TextAlign::Near, TextAlign::Centre, true};
    const TextBox leftTop{TextAlign::Near, TextAlign::Near, false};

    fillRect(g, 0, 0, kPanelWidth, kPanelHeight, 0xFF080A0F);
    // The inset is half the pen width, which keeps the whole outline on the canvas: 0.75 + 498.5 +
    // 0.75 = 500.
    if (OwnedPen border = makePen(0xFF2A3444, 1.5f))
        Gdiplus::DllExports::GdipDrawRectangle(g, border, 0.75f, 0.75f, 498.5f, 324.5f);
    fillRect(g, 1, 1, 498, 44, 0xFF10141B);
    drawLine(g, 1, 45, 499, 45, 0xFF202834, 1.0f);
    fillEllipse(g, 18, 17, 10, 10, t.statusColour);
    drawTextIn(g, L"ORVANE AUDIO SUITE // UPDATE CONTROL", {kUiFamily, 12.5f, true, 0xFFECF0F5}, 36,
               10, 410, 26, leftMiddle);

    const PanelRect& close = kCloseBoxFace;
    // The face is slightly smaller than kCloseBoxHit, so it lights up just before the mouse
    // reaches its edge.
    fillRect(g, close.x, close.y, close.w, close.h,
             state.hover == kCloseBox ? 0xFF3C191E : 0xFF161B24);
    drawTextCentred(g, L"\u2715", {kUiFamily, 11.0f, true, 0xFFB0BCCA}, close.x, close.y, close.w,
                    close.h);

    drawTextIn(g, t.statusLine.c_str(), {kUiFamily, 15.0f, true, t.statusColour}, 20, 56, 460, 24,
               leftMiddle);
    fillBox(g, 20, 88, 224, 48, 0xFF0D1118, 0xFF222B3A, 1.0f);
    fillBox(g, 256, 88, 224, 48, 0xFF0D1118, 0xFF222B3A, 1.0f);
    const TextStyle label{kUiFamily, 9.5f, true, 0xFF7E8A98};
    drawTextIn(g, L"INSTALLED BUILD", label, 30, 94, 200, 14, leftMiddle);
    drawTextIn(g, t.installedValue.c_str(), {kMonoFamily, 12.5f, true, 0xFFECF0F5}, 30, 110, 204,
               20, leftMiddle);
    drawTextIn(g, L"LIVE MANIFEST", label, 266, 94, 200, 14, leftMiddle);
    drawTextIn(g, t.liveValue.c_str(), {kMonoFamily, 12.5f, true, t.statusColour}, 266, 110, 204,
               20, leftMiddle);

    fillBox(g, 20, 148, 460, 108, 0xFF06080C, 0xFF222B3A, 1.0f);
    drawTextIn(g, t.notes.c_str(), {kUiFamily, 11.5f, false, 0xFFB0BCCA}, 30, 156, 440, 92,
               leftTop);

    // Drawn after the notes because the bar lies inside their box. The counters are read at paint
    // time, so the bar can be slightly ahead of the progress text.
    if (state.stage == PanelStage::Fetching && state.session) {
        const float share = progressShare(state.session->fetch.received.load(),
                                          state.session->fetch.expected.load());
        fillRect(g, 30, 226, 440, 12, 0xFF161B24);
        if (share > 0.0f) fillRect(g, 30, 226, 440.0f * share, 12, 0xFF2DB987);
    }
    const wchar_t* labels[3] = {t.firstButton.c_str(), L"RELEASE PORTAL", t.thirdButton.c_str()};
    // Labels and kPanelButtons share their index; starting at 2 leaves just the Cancel button
    // while work runs.
    for (int i = t.choices ? 0 : 2; i < 3; ++i)
        drawPanelButton(g, kPanelButtons[i], labels[i], state.hover == kPanelButtons[i].control);
}

// Draws the whole panel into `target` through an off-screen bitmap.
void renderPanel(HWND window, HDC target, const UpdatePanelState& state) {
    RECT client{};
    GetClientRect(window, &client);
    // An empty client area still gets a bitmap of one pixel.
    const int width = std::max<int>(1, client.right - client.left);
    const int height = std::max<int>(1, client.bottom - client.top);
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    GpGraphics* raw = nullptr;
    if (Gdiplus::DllExports::GdipCreateFromHDC(memory, &raw) == Gdiplus::Ok) {
        // This inner scope ends the graphics object's life before its bitmap is deselected and its
        // device context deleted.
        OwnedGraphics g(raw);
        Gdiplus::DllExports::GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::DllExports::GdipSetTextRenderingHint(g,
                                                      Gdiplus::TextRenderingHintClearTypeGridFit);
        Gdiplus::DllExports::GdipScaleWorldTransform(g, state.scale, state.scale,
                                                     Gdiplus::MatrixOrderPrepend);
        drawPanel(g, state);
    }
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected, so the original one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void paintPanel(HWND window, const UpdatePanelState& state) {
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
    HDC target = BeginPaint(window, &paint);
    renderPanel(window, target, state);
    EndPaint(window, &paint);
}

// The check's result replaces "Checking..."; a fetch redraws its bar and ends the panel
// when its work is done.
void followWork(HWND window, UpdatePanelState& state) {
    UpdatePanelSession* session = state.session;
    if (!session) return;
    // Runs once at most: the stage then becomes Result, which matches neither branch on later
    // ticks.
    if (state.stage == PanelStage::Checking && session->checkDone.load()) {
        {
            // The lock covers the copy alone; the texts are built from the panel's own snapshot.
            std::lock_guard<std::mutex> hold(session->lock);
            state.snapshot = session->snapshot;
        }
        state.stage = PanelStage::Result;
        state.texts = panelTexts(state.snapshot);
        InvalidateRect(window, nullptr, FALSE);
    } else if (state.stage == PanelStage::Fetching) {
        if (session->fetchDone.load()) {
            // The window is gone after this call, so the function must not go on to invalidate it.
            closePanel(window, state, kPanelWorkDone);
            return;
        }
        const uint64_t received = session->fetch.received.load();
        // The timer ticks every 25 ms; comparing first avoids a repaint when no bytes have
        // arrived.
        if (received != state.shownBytes) {
            state.shownBytes = received;
            state.texts = fetchingTexts(state.snapshot, received, session->fetch.expected.load());
            InvalidateRect(window, nullptr, FALSE);
        }
    }
}

LRESULT panelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Storing the pointer here, during creation, gives the messages that follow access to the
        // state.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return TRUE;
    }
    UpdatePanelState* state = stateOf(window);
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the background as erased; renderPanel covers the whole client area, so a separate
        // erase would just flicker.
        return 1;
    case WM_PAINT:
        paintPanel(window, *state);
        return 0;
    case WM_PRINTCLIENT: // PrintWindow: screenshots of the panel
        renderPanel(window, reinterpret_cast<HDC>(wParam), *state);
        return 0;
    case WM_CLOSE:
        closePanel(window, *state, kPanelClose);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            closePanel(window, *state, kPanelClose);
            return 0;
        }
        // Enter stands for the first button whatever the mouse is over, and is left to the default
        // handling while that button is hidden.
        if (wParam == VK_RETURN && state->texts.choices) {
            closePanel(window, *state, kPanelUpdate);
            return 0;
        }
        break;
    case WM_MOUSEMOVE: {
        const int32_t hover =
            panelHitTest(state->scale, uint32_t(LOWORD(lParam)), uint32_t(HIWORD(lParam)));
        if (hover != state->hover) {
            state->hover = hover;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const uint32_t x = LOWORD(lParam), y = HIWORD(lParam);
        // A press decides at once, without waiting for the release.
        const int32_t control = panelHitTest(state->scale, x, y);
        // While work runs only Cancel and the close box answer.
        const bool offered =
            state->texts.choices || control == kThirdButton || control == kCloseBox;
        const int32_t result = offered ? panelResultFor(control) : 0;
        if (result) {
            closePanel(window, *state, result);
        } else if (float(y) / state->scale <= kPanelHeaderBottom) {
            // Passing the press on as one on a title bar starts the system's move loop. At scale
            // 1.15, y = 49 is 42.6 units and drags, while y = 50 is 43.5 and does not. Timers run
            // during the drag and may close the panel, so nothing after the send uses the window.
            ReleaseCapture();
            SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        }
        return 0;
    }
    case WM_TIMER:
        // The editor went away under the panel (the host closed it): the panel goes with it.
        if (wParam == kOwnerWatchTimer && state->owner && !IsWindow(state->owner))
            closePanel(window, *state, kPanelClose);
        if (wParam == kWorkWatchTimer) followWork(window, *state);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kOwnerWatchTimer);
        KillTimer(window, kWorkWatchTimer);
        // Also reached without closePanel, for example when the owner is destroyed and takes its
        // owned windows along. Both steps are harmless when closePanel has already done them.
        state->closing = true;
        enableRoot(*state);
        return 0;
    case WM_NCDESTROY:
        // Cuts the link to the state before the final default handling, so a late message cannot
        // reach it.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Carries one message's arguments in and its result out through the single context pointer that
// runGuarded passes on.
struct PanelCall {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

void panelCallBody(void* context) {
    auto* call = static_cast<PanelCall*>(context);
    call->result = panelMessage(call->window, call->message, call->wParam, call->lParam);
}

// The panel's messages run under the host shield's guard: a fault is logged, and the
// panel goes (giving the host's window back) instead of leaving the host disabled.
LRESULT CALLBACK updatePanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The fault flag lives in the state, so messages without a state run unguarded.
    UpdatePanelState* state = message == WM_NCCREATE ? nullptr : stateOf(window);
    if (!state) return panelMessage(window, message, wParam, lParam);
    PanelCall call{window, message, wParam, lParam, 0};
    if (runGuarded(kShieldWindow, state->faulted, panelCallBody, &call)) return call.result;
    // The state is still valid here even if the failed message destroyed the window. Closing
    // re-enters this procedure with WM_DESTROY, but the flag is set by then, so a second fault
    // does not close again.
    if (IsWindow(window) && !state->closing) closePanel(window, *state, kPanelClose);
    return 0;
}

} // namespace

// Blocks until the panel is closed and returns its result, or -1 when no window could be created.
// The caller's thread owns the window and runs its messages.
int32_t showUpdatePanel(void* ownerWindow, UpdatePanelSession& session, UpdateFlowState& flow) {
    HWND owner = static_cast<HWND>(ownerWindow);
    // A stale owner counts as none: the panel is then centred on a monitor and no window is
    // disabled.
    if (owner && !IsWindow(owner)) owner = nullptr;
    startGdiplusOnce(); // without GDI+ the panel still opens, undrawn
    auto* state = new UpdatePanelState;
    state->session = &session;
    state->stage = session.stage;
    {
        // A worker may be writing the snapshot, so it is copied under the lock.
        std::lock_guard<std::mutex> hold(session.lock);
        state->snapshot = session.snapshot;
    }
    switch (state->stage) {
    case PanelStage::Checking:
        state->texts = checkingTexts(state->snapshot);
        break;
    case PanelStage::Fetching:
        state->texts = fetchingTexts(state->snapshot, 0, 0);
        break;
    case PanelStage::Result:
        state->texts = panelTexts(state->snapshot);
        break;
    }
    // Taken from the owner's monitor before the window exists and kept for the panel's life; size,
    // drawing and hit test depend on the same value.
    state->scale = panelScale(owner);
    state->owner = owner;

    HINSTANCE module = ownModule();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = updatePanelProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = kPanelClass;
    RegisterClassExW(&windowClass); // already registered by an earlier panel: fine

    const int width = panelPixels(state->scale, kPanelWidth);
    const int height = panelPixels(state->scale, kPanelHeight);
    RECT reference{};
    if (!owner || !GetWindowRect(owner, &reference)) reference = monitorWorkArea(owner);
    // Centres over the owner: left 100, right 1100 and a width of 575 give 100 + 425 / 2 = 312. A
    // panel wider than its owner overhangs on both sides.
    const int x = reference.left + (reference.right - reference.left - width) / 2;
    const int y = reference.top + (reference.bottom - reference.top - height) / 2;

    // Modal over the whole host window, as a dialog box is; disabled before the panel
    // exists, so that no input reaches the host in between.
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    // A window that was already disabled is not recorded, so closing the panel cannot enable it
    // behind another dialog's back.
    if (root && IsWindowEnabled(root)) {
        EnableWindow(root, FALSE);
        state->disabledRoot = root;
    }
    // updatePanelProc runs inside this call, so the state must be filled in beforehand.
    HWND window =
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPanelClass, kPanelTitle,
                        WS_POPUP | WS_VISIBLE, x, y, width, height, owner, nullptr, module, state);
    if (!window) {
        // No window means no WM_DESTROY, so the host's window has to be given back here.
        enableRoot(*state);
        delete state;
        return -1;
    }
    const int corner = int(state->scale * 12.0f);
    // Once set, the region belongs to the system and must not be deleted here. The extra pixel
    // makes up for the region's exclusive right and bottom edges.
    SetWindowRgn(window, CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner), TRUE);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetForegroundWindow(window);
    SetFocus(window);
    SetTimer(window, kOwnerWatchTimer, kOwnerWatchMs, nullptr);
    SetTimer(window, kWorkWatchTimer, kWorkWatchMs, nullptr);
    // Lets closeUpdatePanelWindow find the panel; cleared again below before this function
    // returns.
    flow.panelWindow = window;

    bool quit = false;
    WPARAM quitCode = 0;
    MSG message;
    while (!state->closing && IsWindow(window)) {
        // No window filter: the host's windows on this thread keep painting and the panel's timers
        // arrive. The loop's condition is checked again after each dispatched message.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            // WM_QUIT has been taken from the queue here, so its code is kept for reposting.
            quitCode = message.wParam;
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Still open after a quit or a GetMessageW error; closing keeps the result it has.
    if (IsWindow(window)) closePanel(window, *state, state->result);
    enableRoot(*state);
    flow.panelWindow = nullptr;
    const int32_t result = state->result;
    delete state;
    // The quit was meant for the host's own loop: hand it on.
    if (quit) PostQuitMessage(int(quitCode));
    return result;
}

void closeUpdatePanelWindow(UpdateFlowState& flow) {
    HWND window = static_cast<HWND>(flow.panelWindow.load());
    if (!window || !IsWindow(window)) return;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        SendMessageW(window, WM_CLOSE, 0, 0);
    else
        PostMessageW(window, WM_CLOSE, 0, 0);
}

} // namespace OrvaneUpdate
