#pragma once
// The plug-in's view inside a window of the host, and the host's frame around it.
#include "vst3/Vst3Base.h"

namespace vst3 {

struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The parent window types attached() names.
inline constexpr const char* kPlatformTypeHwnd = "HWND";
inline constexpr const char* kPlatformTypeX11EmbedWindowId = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
  public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    // `key` is the character typed (0 for none), `keyCode` one of VirtualKeyCodes.
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};
inline constexpr Tuid kPlugViewIid = makeTuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

class IPlugFrame : public FUnknown {
  public:
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};
inline constexpr Tuid kPlugFrameIid = makeTuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

// The keys onKeyDown names by code (the ones the editor uses; the list goes on).
enum VirtualKeyCodes : int16_t {
    KEY_BACK = 1,
    KEY_TAB = 2,
    KEY_RETURN = 4,
    KEY_ESCAPE = 6,
    KEY_SPACE = 7,
    KEY_LEFT = 11,
    KEY_UP = 12,
    KEY_RIGHT = 13,
    KEY_DOWN = 14,
    KEY_ENTER = 19,
    KEY_DELETE = 22,
    KEY_NUMPAD0 = 24, // ..KEY_NUMPAD9 = 33
    KEY_MULTIPLY = 34,
    KEY_ADD = 35,
    KEY_SEPARATOR = 36,
    KEY_SUBTRACT = 37,
    KEY_DECIMAL = 38,
    KEY_DIVIDE = 39,
    KEY_F1 = 40,
};

enum KeyModifier : int16_t {
    kShiftKey = 1 << 0,
    kAlternateKey = 1 << 1,
    kCommandKey = 1 << 2, // Ctrl on Windows and Linux
    kControlKey = 1 << 3, // the Control key of a Mac
};

} // namespace vst3
