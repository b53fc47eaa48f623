#include "editor/X11KeyCodes.h"

namespace {

struct X11KeyRow {
    uint32_t keysym;
    EditorKey key;
    int32_t character; // what the key types when it has no name of its own, else 0
};

// As on Windows, the key with "=" and "+" always types "+", and both Enter keys are Return.
constexpr X11KeyRow kX11Keys[] = {
    {0xFF08, EditorKey::Back, 0},     // XK_BackSpace
    {0xFF0D, EditorKey::Return, 0},   // XK_Return
    {0xFF8D, EditorKey::Return, 0},   // XK_KP_Enter
    {0xFF1B, EditorKey::Escape, 0},   // XK_Escape
    {0xFF52, EditorKey::Up, 0},       // XK_Up
    {0xFF97, EditorKey::Up, 0},       // XK_KP_Up (keypad 8 without Num Lock)
    {0xFF54, EditorKey::Down, 0},     // XK_Down
    {0xFF99, EditorKey::Down, 0},     // XK_KP_Down (keypad 2 without Num Lock)
    {0xFFAB, EditorKey::Add, 0},      // XK_KP_Add
    {0xFFAD, EditorKey::Subtract, 0}, // XK_KP_Subtract
    {0xFFAE, EditorKey::Decimal, 0},  // XK_KP_Decimal
    {0xFFAC, EditorKey::Decimal, 0},  // XK_KP_Separator (the keypad's comma)
    {0x002B, EditorKey::None, '+'},   // XK_plus
    {0x003D, EditorKey::None, '+'},   // XK_equal
    {0x002D, EditorKey::None, '-'},   // XK_minus
    {0x002E, EditorKey::None, '.'},   // XK_period
};

constexpr uint32_t kFirstKeypadDigit = 0xFFB0; // XK_KP_0..XK_KP_9

} // namespace

KeyStroke x11KeyStroke(uint32_t keysym, int32_t keycode, bool ctrl) {
    KeyStroke stroke;
    stroke.code = keycode;
    stroke.ctrl = ctrl;
    for (const X11KeyRow& row : kX11Keys)
        if (row.keysym == keysym) {
            stroke.key = row.key;
            stroke.character = row.character;
            return stroke;
        }
    if (keysym >= kFirstKeypadDigit && keysym <= kFirstKeypadDigit + 9) {
        stroke.key = EditorKey(int32_t(EditorKey::Numpad0) + int32_t(keysym - kFirstKeypadDigit));
    } else if (keysym >= '0' && keysym <= '9') {
        stroke.character = int32_t(keysym);
    } else if (keysym >= 'a' && keysym <= 'z') {
        stroke.character = int32_t(keysym);
    } else if (keysym >= 'A' && keysym <= 'Z') {
        stroke.character = int32_t(keysym - 'A' + 'a');
    } else {
        stroke.key = EditorKey::Other;
    }
    return stroke;
}
