// The editor window's life through the DLL's dispatcher, as a host drives it: open and
// close, the free-standing window, the zoomed size, the timer's repaint rule, and a fault
// inside the window procedure. A few checks look at the instance itself (the test is
// built from the same tree as the DLL) where no host could see the effect.
#include "ShieldLog.h"
#include "TestPlugin.h"
#include "editor/EditorSession.h"
#include "editor/KnobGeometry.h"
#include "editor/KnobTable.h"
#include "plugin/PluginInstance.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const wchar_t kClass[] = L"OrvaneVertexaEditorWndClass";

LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

// The host's frame for the editor.
HWND makeFrame() {
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"EditorTestFrame";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"EditorTestFrame", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           1300, 820, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

std::vector<HWND> editorChildren(HWND frame) {
    std::vector<HWND> found;
    for (HWND w = FindWindowExW(frame, nullptr, kClass, nullptr); w;
         w = FindWindowExW(frame, w, kClass, nullptr))
        found.push_back(w);
    return found;
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits (pumping) until `done` holds or some seconds have passed.
template <class Done> bool pumpUntil(Done done) {
    const ULONGLONG until = GetTickCount64() + 20000;
    while (!done() && GetTickCount64() < until) {
        pump();
        Sleep(5);
    }
    return done();
}

class EditorWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        effect = newPluginInstance();
        ASSERT_NE(effect, nullptr);
        call(effOpen);
        call(effMainsChanged, 0, 1);
    }
    void TearDown() override {
        if (effect && effect->object && !corrupted) call(effClose);
        for (HWND f : frames)
            if (IsWindow(f)) DestroyWindow(f);
        pump();
    }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    PluginInstance& instance() { return *static_cast<PluginInstance*>(effect->object); }
    // The editor's state; the first effEditOpen made it.
    EditorState& editor() { return editorStateOf(*instance().editor); }
    HWND frame() {
        frames.push_back(makeFrame());
        return frames.back();
    }
    HWND editorWindow() { return static_cast<HWND>(editor().editorWindow); }
    // One block of audio; answers whether the output is a plain copy of the input.
    bool processPassesThrough(float level) {
        std::vector<float> inL(256), inR(256), outL(256), outR(256);
        for (size_t i = 0; i < inL.size(); ++i)
            inL[i] = inR[i] = level * float((i * 37) % 17) / 17.0f;
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        effect->processReplacing(effect, ins, outs, 256);
        return outL == inL && outR == inR;
    }
    bool invalid(HWND w) { return GetUpdateRect(w, nullptr, FALSE) != 0; }

    AEffect* effect = nullptr;
    std::vector<HWND> frames;
    bool corrupted = false; // the instance's memory was damaged on purpose: never freed
};

} // namespace

