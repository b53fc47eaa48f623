// The portable parts of the VST3 shell: host keys into the editor's codes, and texts into
// the interface's UTF-16.
#include "vst3/Vst3Keys.h"
#include "vst3/Vst3Text.h"
#include "vst3/Vst3View.h"
#include <gtest/gtest.h>

using namespace vst3;

// Each row gives a host key as character, virtual code and modifier bits, with the editor key and
// Ctrl flag expected back. Character and code must also come through unchanged.
TEST(Vst3Parts, HostKeysBecomeEditorKeys) {
    struct Case {
        char16_t character;
        int16_t code;
        int16_t modifiers;
        EditorKey key;
        bool ctrl;
    };
    // The numpad row for 9 adds 9 to both Numpad0 values, so both enums must number the digits
    // consecutively. F1 becomes Other, while a plain character is None. Either the command or the
    // control bit sets ctrl; shift with alternate does not.
    const Case cases[] = {
        {u'7', 0, 0, EditorKey::None, false},
        {0, KEY_BACK, 0, EditorKey::Back, false},
        {0, KEY_RETURN, 0, EditorKey::Return, false},
        {0, KEY_ENTER, 0, EditorKey::Enter, false},
        {0, KEY_ESCAPE, 0, EditorKey::Escape, false},
        {0, KEY_UP, 0, EditorKey::Up, false},
        {0, KEY_DOWN, 0, EditorKey::Down, false},
        {0, KEY_ADD, 0, EditorKey::Add, false},
        {0, KEY_SUBTRACT, 0, EditorKey::Subtract, false},
        {0, KEY_DECIMAL, 0, EditorKey::Decimal, false},
        {0, KEY_NUMPAD0, 0, EditorKey::Numpad0, false},
        {0, KEY_NUMPAD0 + 9, 0, EditorKey(int32_t(EditorKey::Numpad0) + 9), false},
        {0, KEY_F1, 0, EditorKey::Other, false},
        {u'z', 0, kCommandKey, EditorKey::None, true},
        {u'y', 0, kControlKey, EditorKey::None, true},
        {u'z', 0, kShiftKey | kAlternateKey, EditorKey::None, false},
    };
    for (const Case& c : cases) {
        const KeyStroke k = keyStrokeOf(c.character, c.code, c.modifiers);
        EXPECT_EQ(k.character, int32_t(c.character)) << c.code;
        EXPECT_EQ(k.key, c.key) << c.code;
        EXPECT_EQ(k.code, int32_t(c.code)) << c.code; // pairs a press with its release
        EXPECT_EQ(k.ctrl, c.ctrl) << c.code;
    }
}

TEST(Vst3Parts, TextsCrossIntoUtf16AndBack) {
    char16_t wide[8];
    // Two UTF-8 bytes become one UTF-16 unit.
    copyToUtf16(wide, 8, "25\xC2\xB0"); // the degree sign
    EXPECT_EQ(std::u16string(wide), u"25\u00B0");
    // The size counts the terminating zero: 4 units leave room for "tru".
    copyToUtf16(wide, 4, "truncated");
    EXPECT_EQ(std::u16string(wide), u"tru");
    char ascii[8];
    // Seven characters and the zero fill the 8 bytes exactly.
    EXPECT_TRUE(copyFromUtf16(ascii, sizeof ascii, u"-3.0 dB"));
    EXPECT_STREQ(ascii, "-3.0 dB");
    // This direction refuses what it cannot hold, a non-ASCII character or 15 characters for 8
    // bytes, instead of cutting it short.
    EXPECT_FALSE(copyFromUtf16(ascii, sizeof ascii, u"\u00B0"));
    EXPECT_FALSE(copyFromUtf16(ascii, sizeof ascii, u"too long to fit"));
    EXPECT_FALSE(copyFromUtf16(ascii, sizeof ascii, nullptr));
}
