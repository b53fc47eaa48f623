#pragma once
#include "editor/EditorState.h"
#include <cstdint>

// Which keys the editor takes and which belong to the host. Keys reach the editor as
// messages to its window or through the host (which passes on the keys it is sent); a stroke that
// arrives both ways acts once. Keys the editor does not take go up to the host's top-level window,
// so its shortcuts (space for play) keep working. User-interface thread only.

// How long after a stroke acted the same stroke from the other way counts as its echo.
constexpr uint64_t kKeyEchoMs = 200;

// A key's identity across both ways: its entry character, a lower-case letter, or a tag
// for the arrows and other keys.
int32_t windowKeySymbol(const KeyStroke& stroke);
int32_t hostKeySymbol(const KeyStroke& stroke);
int32_t windowCharSymbol(int32_t character);

// True when this stroke is the echo of the last one that acted (which it then forgets).
bool isKeyEcho(KeyEcho& last, KeySource source, int32_t symbol, uint64_t now);

// WM_KEYDOWN: true when the editor took the key (feedback form, browser Escape/Up/Down,
// Ctrl+Z/Ctrl+Y, value entry); false: pass it on.
bool editorWindowKeyDown(EditorState& editor, const KeyStroke& stroke, uint64_t now);
// WM_KEYUP: taken when its key-down was.
bool editorWindowKeyUp(EditorState& editor, const KeyStroke& stroke);
// WM_CHAR: the feedback form's typing; otherwise taken only when the key-down that made it
// was.
bool editorWindowChar(EditorState& editor, int32_t character, uint64_t now);
// A key the host passes on: true when the editor used it, else the host handles it. With
// Ctrl, 'z' undoes and 'y' redoes.
bool editorHostKeyDown(EditorState& editor, const KeyStroke& stroke, uint64_t now);
// A press comes between a key and its echo.
void forgetKeyEcho(EditorState& editor);

// The editor timer's share of the input: a stale typed value disappears by itself. True
// when it did (the caller repaints).
bool editorInputTick(EditorState& editor, uint64_t now);