TEST_F(EditorWindow, TheRecordAnnouncesTheEditor) {
    EXPECT_EQ(effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
}

TEST_F(EditorWindow, OpeningTwiceLeavesOneWindowAndCloseDestroysIt) {
    HWND host = frame();
    ASSERT_EQ(call(effEditOpen, 0, 0, host), 1);
    HWND first = editorWindow();
    ASSERT_TRUE(IsWindow(first));
    UpdateWindow(first); // the first paint makes the back buffer
    EXPECT_NE(editor().backBuffer.memoryDc, nullptr);

    ASSERT_EQ(call(effEditOpen, 0, 0, host), 1);
    HWND second = editorWindow();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(editorChildren(host), std::vector<HWND>{second});
    EXPECT_EQ(editor().backBuffer.memoryDc, nullptr); // released with the first

    RECT client = {};
    GetClientRect(second, &client);
    EXPECT_EQ(client.right, 1240);
    EXPECT_EQ(client.bottom, 760);
    EXPECT_EQ(GetParent(second), host);
    EXPECT_TRUE(IsWindowVisible(second));

    UpdateWindow(second);
    EXPECT_EQ(call(effEditClose), 1);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(editorWindow(), nullptr);
    const EditorBackBuffer& bb = editor().backBuffer;
    EXPECT_EQ(bb.memoryDc, nullptr);
    EXPECT_EQ(bb.bitmap, nullptr);
    EXPECT_EQ(bb.width, 0);
    // The last editor window gone, the class goes too.
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    EXPECT_FALSE(GetClassInfoExW(pluginModule(), kClass, &wc));
}

TEST_F(EditorWindow, TheClassStaysWhileAnotherInstanceHasItsEditorOpen) {
    AEffect* other = newPluginInstance();
    ASSERT_NE(other, nullptr);
    auto otherCall = [&](int32_t opcode, void* ptr = nullptr) {
        return other->dispatcher(other, opcode, 0, 0, ptr, 0.0f);
    };
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    ASSERT_EQ(otherCall(effEditOpen, frame()), 1);
    HWND second = static_cast<HWND>(
        editorStateOf(*static_cast<PluginInstance*>(other->object)->editor).editorWindow);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;

    call(effEditClose);
    EXPECT_TRUE(GetClassInfoExW(pluginModule(), kClass, &wc)) << "still in use";
    EXPECT_TRUE(IsWindow(second));
    InvalidateRect(second, nullptr, FALSE);
    UpdateWindow(second);
    EXPECT_FALSE(invalid(second)) << "the other editor still paints";

    otherCall(effEditClose);
    EXPECT_FALSE(GetClassInfoExW(pluginModule(), kClass, &wc));
    otherCall(effClose);
}

TEST_F(EditorWindow, WithoutAParentItIsATopLevelWindow) {
    ASSERT_EQ(call(effEditOpen, 0, 0, nullptr), 1);
    HWND w = editorWindow();
    EXPECT_EQ(FindWindowW(kClass, L"OrvaneVertexa"), w);
    EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_CAPTION);
    RECT client = {};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 1240); // the frame is added around the editor's size
    EXPECT_EQ(client.bottom, 760);
    call(effEditClose);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(EditorWindow, ZoomedEditorIsSmallerAndSaysSo) {
    // The editor is made by the first effEditOpen and keeps its zoom across a close.
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    call(effEditClose);
    editor().zoom = 0.8f; // what the amber dot sets
    ERect* rect = nullptr;
    ASSERT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 608);
    EXPECT_EQ(rect->right, 992);
    EXPECT_EQ(call(effEditGetRect, 0, 0, nullptr), 0);

    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    RECT client = {};
    GetClientRect(editorWindow(), &client);
    EXPECT_EQ(client.right, 992);
    EXPECT_EQ(client.bottom, 608);
    UpdateWindow(editorWindow());
    EXPECT_EQ(editor().backBuffer.width, 992);
    EXPECT_EQ(editor().backBuffer.height, 608);
}

// Run at 96 dpi with the other tests, and again under displays scaled to 150 % and 200 %.
TEST_F(EditorWindow, FollowsTheDisplayScale) {
    const float scale = float(GetDpiForSystem()) / 96.0f;
    auto device = [&](float zoom, float logical) { return LONG(zoom * scale * logical + 0.5f); };
    HWND host = frame();
    ASSERT_EQ(call(effEditOpen, 0, 0, host), 1);
    HWND w = editorWindow();
    RECT client = {};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, device(1.0f, 1240));
    EXPECT_EQ(client.bottom, device(1.0f, 760));
    ERect* rect = nullptr;
    ASSERT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, device(1.0f, 1240));
    EXPECT_EQ(rect->bottom, device(1.0f, 760));
    UpdateWindow(w);
    EXPECT_EQ(editor().backBuffer.width, device(1.0f, 1240));

    // Hit tests follow the scale: the green dot (logical 57, 24) opens the browser.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(device(1, 57), device(1, 24)));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(device(1, 57), device(1, 24)));
    EXPECT_TRUE(editor().browserOpen);
    // And the amber dot (39, 24) zooms to 80 % of the scaled size.
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(device(1, 39), device(1, 24)));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(device(1, 39), device(1, 24)));
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, device(0.8f, 1240));
    EXPECT_EQ(client.bottom, device(0.8f, 760));
}

