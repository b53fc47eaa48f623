/*
 * Plays the host for a plug-in module: load opens the X display, starts the effect and makes a
 * frame window, and openEditor puts the editor inside it. From then on every input method sends
 * fake events to the X server and then runs effEditIdle, the call in which the editor gets to
 * react. What the plug-in asks of its host comes back through one static callback, which records
 * requests in a process-wide list and resizes the frame through a global pointer to the current
 * host. load must have succeeded before the other instance methods are used, as they take the
 * effect and the display for granted.
 */
#include "tools/native/EditorHostX11.h"
#include "tools/common/TestSignal.h"
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

// Told to the plug-in twice, by load and by the callback, and used to generate feedAudio's signal,
// so the three must stay one value.
constexpr int32_t kRate = 48000;
// Also the size of feedAudio's buffers, so no processing call exceeds the block size announced to
// the plug-in.
constexpr int32_t kBlock = 512;

// The host whose plug-in calls back (one at a time in these programs).
const EditorHostX11* gHost = nullptr;

// The plug-in may call this from inside its entry function, before load has an effect to store, so
// the answers rest on the constants and gHost and not on the effect pointer. Version and process
// level queries are answered but left out of the record.
intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    if (opcode != audioMasterGetCurrentProcessLevel && opcode != audioMasterVersion)
        EditorHostX11::calls().push_back({opcode, index, value, opt});
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return kRate;
    case audioMasterGetBlockSize:
        return kBlock;
    case audioMasterSizeWindow:
        // The frame follows the editor's new size, as a host's does.
        if (gHost && gHost->display() && index > 0 && value > 0) {
            XResizeWindow(gHost->display(), gHost->frame(), unsigned(index), unsigned(value));
            // Waits until the server has applied the resize, so the plug-in finds the frame at its
            // new size when the call returns.
            XSync(gHost->display(), False);
        }
        return 1;
    default:
        return 0;
    }
}

// The steady clock keeps pump's duration right when the system time is changed.
uint64_t nowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

// One list for the whole process, since the callback is a plain function. It is returned by
// reference so that a caller can clear it between steps.
std::vector<HostCall>& EditorHostX11::calls() {
    static std::vector<HostCall> recorded;
    return recorded;
}

// A negative index matches any index: with calls at index 3, 3 and 5, countOf(op) gives 3 and
// countOf(op, 3) gives 2.
int32_t EditorHostX11::countOf(int32_t opcode, int32_t index) {
    int32_t n = 0;
    for (const HostCall& c : calls())
        if (c.opcode == opcode && (index < 0 || c.index == index)) ++n;
    return n;
}

// Tears down in reverse order of use: the editor closes while its parent window and the display
// still exist. The checks let a host whose load stopped halfway be destroyed too.
EditorHostX11::~EditorHostX11() {
    if (gHost == this) gHost = nullptr;
    if (effect_) {
        call(effEditClose);
        call(effMainsChanged, 0, 0);
        call(effClose);
    }
    if (display_) {
        if (frame_) XDestroyWindow(display_, frame_);
        XCloseDisplay(display_);
    }
    // Comes last because effClose runs code that lives in the module.
    if (module_) dlclose(module_);
}

bool EditorHostX11::load(const std::string& modulePath, std::string& error) {
    // A server xvfb-run has just started may reset the first connections.
    gHost = this;
    display_ = XOpenDisplay(nullptr);
    // Up to 20 more tries, 50 ms apart, so a missing server is reported after about a second.
    for (int attempt = 0; !display_ && attempt < 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display_ = XOpenDisplay(nullptr);
    }
    if (!display_) {
        error = "no X display (DISPLAY is not set or the server does not answer)";
        return false;
    }
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
        error = "the X server has no XTEST extension";
        return false;
    }
    // RTLD_NOW resolves function symbols here, so a missing one fails with dlerror's reason and
    // not at some later call.
    module_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        error = std::string("cannot load ") + modulePath + ": " + dlerror();
        return false;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(module_, "VSTPluginMain"));
    effect_ = entry ? entry(recordingHost) : nullptr;
    if (!effect_ || effect_->magic != kEffectMagic) {
        // Something without the right magic cannot be counted on to have a dispatcher; null keeps
        // the destructor from calling through it.
        effect_ = nullptr;
        error = "the module made no effect";
        return false;
    }
    call(effOpen);
    call(effSetSampleRate, 0, 0, nullptr, float(kRate));
    call(effSetBlockSize, 0, kBlock);
    // Resumes the effect only after rate and block size are set.
    call(effMainsChanged, 0, 1);
    makeFrame();
    return frame_ != 0;
}

