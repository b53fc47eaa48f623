/*
 * Plays the host's part for a plug-in editor. openEditorSession loads the DLL, makes an effect,
 * gives it a frame window and finds the editor's window inside; the other functions then feed
 * audio, send input, dispatch messages, or copy the pixels and write them out. closeEditorSession
 * takes the session down again. The frame in gFrame links the session to the host callback, so
 * size requests reach only the frame opened last.
 */
#include "tools/windows/EditorHarness.h"
#include "editor/EditorLayout.h"
#include "tools/common/TestSignal.h"
#include <algorithm>

namespace {

HWND gFrame = nullptr; // the frame that audioMasterSizeWindow resizes

// Sizes a frame so that its client area is width x height.
void sizeFrame(HWND frame, int32_t width, int32_t height) {
    // The rectangle grows outwards from the client area, so left and top usually turn negative and
    // the outer size is a difference. With borders of 8 and a top edge of 31, 800 x 600 becomes
    // {-8, -31, 808, 608}, a window of 816 x 639.
    RECT r = {0, 0, width, height};
    api().AdjustWindowRectEx(&r, DWORD(api().GetWindowLongPtrW(frame, GWL_STYLE)), FALSE,
                             DWORD(api().GetWindowLongPtrW(frame, GWL_EXSTYLE)));
    api().SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The callback handed to the plug-in's entry point. Version 2400 stands for VST 2.4; opcodes not
// handled here are answered with 0.
intptr_t harnessHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case 15: // audioMasterSizeWindow: the editor changed its zoom
        // The width arrives in index and the height in value. Without a frame the request is still
        // answered with 1, but nothing is resized.
        if (gFrame) sizeFrame(gFrame, index, int32_t(value));
        return 1;
    default:
        return 0;
    }
}

HMODULE loadModule(const std::wstring& path) {
    // Once a load has succeeded, later calls return that module whatever path they pass; after a
    // failure the next call tries again.
    static HMODULE module = nullptr;
    if (!module) {
        wchar_t full[MAX_PATH * 4];
        // The altered search path, which looks for the DLL's own dependencies beside it, needs an
        // absolute path. A result of 0 means failure, and one not below the buffer size means the
        // path did not fit.
        const DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
        if (n > 0 && n < std::size(full))
            module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return module;
}

const wchar_t kFrameClass[] = L"VertexaHostEditorFrame";

void registerFrameClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = api().DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = api().LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kFrameClass;
    api().RegisterClassExW(&wc);
}

bool startToolGdiplus() {
    // The start is tried once and its result kept, so a failure is not retried.
    static bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        return api().GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

} // namespace

bool openEditorSession(const std::wstring& dllPath, EditorSession& s, std::string& error,
                       void (*beforeOpen)(AEffect*), bool shown) {
    s.module = loadModule(dllPath);
    if (!s.module) {
        error = "cannot load the plug-in DLL";
        return false;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(GetProcAddress(s.module, "VSTPluginMain"));
    s.effect = entry ? entry(harnessHost) : nullptr;
    if (!s.effect || !(s.effect->flags & effFlagsHasEditor)) {
        error = "the plug-in announces no editor";
        return false;
    }
    // The rate and block size are set before effMainsChanged turns processing on. feedAudio keeps
    // its blocks within the 512 frames announced here.
    s.call(effOpen);
    s.call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    s.call(effSetBlockSize, 0, 512);
    s.call(effMainsChanged, 0, 1);
    if (beforeOpen) beforeOpen(s.effect);

    // Asked after beforeOpen, so a size changed there is already counted. If the plug-in supplies
    // no rectangle, the layout's size at scale 1 is used.
    ERect* rect = nullptr;
    s.call(effEditGetRect, 0, 0, &rect);
    const int32_t width = rect ? rect->right - rect->left : editorDeviceWidth(1.0f);
    const int32_t height = rect ? rect->bottom - rect->top : editorDeviceHeight(1.0f);
    registerFrameClass();
    s.frame =
        api().CreateWindowExW(0, kFrameClass, L"vertexa-host", WS_OVERLAPPED | WS_CAPTION, 0, 0,
                              width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!s.frame) {
        error = "cannot create the host frame";
        return false;
    }
    // Set before effEditOpen, so that a size request made while the editor opens finds the frame.
    gFrame = s.frame;
    // CreateWindowExW took width and height as the outer size; this enlarges the frame until its
    // client area has them.
    sizeFrame(s.frame, width, height);
    if (shown) api().ShowWindow(s.frame, SW_SHOWNOACTIVATE);
    if (!s.call(effEditOpen, 0, 0, s.frame)) {
        error = "effEditOpen answered 0";
        return false;
    }
    // The editor's size may follow the display's scale, known once it is open.
    rect = nullptr;
    // The pointer was cleared first, so an unanswered query leaves the frame as it is instead of
    // reusing the earlier rectangle.
    s.call(effEditGetRect, 0, 0, &rect);
    if (rect) sizeFrame(s.frame, rect->right - rect->left, rect->bottom - rect->top);
    s.editor = api().FindWindowExW(s.frame, nullptr, L"OrvaneVertexaEditorWndClass", nullptr);
    if (!s.editor) {
        error = "no editor window inside the frame";
        return false;
    }
    if (shown) pumpMessages(50);
    return true;
}

// The editor closes while its parent frame still exists, and processing stops before effClose,
// after which the effect must not be used.
void closeEditorSession(EditorSession& s) {
    if (s.effect) {
        s.call(effEditClose);
        s.call(effMainsChanged, 0, 0);
        s.call(effClose);
    }
    if (s.frame) api().DestroyWindow(s.frame);
    if (gFrame == s.frame) gFrame = nullptr;
    // Keeps only the module; with the other handles null, a second close makes no plug-in or
    // window calls.
    s = EditorSession{s.module};
}

// Negative times count as 0. The loop body runs at least once, so a time of 0 still dispatches one
// waiting message, then returns.
void pumpMessages(int32_t milliseconds) {
    const ULONGLONG until = GetTickCount64() + ULONGLONG(std::max(milliseconds, 0));
    // A window that repaints on every tick always has a message waiting: the clock is
    // checked after each one.
    do {
        MSG msg;
        while (api().PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            api().TranslateMessage(&msg);
            api().DispatchMessageW(&msg);
            if (GetTickCount64() >= until) return;
        }
        if (milliseconds > 0) Sleep(2);
    } while (GetTickCount64() < until);
}

// Splits the interleaved stereo signal into left and right blocks and discards the output. Nothing
// waits between blocks, so it does not run in real time. A signal of 24000 frames goes out as 46
// blocks of 512 and a last one of 448.
void feedAudio(AEffect* effect, double seconds, int32_t sampleRate) {
    const std::vector<float> signal = generateTestSignal(sampleRate, seconds);
    const size_t frames = signal.size() / 2;
    constexpr size_t kBlock = 512;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        for (size_t i = 0; i < n; ++i) {
            inL[i] = signal[2 * (at + i)];
            inR[i] = signal[2 * (at + i) + 1];
        }
        effect->processReplacing(effect, ins, outs, int32_t(n));
    }
}

