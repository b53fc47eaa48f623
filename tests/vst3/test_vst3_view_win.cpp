// The VST3 view on a host's HWND: the same editor window as the VST 2.4 build's, its size,
// the zoom passed on to the host's frame, and keys through the view.
#include "tests/vst3/Vst3TestHost.h"
#include <gtest/gtest.h>
#include <windows.h>

using namespace testhost;

namespace {

const wchar_t kEditorClass[] = L"OrvaneVertexaEditorWndClass";

HWND makeParent() {
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Vst3TestParent";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"Vst3TestParent", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           1300, 820, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND editorIn(HWND parent) {
    return FindWindowExW(parent, nullptr, kEditorClass, nullptr);
}

void click(HWND w, int x, int y) {
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

} // namespace

TEST(Vst3View, OpensTheEditorOnTheHostsWindowAndAsksTheFrameToResize) {
    Plugin p;
    Vst2Plugin v2;
    ASSERT_TRUE(p.open());
    ASSERT_TRUE(v2.open());
    EXPECT_EQ(p.controller->createView("something else"), nullptr);
    IPlugView* view = p.controller->createView(kEditorViewName);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHwnd), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowId), kResultFalse);
    RecordingFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);

    // The size before and after opening, the VST 2.4 build's rectangle.
    ERect* rect = nullptr;
    ASSERT_EQ(v2.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, rect->right - rect->left);
    EXPECT_EQ(size.bottom - size.top, rect->bottom - rect->top);

    HWND parent = makeParent();
    ASSERT_NE(parent, nullptr);
    EXPECT_NE(view->attached(parent, kPlatformTypeX11EmbedWindowId), kResultOk);
    ASSERT_EQ(view->attached(parent, kPlatformTypeHwnd), kResultOk);
    HWND editor = editorIn(parent);
    ASSERT_NE(editor, nullptr);
    RECT client{};
    GetClientRect(editor, &client);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, client.right);
    EXPECT_EQ(size.bottom, client.bottom);

    // Keys through the view reach the editor's key routing: an Escape nobody waits for is
    // left to the host; with the browser open (the green dot) Down steps to the next program,
    // which the host hears as a restart, Escape closes it, and Ctrl+Z takes the step back as
    // edits the host's automation records, each in its gesture.
    EXPECT_EQ(view->onKeyDown(0, KEY_ESCAPE, 0), kResultFalse);
    RecordingHandler handler;
    ASSERT_EQ(p.controller->setComponentHandler(&handler), kResultOk);
    click(editor, client.right * 57 / 1240, client.bottom * 24 / 760);
    ASSERT_EQ(view->onKeyDown(0, KEY_DOWN, 0), kResultTrue);
    EXPECT_DOUBLE_EQ(p.value(1000), 1.0 / 95.0);
    ASSERT_FALSE(handler.calls.empty());
    EXPECT_EQ(handler.calls.back(), "restart 4");
    ASSERT_EQ(view->onKeyDown(0, KEY_ESCAPE, 0), kResultTrue); // the browser closes
    handler.calls.clear();
    ASSERT_EQ(view->onKeyDown(u'z', 0, kCommandKey), kResultTrue);
    EXPECT_DOUBLE_EQ(p.value(1000), 0.0);
    ASSERT_GE(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls.front().rfind("begin ", 0), 0u) << handler.calls.front();
    EXPECT_EQ(handler.calls[1].rfind("perform ", 0), 0u) << handler.calls[1];

    // The amber dot zooms to 80 %: the frame is asked for the new size.
    const int width = client.right, height = client.bottom;
    click(editor, width * 39 / 1240, height * 24 / 760);
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right, (width * 8 + 5) / 10);
    EXPECT_EQ(frame.resizes[0].bottom, (height * 8 + 5) / 10);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, frame.resizes[0].right);

    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(editorIn(parent), nullptr);
    view->setFrame(nullptr);
    EXPECT_EQ(view->release(), 0u);
    p.controller->setComponentHandler(nullptr);
    DestroyWindow(parent);
}