void EditorHostX11::makeFrame() {
    // The host's frame: no window manager places it, so screen and frame points agree.
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    // The size is a placeholder until openEditor, which also maps the window.
    frame_ =
        XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 400, 300, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSync(display_, False);
}

// Destroying a window destroys its children, so the editor loses its window without having been
// told. The new frame stays hidden until openEditor maps it.
void EditorHostX11::destroyFrame() {
    XDestroyWindow(display_, frame_);
    XSync(display_, False);
    makeFrame();
}

intptr_t EditorHostX11::call(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                             float opt) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

bool EditorHostX11::openEditor() {
    ERect* rect = nullptr;
    call(effEditGetRect, 0, 0, &rect);
    // 1240 x 760 stands in when the plug-in gives no rectangle before opening.
    const int32_t width = rect ? rect->right - rect->left : 1240;
    const int32_t height = rect ? rect->bottom - rect->top : 760;
    XResizeWindow(display_, frame_, unsigned(width), unsigned(height));
    XMapRaised(display_, frame_);
    XSync(display_, False);
    // The window id travels in the pointer argument; only an answer of 1 counts as opened.
    const bool opened = call(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(frame_))) == 1;
    // Hosts ask again once the editor is open, and size their frame to the answer.
    rect = nullptr;
    call(effEditGetRect, 0, 0, &rect);
    if (rect && rect->right > rect->left && rect->bottom > rect->top)
        XResizeWindow(display_, frame_, unsigned(rect->right - rect->left),
                      unsigned(rect->bottom - rect->top));
    pump(100);
    return opened;
}

// The editor closes before its parent is hidden. The frame is only unmapped, so openEditor can use
// it again.
void EditorHostX11::closeEditor() {
    call(effEditClose);
    XUnmapWindow(display_, frame_);
    XSync(display_, False);
}

XWindowId EditorHostX11::editorWindow() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, frame_, &root, &parent, &children, &count) && count > 0)
        found = children[0];
    // Xlib allocates the child list, and the caller must free it.
    if (children) XFree(children);
    return found;
}

void EditorHostX11::editorSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    const Window w = editorWindow();
    XWindowAttributes attributes = {};
    if (w && XGetWindowAttributes(display_, w, &attributes)) {
        width = attributes.width;
        height = attributes.height;
    }
}