TEST_F(EditorWindow, BackBufferFollowsTheClientSize) {
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    HWND w = editorWindow();
    SetWindowPos(w, nullptr, 0, 0, 700, 0, SWP_NOMOVE | SWP_NOZORDER);
    // An empty window gets no WM_PAINT; a capture still paints it.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    SendMessageW(w, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    DeleteDC(dc);
    EXPECT_EQ(editor().backBuffer.width, 700);
    EXPECT_EQ(editor().backBuffer.height, 1); // an empty client gets one row
}

TEST_F(EditorWindow, AutosaveIsWrittenOnceWhenTheCountdownEnds) {
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    wchar_t appData[MAX_PATH] = {};
    GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
    const std::wstring vault =
        std::wstring(appData) + L"\\OrvaneAudio\\CrashVault\\OrvaneVertexa_session.chnk";
    DeleteFileW(vault.c_str());
    instance().vault.autosaveCountdown = 2;
    SendMessageW(editorWindow(), WM_TIMER, 1091, 0);
    EXPECT_EQ(GetFileAttributesW(vault.c_str()), INVALID_FILE_ATTRIBUTES);
    SendMessageW(editorWindow(), WM_TIMER, 1091, 0);
    EXPECT_NE(GetFileAttributesW(vault.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(vault.c_str());
    SendMessageW(editorWindow(), WM_TIMER, 1091, 0);
    EXPECT_EQ(GetFileAttributesW(vault.c_str()), INVALID_FILE_ATTRIBUTES) << "written once";
}

TEST_F(EditorWindow, AHostThatDestroysItsFrameFirstLeavesNoStaleHandle) {
    HWND host = frame();
    ASSERT_EQ(call(effEditOpen, 0, 0, host), 1);
    HWND w = editorWindow();
    DestroyWindow(host);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(editorWindow(), nullptr);
    EXPECT_EQ(call(effEditClose), 1);
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1); // and it opens again
    EXPECT_TRUE(IsWindow(editorWindow()));
}

TEST_F(EditorWindow, ACloseFromAnotherThreadIsCarriedOutByTheWindowsThread) {
    HWND host = frame();
    ASSERT_EQ(call(effEditOpen, 0, 0, host), 1);
    HWND w = editorWindow();
    HANDLE closer = CreateThread(
        nullptr, 0,
        [](void* e) -> DWORD {
            auto* fx = static_cast<AEffect*>(e);
            fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.0f);
            return 0;
        },
        effect, 0, nullptr);
    ASSERT_NE(closer, nullptr);
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
    EXPECT_EQ(editorWindow(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(w); })) << "the window's thread destroys it";
}

TEST_F(EditorWindow, AFaultInsideTheWindowProcedureIsCaughtOnceAndStopsTheEditor) {
    DeleteFileW(shieldLogPath().c_str());
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    HWND w = editorWindow();
    UpdateWindow(w);
    ASSERT_FALSE(processPassesThrough(0.5f));

    // Damaged memory makes the next paint fault: a knob body that is no image.
    corrupted = true;
    editor().knobFaceCache.store(knobBodyKey(28, 1.0f),
                                 std::unique_ptr<CanvasImage>(reinterpret_cast<CanvasImage*>(16)));
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    const std::string log = readShieldLog();
    EXPECT_EQ(countOf(log, "[ORVANE HOST SHIELD ACTIVE]"), 1u) << log;
    EXPECT_EQ(countOf(log, "  Component: WndProc\r\n"), 1u) << log;
    EXPECT_TRUE(instance().faultLatch.load());
    EXPECT_TRUE(processPassesThrough(0.5f)) << "latched: audio passes through";

    // The editor stopped: no timer repaint although audio flows, one record only however
    // often it is painted, and a plain picture.
    EXPECT_FALSE(instance().audio.signalActive.load());
    UpdateWindow(w);
    SendMessageW(w, WM_TIMER, 1091, 0);
    EXPECT_FALSE(invalid(w));
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(countOf(readShieldLog(), "[ORVANE HOST SHIELD ACTIVE]"), 1u);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1240, 760);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    SendMessageW(w, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0x13, 0x14, 0x16));
    EXPECT_EQ(GetPixel(dc, 1230, 750), RGB(0x13, 0x14, 0x16));
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);

    EXPECT_EQ(call(effEditClose), 1);
    EXPECT_FALSE(IsWindow(w));
}

