#pragma once
// The update panel: a small modal popup over the editor with the installed and published
// builds, the release notes and three buttons. Layout in logical units of a 500 x 326
// canvas, scaled as a whole to the monitor and its DPI.
#include "update/OrvaneUpdateClient.h"
#include "update/UpdatePlatform.h"
#include <cstdint>
#include <string>

class Canvas;

namespace OrvaneUpdate {

constexpr float kPanelWidth = 500.0f;
constexpr float kPanelHeight = 326.0f;
constexpr float kPanelHeaderBottom = 43.0f; // a press above this line drags the panel

enum PanelControl : int32_t {
    kNoControl = -1,
    kFirstButton = 0,
    kSecondButton = 1,
    kThirdButton = 2,
    kCloseBox = 3,
};

// Message-box style results of the panel.
constexpr int32_t kPanelUpdate = 6; // IDYES
constexpr int32_t kPanelPortal = 7; // IDNO
constexpr int32_t kPanelClose = 2;  // IDCANCEL

struct PanelRect {
    float x, y, w, h;
};

struct PanelButton {
    PanelRect rect; // drawn and hit (edges included)
    PanelControl control;
    bool primary;
};

inline constexpr PanelButton kPanelButtons[3] = {
    {{20, 270, 212, 36}, kFirstButton, true},
    {{244, 270, 136, 36}, kSecondButton, false},
    {{392, 270, 88, 36}, kThirdButton, false},
};
inline constexpr PanelRect kCloseBoxHit = {462, 10, 28, 24};
inline constexpr PanelRect kCloseBoxFace = {464, 11, 24, 22};

// The control under a mouse position in window pixels (the 16-bit words of the message).
int32_t panelHitTest(float scale, uint32_t mouseX, uint32_t mouseY);
// What a press chooses: a result, or 0 when it chooses nothing.
int32_t panelResultFor(int32_t control);

// The panel's scale for a monitor work area and a DPI, within 0.65 .. 2.25.
float panelScaleFor(int32_t workWidth, int32_t workHeight, int32_t dpi);
int32_t panelPixels(float scale, float logical); // rounded window size

// What the panel shows for a snapshot; byte strings widened one byte per character.
struct PanelTexts {
    uint32_t statusColour;
    std::wstring statusLine;
    std::wstring installedValue;
    std::wstring liveValue;
    std::wstring notes;
    std::wstring firstButton;
    bool choices = true;                 // the first two buttons are shown and work
    std::wstring thirdButton = L"CLOSE"; // "CANCEL" while work runs
};
PanelTexts panelTexts(const UpdatePanelSnapshot& snapshot);
// The panel while the check runs, and while the updater is fetched and verified.
PanelTexts checkingTexts(const UpdatePanelSnapshot& installed);
PanelTexts fetchingTexts(const UpdatePanelSnapshot& installed, uint64_t received,
                         uint64_t expected);
// "12 KB", or "12 KB of 300 KB" when the size is known.
std::wstring progressText(uint64_t received, uint64_t expected);
// The bar's filled share, 0..1 (0 when the size is unknown).
float progressShare(uint64_t received, uint64_t expected);

// What a paint of the panel shows: its texts, the hovered control and, while the updater is
// fetched, the progress bar's filled share.
struct PanelView {
    const PanelTexts& texts;
    int32_t hover;
    bool fetching;
    float share;
};
// The whole panel in its logical units (UpdatePanelDrawing.cpp).
void drawUpdatePanel(Canvas& c, const PanelView& view);

// Windows: the panel window itself (UpdatePanelWin.cpp).
int32_t showUpdatePanel(void* owner, UpdatePanelSession& session, UpdateFlowState& flow);
void closeUpdatePanelWindow(UpdateFlowState& flow);

} // namespace OrvaneUpdate