// Idles at least once and once more after the last sleep: pump(10) idles, sleeps 10 ms, finds the
// time up and idles again.
void EditorHostX11::pump(int32_t ms, int32_t idleMs) const {
    const uint64_t until = nowMs() + uint64_t(ms);
    do {
        call(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    } while (nowMs() < until);
    call(effEditIdle);
}

void EditorHostX11::settle() const {
    // Sends the buffered requests and waits for the server to process them; without this the
    // editor could idle before the input exists.
    XSync(display_, False);
    pump(30);
}

void EditorHostX11::moveTo(int32_t x, int32_t y) const {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    settle();
}

// The button stays down until release, so a drag is press, moveTo, release.
void EditorHostX11::press(int32_t button) const {
    XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
    settle();
}

void EditorHostX11::release(int32_t button) const {
    XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    settle();
}

void EditorHostX11::click(int32_t x, int32_t y) const {
    moveTo(x, y);
    press();
    release();
}

void EditorHostX11::wheel(int32_t x, int32_t y, int32_t notches) const {
    moveTo(x, y);
    // X reports wheel notches as presses of buttons 4 (up) and 5 (down): -3 notches become three
    // press and release pairs of button 5.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int32_t i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    settle();
}

void EditorHostX11::key(unsigned long keysym, bool ctrl) const {
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    KeyCode code = XKeysymToKeycode(display_, KeySym(keysym));
    // A symbol on the key's shifted level needs Shift held.
    const bool shifted = code && XkbKeycodeToKeysym(display_, code, 0, 0) != KeySym(keysym) &&
                         XkbKeycodeToKeysym(display_, code, 0, 1) == KeySym(keysym);
    // The keymap has no key for this symbol; returning here leaves no modifier held.
    if (!code) return;
    if (ctrl) XTestFakeKeyEvent(display_, control, True, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Modifiers go up in reverse order. The server keeps key state, so one left down would alter
    // all later input.
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    if (ctrl) XTestFakeKeyEvent(display_, control, False, CurrentTime);
    settle();
}

void EditorHostX11::type(const char* text) const {
    for (const char* c = text; *c; ++c) {
        // Unsigned, so a byte above 127 does not turn into a negative number and a wrong keysym.
        const unsigned char ch = static_cast<unsigned char>(*c);
        // Latin-1 keysyms are the characters themselves.
        key(ch == ' ' ? XK_space : ch == '\r' ? XK_Return : (unsigned long)ch);
    }
}

// The output is discarded and effEditIdle is not called. One second is 48000 frames: 93 full
// blocks and a last one of 384.
void EditorHostX11::feedAudio(double seconds) const {
    const std::vector<float> signal = generateTestSignal(kRate, seconds);
    const size_t frames = signal.size() / 2;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(size_t(kBlock), frames - at);
        for (size_t i = 0; i < n; ++i) {
            inL[i] = signal[2 * (at + i)];
            inR[i] = signal[2 * (at + i) + 1];
        }
        effect_->processReplacing(effect_, ins, outs, int32_t(n));
    }
}

void EditorHostX11::setDesktopDpi(int32_t dpi) const {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    // Replaces the whole resource string, so other resources set on the server are gone
    // afterwards.
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    int(resources.size()));
    XSync(display_, False);
}

std::string EditorHostX11::pasteClipboard() const {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom into = XInternAtom(display_, "ORVANE_TEST_PASTE", False);
    // A window of the pasting program's own to receive the text.
    const Window paster =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    // Asks the selection's owner to store the text in the `into` property of the paster window;
    // the answer arrives as a SelectionNotify event.
    XConvertSelection(display_, clipboard, utf8, into, paster, CurrentTime);
    XSync(display_, False);
    std::string text;
    for (int32_t waited = 0; waited < 2000; waited += 10) {
        // The owner may be the editor in this same process, which can answer only while it is
        // idled; blocking on the event would wait forever.
        pump(10);
        XEvent event;
        if (!XCheckTypedWindowEvent(display_, paster, SelectionNotify, &event)) continue;
        if (event.xselection.property == None) break; // refused
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so up to 4 MiB is read. Text of another type or format
        // is not taken, and the result stays empty.
        if (XGetWindowProperty(display_, paster, into, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data && type == utf8 && format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        break;
    }
    XDestroyWindow(display_, paster);
    XSync(display_, False);
    return text;
}

bool EditorHostX11::capture(const std::string& pngPath, int32_t& width, int32_t& height) const {
    const Window w = editorWindow();
    editorSize(width, height);
    if (!w || width <= 0 || height <= 0) return false;
    XImage* image =
        XGetImage(display_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // Cairo gives the row length in bytes; the loop steps in 32-bit pixels.
    const int32_t stride = cairo_image_surface_get_stride(surface) / 4;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[y * stride + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
    // Cairo must be told that its pixels were written directly before it reads them.
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool ok = cairo_surface_write_to_png(surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}
