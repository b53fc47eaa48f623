/*
 * Turns a host's key event into one editor KeyStroke. The character and the Ctrl state are filled
 * in first, so they survive on every path. The code is then looked up in the table, next in the
 * numpad range, and otherwise becomes EditorKey::Other.
 */
#include "vst3/Vst3Keys.h"
#include "vst3/Vst3View.h"

namespace vst3 {

namespace {

struct KeyRow {
    int16_t code;
    EditorKey key;
};

constexpr KeyRow kKeys[] = {
    {KEY_BACK, EditorKey::Back},       {KEY_RETURN, EditorKey::Return},
    {KEY_ENTER, EditorKey::Enter},     {KEY_ESCAPE, EditorKey::Escape},
    {KEY_UP, EditorKey::Up},           {KEY_DOWN, EditorKey::Down},
    {KEY_ADD, EditorKey::Add},         {KEY_SUBTRACT, EditorKey::Subtract},
    {KEY_DECIMAL, EditorKey::Decimal},
};

} // namespace

KeyStroke keyStrokeOf(char16_t key, int16_t keyCode, int16_t modifiers) {
    KeyStroke stroke;
    stroke.character = int32_t(key);
    // Ctrl arrives as the command modifier on Windows and Linux hosts; a Mac's Control key
    // counts as well.
    stroke.ctrl = (modifiers & (kCommandKey | kControlKey)) != 0;
    stroke.code = keyCode;
    // Code 0 means no virtual key: stroke.key keeps its default.
    if (keyCode == 0) return stroke;
    for (const KeyRow& row : kKeys)
        if (row.code == keyCode) {
            stroke.key = row.key;
            return stroke;
        }
    if (keyCode >= KEY_NUMPAD0 && keyCode <= KEY_NUMPAD0 + 9) {
        // Relies on EditorKey listing its numpad digits in a row: code 27 is Numpad0 + 3.
        stroke.key = EditorKey(int32_t(EditorKey::Numpad0) + (keyCode - KEY_NUMPAD0));
        return stroke;
    }
    stroke.key = EditorKey::Other;
    return stroke;
}

} // namespace vst3
