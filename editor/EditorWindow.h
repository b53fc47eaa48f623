#pragma once
// The editor window's Windows side, shared by its units (window life, guard, paint) and
// by the tests that draw into bitmaps. Windows only.
#include "drawing/CanvasGdiplus.h"
#include "editor/EditorSections.h"
#include "editor/EditorState.h"
#include "editor/HeaderLayout.h"

struct EditorState;

constexpr UINT_PTR kEditorTimerId = 1091;
constexpr UINT kEditorTimerMs = 16;
inline constexpr const wchar_t* kEditorWindowClass = L"OrvaneVertexaEditorWndClass";
inline constexpr const wchar_t* kEditorWindowTitle = L"OrvaneVertexa";
// Asks the window's own thread to destroy it (a close that arrived on another thread).
constexpr UINT kEditorCloseMessage = WM_APP + 0x0F56; // inside the private range up to 0xBFFF
// Sent by a close from another thread: the window's own thread tears the editor down, so
// nothing its loops use (an update panel's, a paint) is freed under them. Answers 1.
constexpr UINT kEditorTeardownMessage = WM_APP + 0x0F57;
// How long such a close waits for the window's thread before it detaches the window and
// leaves its destruction to that thread.
constexpr UINT kEditorTeardownWaitMs = 3000;
// The one line a hidden editor shows (the red dot); a click shows the editor again.
inline constexpr const wchar_t* kEditorHiddenText = L"Editor hidden: click to show";
// The one line a stopped editor shows.
inline constexpr const wchar_t* kEditorStoppedText =
    L"Editor stopped after a fault; audio passes through";

// The window procedure Windows calls: the shield's guard around the editor's messages.
LRESULT CALLBACK editorWindowGuard(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The editor's own handling of one message (paint, timer, window life), inside the guard;
// everything else goes on to the input handling.
LRESULT editorWindowMessage(EditorState& editor, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);

// Ends what a fault left behind (timer, capture, drags, the back buffer) and switches the
// instance's editor to the plain stopped picture.
void stopEditorAfterFault(EditorState& editor, HWND window);
void paintStoppedEditor(HWND window, HDC target);
// One line of plain GDI text centred on the window's dark face.
void paintPlainLine(HWND window, HDC target, const wchar_t* text);

// Window life steps shared by the dispatcher and the window procedure.
void forgetEditorWindow(EditorState& editor, HWND window); // WM_DESTROY
void onEditorTimer(EditorState& editor, HWND window);
void noteEditorWindowCreated();
void noteEditorWindowGone();
void unregisterEditorClassIfUnused(); // once no editor window is left

// The back buffer (and the static layer beside it) and the paint frame.
void releaseSurface(EditorBackBuffer& surface);
void releaseBackBuffer(EditorState& editor);
void paintEditor(EditorState& editor, HDC target);
// A tick that asks for the well alone over a whole steady picture draws it and copies its
// areas to the window itself (answers true); otherwise the window is to be invalidated.
bool drawTickIntoWindow(EditorState& editor, HWND window, const TickRepaint& tick);
