#pragma once
// The hand-over between the editor window and its input handling. The window's guard runs
// the editor's own messages (window life, paint, timer) and hands every other message to
// editorInputMessage; the timer calls editorInputTick; the paint draws the feedback form last
// while it is open.
#include <cstdint>

struct EditorState;
namespace Gdiplus {
class GpGraphics;
}

// Mouse, keys, characters, focus and capture messages of the editor window; everything the
// editor does not use goes to the default procedure (keys: up to the host's top-level
// window). Windows only (EditorInputWin.cpp).
intptr_t editorInputMessage(EditorState& editor, void* window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);

// The feedback form over the editor, drawn with the kit (FeedbackFormWin.cpp).
void drawFeedbackForm(Gdiplus::GpGraphics* g, const EditorState& editor);