namespace {

// The window's client as PrintWindow captures it, top-down 32-bit pixels.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Capture capture(HWND w) {
    RECT client{};
    GetClientRect(w, &client);
    Capture shot;
    shot.width = client.right;
    shot.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    PrintWindow(w, dc, PW_CLIENTONLY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    shot.pixels.assign(p, p + size_t(shot.width) * size_t(shot.height));
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return shot;
}

// What the window shows: its own device context's pixels, as the paints left them (nothing
// is painted to read them).
Capture shown(HWND w) {
    RECT client{};
    GetClientRect(w, &client);
    Capture shot;
    shot.width = client.right;
    shot.height = client.bottom;
    shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
    HDC window = GetDC(w);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, shot.width, shot.height, window, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] = p[i] & 0x00FFFFFFu;
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(w, window);
    return shot;
}

// The pixels that differ between two pictures of the same window, and where they lie.
struct PictureChange {
    int32_t pixels = 0;
    int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
    PictureChange(const Capture& a, const Capture& b) {
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                if (a.at(x, y) == b.at(x, y)) continue;
                ++pixels;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    }
};

// The capture as a BMP file beside the test, to look at.
void saveCapture(const Capture& shot, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    const uint32_t bytes = uint32_t(shot.pixels.size() * 4);
    BITMAPFILEHEADER head{0x4D42, 54 + bytes, 0, 0, 54};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = shot.width;
    info.biHeight = -shot.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::fwrite(&head, sizeof head, 1, file);
    std::fwrite(&info, sizeof info, 1, file);
    std::fwrite(shot.pixels.data(), 4, shot.pixels.size(), file);
    std::fclose(file);
}

// Pixels of the box at least as light as `floor` in every channel: the panels and the top
// bar behind the words are far darker.
int lightPixels(const Capture& shot, int x, int y, int w, int h, uint32_t floor) {
    int count = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const uint32_t c = shot.at(i, j);
            if (((c >> 16) & 0xFF) >= floor && ((c >> 8) & 0xFF) >= floor && (c & 0xFF) >= floor)
                ++count;
        }
    return count;
}

} // namespace

TEST_F(EditorWindow, TimerRepaintsOnlyWhileSomethingChangesOrAudioFlows) {
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    HWND w = editorWindow();
    EXPECT_TRUE(invalid(w)); // the opening asks for the first paint
    UpdateWindow(w);
    ASSERT_FALSE(invalid(w));
    EXPECT_FALSE(editor().redrawPending);

    // What one tick puts on the window at once, and what it leaves for a paint.
    auto tick = [&](WPARAM id = 1091) {
        const Capture before = shown(w);
        SendMessageW(w, WM_TIMER, id, 0);
        return PictureChange(before, shown(w));
    };
    EXPECT_EQ(tick().pixels, 0) << "idle: nothing drawn";
    EXPECT_FALSE(invalid(w)) << "idle: no repaint";

    processPassesThrough(0.5f); // signal: the engine runs and the well animates
    ASSERT_TRUE(instance().audio.signalActive.load());
    EXPECT_EQ(tick(1092).pixels, 0) << "another timer id is ignored";
    EXPECT_FALSE(invalid(w));
    // Audio flowing: every tick whose live values move the well draws the well's area and the
    // readout's straight into the window, nothing else of it, and leaves no paint owed.
    for (int n = 0; n < 3; ++n) {
        processPassesThrough(0.5f);
        const PictureChange change = tick();
        EXPECT_GT(change.pixels, 0) << "tick " << n;
        EXPECT_FALSE(invalid(w)) << "tick " << n;
        EXPECT_GE(change.left, 185);
        EXPECT_GE(change.top, 68);
        EXPECT_LE(change.right, 720);
        EXPECT_LE(change.bottom, 482);
    }
    // A tick with the same live values moves nothing: nothing is drawn or asked for.
    EXPECT_EQ(tick().pixels, 0) << "nothing moved";
    EXPECT_FALSE(invalid(w)) << "nothing moved";

    for (int i = 0; i < 60; ++i) // the signal drops after a run of quiet blocks
        processPassesThrough(0.0f);
    ASSERT_FALSE(instance().audio.signalActive.load());
    EXPECT_GT(tick().pixels, 0) << "the well goes back to its parameters' picture once";
    EXPECT_EQ(tick().pixels, 0);
    EXPECT_FALSE(invalid(w));

    // Suspending the instance stops the repaints at once, whatever the last block held.
    processPassesThrough(0.5f);
    call(effMainsChanged, 0, 0);
    EXPECT_FALSE(instance().audio.signalActive.load());
    EXPECT_EQ(tick().pixels, 0);
    EXPECT_FALSE(invalid(w));
    call(effMainsChanged, 0, 1);

    // A program change asks for one repaint of the whole, through the window system.
    call(effSetProgram, 0, 3);
    SendMessageW(w, WM_TIMER, 1091, 0);
    EXPECT_TRUE(invalid(w));
    UpdateWindow(w);

    // While the browser lies over the well a tick that moves it goes through the window
    // system's paint, which draws the whole.
    processPassesThrough(0.5f);
    editor().browserOpen = true;
    SendMessageW(w, WM_TIMER, 1091, 0);
    EXPECT_TRUE(invalid(w)) << "the browser open";
}