bool captureEditor(HWND editor, CapturedImage& image) {
    RECT client = {};
    if (!api().GetClientRect(editor, &client)) return false;
    // A bitmap needs at least one pixel each way, so an empty client area is captured as 1 x 1.
    image.width = std::max<int32_t>(1, client.right);
    image.height = std::max<int32_t>(1, client.bottom);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the rows run top-down, the order CapturedImage::at expects. At 32
    // bits a pixel the rows have no padding, so the whole bitmap can be copied in one piece.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = api().GetDC(nullptr);
    HDC dc = api().CreateCompatibleDC(screen);
    HBITMAP bitmap = api().CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    api().ReleaseDC(nullptr, screen);
    if (!dc || !bitmap) {
        if (bitmap) api().DeleteObject(bitmap);
        if (dc) api().DeleteDC(dc);
        return false;
    }
    HGDIOBJ previous = api().SelectObject(dc, bitmap);
    const bool printed = api().PrintWindow(editor, dc, PW_CLIENTONLY) != 0;
    // GDI may batch its drawing; it must be finished before the bitmap's memory is read directly.
    api().GdiFlush();
    image.pixels.assign(static_cast<const uint32_t*>(bits),
                        static_cast<const uint32_t*>(bits) + size_t(image.width) * image.height);
    // The pixels have been copied by now, since bits dies with the bitmap. The bitmap has to be
    // selected out of the context before it is deleted.
    api().SelectObject(dc, previous);
    api().DeleteObject(bitmap);
    api().DeleteDC(dc);
    return printed;
}

bool savePng(const CapturedImage& image, const std::wstring& path) {
    using namespace Gdiplus;
    using namespace Gdiplus::DllExports;
    if (!startToolGdiplus() || image.pixels.empty()) return false;
    // The GDI+ PNG encoder.
    const CLSID kPng = {
        0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    // The captured alpha byte carries no meaning, but the PNG would store it as transparency. A
    // copy is made opaque: 0x00123456 becomes 0xFF123456.
    std::vector<uint32_t> opaque(image.pixels);
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    GpBitmap* bitmap = nullptr;
    // GDI+ reads from this buffer without copying it, so opaque must live until the image is
    // disposed of. The stride is in bytes, 3200 for a width of 800.
    if (api().GdipCreateBitmapFromScan0(image.width, image.height, image.width * 4,
                                        PixelFormat32bppARGB,
                                        reinterpret_cast<BYTE*>(opaque.data()), &bitmap) != Ok)
        return false;
    const bool saved = api().GdipSaveImageToFile(bitmap, path.c_str(), &kPng, nullptr) == Ok;
    api().GdipDisposeImage(bitmap);
    return saved;
}

void sendMouse(HWND editor, UINT message, int32_t x, int32_t y, WPARAM keys) {
    // The pointer goes there too: a move the window system reports from the real pointer
    // (when a window opens under it) then agrees with the ones sent here.
    POINT onScreen = {x, y};
    if (api().ClientToScreen(editor, &onScreen)) api().SetCursorPos(onScreen.x, onScreen.y);
    // Returns only after the editor has handled the message. Each coordinate keeps its low 16
    // bits: x 100 and y 50 pack to 0x00320064.
    api().SendMessageW(editor, message, keys, MAKELPARAM(x, y));
}

void sendKey(HWND editor, UINT virtualKey) {
    api().SendMessageW(editor, WM_KEYDOWN, virtualKey, 1);
    // The low bits give a repeat count of 1; the top two say that the key was down before and is
    // now released.
    api().SendMessageW(editor, WM_KEYUP, virtualKey, LPARAM(0xC0000001u));
}
