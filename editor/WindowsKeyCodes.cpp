#include "editor/WindowsKeyCodes.h"

namespace {

struct WindowsKeyRow {
    int32_t virtualKey;
    EditorKey key;
    int32_t character; // what the key types when it has no name of its own, else 0
};

// Shift is not looked at: the key with "=" and "+" always types "+".
constexpr WindowsKeyRow kWindowsKeys[] = {
    {0x08, EditorKey::Back, 0},     // VK_BACK
    {0x0D, EditorKey::Return, 0},   // VK_RETURN
    {0x1B, EditorKey::Escape, 0},   // VK_ESCAPE
    {0x26, EditorKey::Up, 0},       // VK_UP
    {0x28, EditorKey::Down, 0},     // VK_DOWN
    {0x6B, EditorKey::Add, 0},      // VK_ADD
    {0x6D, EditorKey::Subtract, 0}, // VK_SUBTRACT
    {0x6E, EditorKey::Decimal, 0},  // VK_DECIMAL
    {0xBB, EditorKey::None, '+'},   // VK_OEM_PLUS
    {0xBD, EditorKey::None, '-'},   // VK_OEM_MINUS
    {0xBE, EditorKey::None, '.'},   // VK_OEM_PERIOD
};

constexpr int32_t kFirstNumpadKey = 0x60; // VK_NUMPAD0..VK_NUMPAD9

} // namespace

KeyStroke windowsKeyStroke(int32_t virtualKey, bool ctrl) {
    KeyStroke stroke;
    stroke.code = virtualKey;
    stroke.ctrl = ctrl;
    for (const WindowsKeyRow& row : kWindowsKeys)
        if (row.virtualKey == virtualKey) {
            stroke.key = row.key;
            stroke.character = row.character;
            return stroke;
        }
    if (virtualKey >= kFirstNumpadKey && virtualKey <= kFirstNumpadKey + 9) {
        stroke.key = EditorKey(int32_t(EditorKey::Numpad0) + virtualKey - kFirstNumpadKey);
    } else if (virtualKey >= '0' && virtualKey <= '9') {
        stroke.character = virtualKey;
    } else if (virtualKey >= 'A' && virtualKey <= 'Z') {
        stroke.character = virtualKey - 'A' + 'a';
    } else {
        stroke.key = EditorKey::Other;
    }
    return stroke;
}
