#pragma once
// The top bar's portable geometry and texts: the three window dots, the nine buttons with
// their labels and states, and the hit tests of both. Logical pixels; colours ARGB.
#include <cstddef>
#include <cstdint>

struct EditorState;

constexpr float kTopBarButtonY = 12.0f;
constexpr float kTopBarButtonHeight = 26.0f;
constexpr int32_t kTopBarButtonCount = 9;
constexpr int32_t kRecoverButton = 5; // drawn and clickable only while a vault exists

enum WindowDot : int32_t { kDotHide = 0, kDotZoom = 1, kDotBrowser = 2 };

struct WindowDotSpec {
    float x, y; // top-left corner of the 11 x 11 box
    uint32_t colour;
};
extern const WindowDotSpec kWindowDots[3];
constexpr float kWindowDotSize = 11.0f;

struct TopBarButtonSpec {
    float x, width;
    float fontPx;
    uint32_t accent;
};
extern const TopBarButtonSpec kTopBarButtons[kTopBarButtonCount];

// What the bar shows; everything it draws comes from here.
struct HeaderState {
    int32_t currentProgram = 0;
    bool browserOpen = false;
    bool slotBActive = false;
    bool vaultAvailable = false;
    bool bypass = false;
    bool updateAvailable = false;
    bool shielded = false; // the editor is latched into pass-through
    int32_t hoverTopBar = -1;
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

// The window dot (kDotHide, kDotZoom, kDotBrowser) or the button (0..8) at a logical
// point, or -1. The RECOVER button answers only while a vault exists.
int32_t hitWindowDot(float x, float y);
int32_t hitTopBarButton(float x, float y, bool vaultAvailable);
