#pragma once
// The editor's layout table: its size and the rectangle of every panel, in logical pixels.
// The window and the size the host is told, the paint, the hit tests and the tools all read
// these rows. What lies inside a panel is laid out by that panel's own table
// (HeaderLayout.h, WellGeometry.h, ChassisLayout.h, KnobTable.h, BrowserLayout.h,
// FeedbackForm.h), within its row here. Header only, so tools that drive the editor from
// outside read the same rows without linking the editor.
#include "drawing/LayoutRect.h"
#include <cstdint>

constexpr float kEditorWidth = 1240.0f;
constexpr float kEditorHeight = 760.0f;
constexpr float kTopBarHeight = 50.0f; // everything above this is the top bar

// Device pixels of the editor at `scale` device pixels per logical pixel: the window, its
// back buffer and the rectangle the host is told.
constexpr int32_t editorDeviceWidth(float scale) {
    return int32_t(scale * kEditorWidth + 0.5f);
}
constexpr int32_t editorDeviceHeight(float scale) {
    return int32_t(scale * kEditorHeight + 0.5f);
}

enum EditorPanel : int32_t {
    kPanelTopBar,        // window dots, title block, the row of buttons
    kPanelWell,          // the polygon well
    kPanelChassis,       // shape modes, root pitch, the small knobs, the output toggles
    kPanelKnobRow,       // the ten large knobs
    kPanelBrowserShade,  // what the open preset browser dims: all below the top bar
    kPanelBrowser,       // the preset browser ("POLYGON VAULT")
    kPanelFeedbackShade, // what the open feedback form dims: the whole editor
    kPanelFeedback,      // the feedback form
    kEditorPanelCount,
};

struct EditorPanelRow {
    LayoutRect rect;
    const wchar_t* title; // a section panel's title, drawn in its top-left corner; else null
};

inline constexpr EditorPanelRow kEditorPanels[kEditorPanelCount] = {
    {{0, 0, kEditorWidth, kTopBarHeight}, nullptr},
    {{16, 58, 718, 466}, L"LIVE POLYGON MORPH ENGINE  (INTERACTIVE GEOMETRY WELL)"},
    {{746, 58, 478, 466}, L"GEOMETRY MODEL, TUNING & OUTPUT CHASSIS"},
    {{16, 534, 1208, 212}, L"POLYGON GEOMETRY, WAVEFOLDER & 8-EDGE WAVEGUIDE CHAMBER"},
    {{0, kTopBarHeight, kEditorWidth, kEditorHeight - kTopBarHeight}, nullptr},
    {{110, 62, 1020, 462}, nullptr},
    {{0, 0, kEditorWidth, kEditorHeight}, nullptr},
    {{320, 96, 600, 440}, nullptr},
};

constexpr const LayoutRect& panelRect(EditorPanel panel) {
    return kEditorPanels[panel].rect;
}

// The three section panels the paint draws under everything else, in its order.
inline constexpr EditorPanel kSectionPanels[] = {kPanelWell, kPanelChassis, kPanelKnobRow};

// The middle of a rectangle, where the tools aim their clicks.
constexpr float rectCentreX(const LayoutRect& r) {
    return r.x + r.w / 2;
}
constexpr float rectCentreY(const LayoutRect& r) {
    return r.y + r.h / 2;
}
