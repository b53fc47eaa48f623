// The VST3 view on a host's X11 window, under a private X server: the same editor as the
// VST 2.4 build's, idled by a timer of the host's run loop, the zoom passed on to the host's
// frame, and the timer let go of when the view is removed.
#include "tests/vst3/Vst3TestHost.h"
#include "vst3/Vst3RunLoop.h"
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// Last: the X headers' macros (None, Bool) would clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace testhost;

namespace {

// The host's frame with its run loop: the test runs the loop's timers itself.
class RunLoopFrame final : public IPlugFrame, public IRunLoop {
  public:
    std::vector<ViewRect> resizes;
    std::vector<ITimerHandler*> timers;
    std::vector<TimerInterval> intervals;

    tresult queryInterface(const TUID iid, void** object) override {
        if (sameTuid(iid, kRunLoopIid)) {
            *object = static_cast<IRunLoop*>(this);
            return kResultOk;
        }
        if (sameTuid(iid, kPlugFrameIid) || sameTuid(iid, kFUnknownIid)) {
            *object = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    tresult resizeView(IPlugView*, ViewRect* newSize) override {
        resizes.push_back(*newSize);
        return kResultOk;
    }
    tresult registerEventHandler(IEventHandler*, FileDescriptor) override { return kResultOk; }
    tresult unregisterEventHandler(IEventHandler*) override { return kResultOk; }
    tresult registerTimer(ITimerHandler* handler, TimerInterval ms) override {
        handler->addRef();
        timers.push_back(handler);
        intervals.push_back(ms);
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override {
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i] == handler) {
                timers.erase(timers.begin() + long(i));
                handler->release();
                return kResultOk;
            }
        return kInvalidArgument;
    }
    // The loop for `ms` milliseconds: every timer each 10 ms.
    void run(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) {
            for (ITimerHandler* timer : std::vector<ITimerHandler*>(timers))
                timer->onTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

Window childOf(Display* display, Window parent) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0)
        found = children[0];
    if (children) XFree(children);
    return found;
}

} // namespace

TEST(Vst3ViewX11, OpensTheEditorOnTheHostsWindowIdledByItsRunLoop) {
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 20; ++attempt) { // a server just started
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = XOpenDisplay(nullptr);
    }
    ASSERT_NE(display, nullptr);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    const Window parent =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1240, 760, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, parent);
    XSync(display, False);

    Plugin p;
    ASSERT_TRUE(p.open());
    IPlugView* view = p.controller->createView(kEditorViewName);
    ASSERT_NE(view, nullptr);
    RunLoopFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_NE(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeHwnd), kResultOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowId),
              kResultOk);
    ASSERT_EQ(frame.timers.size(), 1u);
    EXPECT_EQ(frame.intervals[0], 16u);
    frame.run(100);
    const Window editor = childOf(display, parent);
    ASSERT_NE(editor, 0u);
    XWindowAttributes shown = {};
    ASSERT_TRUE(XGetWindowAttributes(display, editor, &shown));
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, shown.width);
    EXPECT_EQ(size.bottom, shown.height);

    // A click on the amber dot, read by the run loop's timer, zooms the editor to 80 %, and
    // the frame is asked to take the new size.
    XTestFakeMotionEvent(display, DefaultScreen(display), 39, 24, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    frame.run(100);
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right, 992);
    EXPECT_EQ(frame.resizes[0].bottom, 608);

    // Removed, the editor's window goes and the timer is let go of.
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(frame.timers.empty());
    XSync(display, False);
    EXPECT_EQ(childOf(display, parent), 0u);
    view->release();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