// Ticks while audio plays draw only the well, each over the last picture and within the area
// its tick asked for: after many of them the window shows exactly what one whole paint of the
// same values draws (nothing of an earlier frame left behind, nothing outside touched).
TEST_F(EditorWindow, WellPaintsLeaveWhatAWholePaintDraws) {
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    HWND w = editorWindow();
    UpdateWindow(w);
    for (int tick = 0; tick < 40; ++tick) {
        processPassesThrough(0.2f + 0.6f * float(tick % 7) / 6.0f);
        // Now and then the system asks for part of the window too (uncovered, say), across the
        // well's edge, before a tick draws the well itself.
        const RECT uncovered = {150, 300, 260, 620};
        if (tick % 5 == 2) InvalidateRect(w, &uncovered, FALSE);
        SendMessageW(w, WM_TIMER, 1091, 0);
        UpdateWindow(w);
    }
    const Capture window = shown(w);
    const Capture whole = capture(w); // a whole paint of the same (last measured) values
    ASSERT_EQ(window.pixels.size(), whole.pixels.size());
    int32_t differ = 0;
    for (size_t i = 0; i < whole.pixels.size(); ++i)
        differ += (window.pixels[i] & 0x00FFFFFFu) != (whole.pixels[i] & 0x00FFFFFFu);
    if (differ) {
        saveCapture(window, "well-paints-window.bmp");
        saveCapture(whole, "well-paints-whole.bmp");
    }
    EXPECT_EQ(differ, 0);
}

// Whatever fonts the machine has: the editor's families missing (as in a stock Wine prefix,
// where this test also runs), the words are drawn in a family that is there.
TEST_F(EditorWindow, TheTitleAndTheKnobLabelsAreDrawnWithTheFontsThisMachineHas) {
    ASSERT_EQ(call(effEditOpen, 0, 0, frame()), 1);
    const Capture shot = capture(editorWindow());
    ASSERT_EQ(shot.width, 1240);
    saveCapture(shot, "editor-fonts.bmp");
    // "ORVANE" in near-white beside the logo (which ends before x = 100).
    EXPECT_GE(lightPixels(shot, 104, 12, 70, 18, 0xB0), 40) << "the title";
    for (const KnobLayout& knob : kKnobs) {
        // The label's box above the bezel, its grey words far lighter than the panel.
        const int cx = int(knob.x), top = int(knob.y - knob.radius) - 33;
        EXPECT_GE(lightPixels(shot, cx - 40, top, 80, 17, 0x60), 12)
            << "the label of " << std::string(knob.label, knob.label + std::wcslen(knob.label));
    }
    EXPECT_EQ(call(effEditClose), 1);
}
