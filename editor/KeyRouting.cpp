#include "editor/KeyRouting.h"
#include "editor/BrowserNavigation.h"
#include "editor/EditorActions.h"
#include "editor/EditorInput.h"
#include "editor/FeedbackForm.h"
#include "editor/UserPresetBrowser.h"
#include "editor/ValueEntry.h"

namespace {

constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkDown = 0x28;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkZ = 0x5A;
constexpr int32_t kVkY = 0x59;
constexpr int32_t kSymbolUp = 0x10001;
constexpr int32_t kSymbolDown = 0x10002;
constexpr int32_t kSymbolOtherKey = 0x20000; // + the key code (0..255, else 0x1FF)

int32_t otherKeySymbol(int32_t code, int32_t offset) {
    return kSymbolOtherKey + offset + (code >= 0 && code < 0x100 ? code : 0xFF);
}

int32_t lowerLetter(int32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

void remember(KeyEcho& last, KeySource source, int32_t symbol, uint64_t now) {
    last.source = source;
    last.symbol = symbol;
    last.tick = now;
}

bool keyMarked(const EditorInputState& s, int32_t vk) {
    return vk >= 0 && vk < 256 && (s.takenKeys[vk >> 5] >> (vk & 31)) & 1u;
}

void markKey(EditorInputState& s, int32_t vk, bool taken) {
    if (vk < 0 || vk >= 256) return;
    const uint32_t bit = 1u << (vk & 31);
    if (taken)
        s.takenKeys[vk >> 5] |= bit;
    else
        s.takenKeys[vk >> 5] &= ~bit;
}

// The key-down decision, in priority order: feedback form (Escape), browser, Ctrl+Z and
// Ctrl+Y, value entry. True when the editor took the key.
bool takeWindowKey(EditorState& editor, int32_t vk, bool ctrl, uint64_t now) {
    if (editor.feedbackOpen) {
        closeFeedbackForm(editor); // only Escape gets here
        repaintEditor(editor);
        return true;
    }
    if (editor.browserOpen && editor.nameField.open()) {
        // The name field takes every key: Escape here, the rest as characters.
        if (vk == kVkEscape) closeNameField(editor);
        repaintEditor(editor);
        return true;
    }
    if (editor.browserOpen) {
        // Over the browser only its own keys count; the rest, Ctrl+Z and digits for a
        // hidden value entry included, belong to the host.
        if (vk != kVkEscape && vk != kVkUp && vk != kVkDown) return false;
        if (vk == kVkEscape)
            closeBrowser(editor);
        else
            browserStepProgram(editor, vk == kVkUp ? -1 : 1);
        repaintEditor(editor);
        return true;
    }
    if (ctrl && (vk == kVkZ || vk == kVkY)) {
        if (vk == kVkZ)
            editorUndo(editor);
        else
            editorRedo(editor);
        repaintEditor(editor);
        return true;
    }
    return finishValueEntry(editor, editor.editorWindow,
                            entryKeyDownAt(editor.valueEntry, vk, now));
}

} // namespace

int32_t windowKeySymbol(int32_t vk) {
    if (vk == kVkUp) return kSymbolUp;
    if (vk == kVkDown) return kSymbolDown;
    if (const int32_t c = entryCharOfWindowKey(vk)) return c;
    if (vk >= 'A' && vk <= 'Z') return lowerLetter(vk);
    return otherKeySymbol(vk, 0);
}

int32_t hostKeySymbol(const KeyStroke& stroke) {
    if (stroke.key == EditorKey::Up) return kSymbolUp;
    if (stroke.key == EditorKey::Down) return kSymbolDown;
    if (const int32_t c = entryCharOfHostKey(stroke)) return lowerLetter(c);
    return otherKeySymbol(stroke.key == EditorKey::Other ? stroke.otherCode : 0, 0x100);
}

int32_t windowCharSymbol(int32_t character) {
    return lowerLetter(character);
}

bool isKeyEcho(KeyEcho& last, KeySource source, int32_t symbol, uint64_t now) {
    const bool echo = last.source != KeySource::None && last.source != source &&
                      last.symbol == symbol && now >= last.tick && now - last.tick <= kKeyEchoMs;
    if (echo) last = KeyEcho{};
    return echo;
}

bool editorWindowKeyDown(EditorState& editor, int32_t vk, bool ctrl, uint64_t now) {
    EditorInputState& s = editor.input;
    const int32_t symbol = windowKeySymbol(vk);
    bool taken = true;
    if (editor.feedbackOpen && vk != kVkEscape) {
        // The form types from WM_CHAR; its key-down only keeps the key from the host and
        // must not use up the echo of a character the host already passed on.
        repaintEditor(editor);
    } else if (!isKeyEcho(s.lastKey, KeySource::Window, symbol, now)) {
        taken = takeWindowKey(editor, vk, ctrl, now);
        // A key that did nothing still comes between a stroke and its echo.
        if (taken)
            remember(s.lastKey, KeySource::Window, symbol, now);
        else
            s.lastKey = KeyEcho{};
    }
    markKey(s, vk, taken);
    s.lastKeyDownTaken = taken;
    return taken;
}

bool editorWindowKeyUp(EditorState& editor, int32_t vk) {
    EditorInputState& s = editor.input;
    const bool taken = keyMarked(s, vk);
    markKey(s, vk, false);
    return taken;
}

bool editorWindowChar(EditorState& editor, int32_t character, uint64_t now) {
    if (editor.browserOpen && editor.nameField.open() && !editor.feedbackOpen) {
        const int32_t symbol = windowCharSymbol(character);
        if (character != 27 && !isKeyEcho(editor.input.lastKey, KeySource::Window, symbol, now) &&
            nameFieldChar(editor, character))
            remember(editor.input.lastKey, KeySource::Window, symbol, now);
        repaintEditor(editor);
        return true;
    }
    if (!editor.feedbackOpen) return editor.input.lastKeyDownTaken;
    const int32_t symbol = windowCharSymbol(character);
    if (!isKeyEcho(editor.input.lastKey, KeySource::Window, symbol, now) &&
        feedbackFormChar(editor, character))
        remember(editor.input.lastKey, KeySource::Window, symbol, now);
    repaintEditor(editor);
    return true;
}

bool editorHostKeyDown(EditorState& editor, const KeyStroke& stroke, uint64_t now) {
    const int32_t symbol = hostKeySymbol(stroke);
    if (isKeyEcho(editor.input.lastKey, KeySource::Host, symbol, now)) return true;
    const bool escape = stroke.key == EditorKey::Escape || stroke.character == 27;
    const bool up = stroke.key == EditorKey::Up;
    const bool down = stroke.key == EditorKey::Down;
    const int32_t letter = lowerLetter(stroke.character);
    bool used = false;
    if (editor.feedbackOpen) {
        if (escape) {
            closeFeedbackForm(editor);
            used = true;
        } else {
            const int32_t c = entryCharOfHostKey(stroke);
            used = (c >= 32 && c <= 126) || c == 8 || c == 13;
            if (used) feedbackFormChar(editor, c);
        }
        if (used) repaintEditor(editor);
    } else if (editor.browserOpen && editor.nameField.open()) {
        // Nothing typed into the name field reaches the host.
        if (escape)
            closeNameField(editor);
        else
            nameFieldChar(editor, entryCharOfHostKey(stroke));
        repaintEditor(editor);
        used = true;
    } else if (editor.browserOpen) {
        used = escape || up || down;
        if (escape)
            closeBrowser(editor);
        else if (used)
            browserStepProgram(editor, up ? -1 : 1);
        if (used) repaintEditor(editor);
    } else if (stroke.ctrl && (letter == 'z' || letter == 'y')) {
        if (letter == 'z')
            editorUndo(editor);
        else
            editorRedo(editor);
        repaintEditor(editor);
        used = true;
    } else if (editor.valueEntry.paramIndex >= 0) {
        used = finishValueEntry(editor, editor.editorWindow,
                                entryHostKeyAt(editor.valueEntry, stroke, now));
    }
    if (used)
        remember(editor.input.lastKey, KeySource::Host, symbol, now);
    else
        editor.input.lastKey = KeyEcho{}; // the host's key came between
    return used;
}

void forgetKeyEcho(EditorState& editor) {
    editor.input.lastKey = KeyEcho{};
}

bool editorInputTick(EditorState& editor, uint64_t now) {
    // A half-typed number goes after eight seconds, and so does the mark of a target
    // that nothing was typed into.
    const bool textWent = applyEntryStaleness(editor.valueEntry, now);
    const bool targetWent = applyTargetStaleness(editor.valueEntry, now);
    if (!textWent && !targetWent) return false;
    repaintEditor(editor);
    return true;
}
