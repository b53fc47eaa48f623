#pragma once
#include "editor/EditorLayout.h"
#include "editor/EditorState.h"
#include <cstdint>

// The editor's mouse handling, portable: positions come in device pixels of the window's
// client area and are divided by the zoom for hit tests; drags measure device pixels and
// divide by the zoom too, so gestures feel the same at both zoom levels. Each function
// repaints what it changed and answers what the window itself must do. User-interface
// thread only.

enum PointerEffect : uint32_t {
    kPointerNothing = 0,
    kPointerCapture = 1,        // capture the mouse: a drag started
    kPointerReleaseCapture = 2, // a drag ended
    kPointerResizeWindow = 8,   // the zoom changed: resize, then editorWindowResized
    kPointerRunUpdateFlow = 16, // the version label
    kPointerCopyReport = 32,    // the feedback form's report goes to the clipboard
};

// WM_LBUTTONDOWN, in priority order: feedback form, top bar, browser, polygon well,
// chassis buttons, knobs, empty area.
uint32_t editorPress(EditorState& editor, int32_t x, int32_t y, uint64_t now);
// WM_LBUTTONDBLCLK: a knob goes back to its reset value; where nothing resets, the second
// click of a quick pair is an ordinary press (every click on ">" steps).
uint32_t editorDoubleClick(EditorState& editor, int32_t x, int32_t y, uint64_t now);
// WM_MOUSEMOVE: drag update, or hover (repainting only when a hover field changed). A move
// without the left button held ends a drag as a release does.
uint32_t editorPointerMove(EditorState& editor, int32_t x, int32_t y, bool shift,
                           bool leftButtonHeld);
// WM_LBUTTONUP, and a lost capture (WM_CAPTURECHANGED, WM_CANCELMODE): ends any drag and
// writes the session vault.
uint32_t editorRelease(EditorState& editor);
// WM_MOUSEWHEEL at a client position: the browser, the well's rotation or a knob, one step
// per 120 of accumulated delta.
// A burst of notches on one control (less than 600 ms apart) is one undo step.
uint32_t editorWheel(EditorState& editor, int32_t x, int32_t y, int32_t delta, bool shift,
                     uint64_t now);

// The host told of the editor's size at its zoom (editorDeviceWidth, editorDeviceHeight).
void editorWindowResized(EditorState& editor);
