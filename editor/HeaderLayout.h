#pragma once
// The top bar's portable geometry and texts: the three window dots, the nine buttons with
// their labels and states, and the hit tests of both. Logical pixels; colours ARGB.
#include "drawing/LayoutRect.h"
#include "editor/HoverState.h"
#include <cstddef>
#include <cstdint>

struct EditorState;

constexpr float kTopBarButtonY = 12.0f;
constexpr float kTopBarButtonHeight = 26.0f;
// The top bar's buttons by index, in the bar's order from the left.
enum TopBarButton : int32_t {
    kTopBarPrevious,
    kTopBarProgram,
    kTopBarNext,
    kTopBarSlot,
    kTopBarCopy,
    kTopBarRecover, // drawn and clickable only while a vault exists
    kTopBarFeedback,
    kTopBarVersion,
    kTopBarBypass,
    kTopBarButtonCount,
};
constexpr int32_t kRecoverButton = kTopBarRecover;

enum WindowDot : int32_t { kDotHide = 0, kDotZoom = 1, kDotBrowser = 2 };

struct WindowDotSpec {
    float x, y; // top-left corner of the 11 x 11 box
    uint32_t colour;
};
inline constexpr WindowDotSpec kWindowDots[3] = {
    {16, 19, 0xFFC44E44},
    {34, 19, 0xFFD6963E},
    {52, 19, 0xFF6CA678},
};
constexpr float kWindowDotSize = 11.0f;
constexpr LayoutRect windowDotRect(int32_t dot) {
    return {kWindowDots[dot].x, kWindowDots[dot].y, kWindowDotSize, kWindowDotSize};
}
// A dot takes presses a little beyond its drawn box: 2 pixels either side, 3 above and
// below (edges included).
constexpr float kWindowDotReachX = 2.0f;
constexpr float kWindowDotReachY = 3.0f;
constexpr LayoutRect windowDotHitRect(int32_t dot) {
    return {kWindowDots[dot].x - kWindowDotReachX, kWindowDots[dot].y - kWindowDotReachY,
            kWindowDotSize + 2 * kWindowDotReachX, kWindowDotSize + 2 * kWindowDotReachY};
}
// The title block (logo, name, tag line): its top-left corner.
constexpr float kTitleBlockX = 80.0f;
constexpr float kTitleBlockY = 11.0f;

struct TopBarButtonSpec {
    float x, width;
    float fontPx;
    uint32_t accent;
};
namespace top_bar {
constexpr uint32_t kNeutralAccent = 0xFFD4D8DE;
constexpr uint32_t kAmberAccent = 0xFFDA8E3A;
constexpr uint32_t kRedAccent = 0xFFC64C42;
} // namespace top_bar
inline constexpr TopBarButtonSpec kTopBarButtons[kTopBarButtonCount] = {
    {320, 26, 10.0f, top_bar::kNeutralAccent}, // previous program
    {350, 258, 9.4f, top_bar::kAmberAccent},   // program label
    {612, 26, 10.0f, top_bar::kNeutralAccent}, // next program
    {656, 54, 8.6f, top_bar::kAmberAccent},    // A/B slot
    {716, 56, 8.4f, top_bar::kNeutralAccent},  // copy slot
    {788, 76, 8.5f, top_bar::kAmberAccent},    // recover the session
    {872, 86, 8.5f, top_bar::kNeutralAccent},  // feedback
    {966, 80, 8.5f, top_bar::kAmberAccent},    // version / update
    {1160, 64, 8.5f, top_bar::kRedAccent},     // bypass
};
constexpr LayoutRect topBarButtonRect(int32_t button) {
    return {kTopBarButtons[button].x, kTopBarButtonY, kTopBarButtons[button].width,
            kTopBarButtonHeight};
}

// What the bar shows; everything it draws comes from here.
struct HeaderState {
    int32_t currentProgram = 0;
    bool browserOpen = false;
    bool slotBActive = false;
    bool vaultAvailable = false;
    bool bypass = false;
    bool updateAvailable = false;
    bool shielded = false; // the editor is latched into pass-through
    HoverState hover;
    // The user preset loaded last, which the program label names instead; "" for none.
    wchar_t userPresetName[24] = {};
};

HeaderState headerStateOf(const EditorState& editor);

// One button as drawn: rectangle, label, states and accent.
struct TopBarButtonView {
    bool shown = false;
    float x = 0, width = 0;
    wchar_t label[64] = {};
    bool active = false;
    bool hovered = false;
    uint32_t accent = 0;
    float fontPx = 0;
};

void layoutTopBar(const HeaderState& state, TopBarButtonView out[kTopBarButtonCount]);

// "01  Pentagon Glass Hall  v": the program number, its name, and "^" while the browser
// is open or "v" otherwise.
void formatProgramLabel(int32_t program, bool browserOpen, wchar_t* out, size_t capacity);
// A user preset's label: "USER  Warm Pad  v".
void formatUserPresetLabel(const wchar_t* name, bool browserOpen, wchar_t* out, size_t capacity);

// The window dot (kDotHide, kDotZoom, kDotBrowser) or the button (0..8) at a logical
// point, or -1. The RECOVER button answers only while a vault exists.
int32_t hitWindowDot(float x, float y);
int32_t hitTopBarButton(float x, float y, bool vaultAvailable);
