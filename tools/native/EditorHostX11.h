#pragma once
// A small X11 host of the project's own for the Linux editor: loads the plug-in module as a
// host does, opens its editor in a frame window of its own, calls effEditIdle as hosts do
// from their user-interface loop, and sends real input through the X server (XTest) at
// points of the editor window. Used by the editor's tests under Xvfb, the screenshot tool
// and the editor benchmark.
#include "vst2/VstInterface.h"
#include <cstdint>
#include <string>
#include <vector>

// The X types by their sizes, so that this header brings no X macros (None, Bool...) into
// the files that include it.
using XWindowId = unsigned long;
struct _XDisplay;

struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

class EditorHostX11 {
  public:
    EditorHostX11() = default;
    ~EditorHostX11();
    EditorHostX11(const EditorHostX11&) = delete;
    EditorHostX11& operator=(const EditorHostX11&) = delete;

    // Loads the module, makes its instance (effOpen, 48 kHz, 512 frames, resumed) and the
    // frame window; false with a reason when any step fails.
    bool load(const std::string& modulePath, std::string& error);
    AEffect* effect() const { return effect_; }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) const;

    // effEditGetRect's size, the frame sized to it and shown, then effEditOpen on it.
    bool openEditor();
    void closeEditor();
    // The host destroys its frame (and the editor's window in it) before closing the editor,
    // then makes a new frame for what follows.
    void destroyFrame();
    // The editor's window: the frame's child, or 0.
    XWindowId editorWindow() const;
    // The editor window's size as the X server has it (0 x 0 without one).
    void editorSize(int32_t& width, int32_t& height) const;

    // Calls effEditIdle every `idleMs` for `ms` milliseconds, as a host's loop does.
    void pump(int32_t ms, int32_t idleMs = 10) const;

    // Real input at device pixels of the editor window (the frame sits at the screen's
    // origin and the editor at the frame's).
    void moveTo(int32_t x, int32_t y) const;
    void press(int32_t button = 1) const;
    void release(int32_t button = 1) const;
    void click(int32_t x, int32_t y) const;
    void wheel(int32_t x, int32_t y, int32_t notches) const; // > 0: away from the user
    void key(unsigned long keysym, bool ctrl = false) const;
    void type(const char* text) const; // letters, digits, spaces and . , - + ! %

    // `seconds` of the test signal through processReplacing, as fast as it goes.
    void feedAudio(double seconds) const;
    // Gives the X server a scale for its desktop: Xft.dpi in its resources, which the
    // editor reads when it opens (96 is 100 %).
    void setDesktopDpi(int32_t dpi) const;

    // What another program pasting from the CLIPBOARD selection gets as UTF8_STRING (the
    // editor answers while the host keeps calling effEditIdle); "" when nobody answers.
    std::string pasteClipboard() const;

    // The editor window's pixels as a PNG file.
    bool capture(const std::string& pngPath, int32_t& width, int32_t& height) const;

    // The calls the plug-in made to its host since the last clear.
    static std::vector<HostCall>& calls();
    static int32_t countOf(int32_t opcode, int32_t index = -1);

    _XDisplay* display() const { return display_; }
    XWindowId frame() const { return frame_; }

  private:
    void settle() const; // the server has the input, and the editor has read it
    void makeFrame();
    void* module_ = nullptr;
    AEffect* effect_ = nullptr;
    _XDisplay* display_ = nullptr;
    XWindowId frame_ = 0;
};
