#include "editor/KeyRouting.h"
#include "editor/BrowserNavigation.h"
#include "editor/EditorActions.h"
#include "editor/EditorInput.h"
#include "editor/FeedbackForm.h"
#include "editor/UserPresetBrowser.h"
#include "editor/ValueEntry.h"

namespace {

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

// The keys whose press the editor took, by their window system's code, so that their
// release is taken too.
bool keyMarked(const EditorInputState& s, int32_t code) {
    return code >= 0 && code < 256 && (s.takenKeys[code >> 5] >> (code & 31)) & 1u;
}

void markKey(EditorInputState& s, int32_t code, bool taken) {
    if (code < 0 || code >= 256) return;
    const uint32_t bit = 1u << (code & 31);
    if (taken)
        s.takenKeys[code >> 5] |= bit;
    else
        s.takenKeys[code >> 5] &= ~bit;
}

// A stroke's identity across both ways: its entry character, a lower-case letter, or a
// tag for the arrows and other keys (apart for each way).
int32_t keySymbol(const KeyStroke& stroke, int32_t otherOffset) {
    if (stroke.key == EditorKey::Up) return kSymbolUp;
    if (stroke.key == EditorKey::Down) return kSymbolDown;
    if (const int32_t c = entryCharOfKey(stroke)) return lowerLetter(c);
    return otherKeySymbol(stroke.key == EditorKey::Other ? stroke.code : 0, otherOffset);
}

// The key-down decision, in priority order: feedback form (Escape), browser, Ctrl+Z and
// Ctrl+Y, value entry. True when the editor took the key.
bool takeWindowKey(EditorState& editor, const KeyStroke& stroke, uint64_t now) {
    const bool escape = stroke.key == EditorKey::Escape;
    const bool up = stroke.key == EditorKey::Up, down = stroke.key == EditorKey::Down;
    const int32_t letter = lowerLetter(stroke.character);
    if (editor.feedbackOpen) {
        closeFeedbackForm(editor); // only Escape gets here
        repaintEditor(editor);
        return true;
    }
    if (editor.browserOpen && editor.nameField.open()) {
        // The name field takes every key: Escape here, the rest as characters.
        if (escape) closeNameField(editor);
        repaintEditor(editor);
        return true;
    }
    if (editor.browserOpen) {
        // Over the browser only its own keys count; the rest, Ctrl+Z and digits for a
        // hidden value entry included, belong to the host.
        if (!escape && !up && !down) return false;
        if (escape)
            closeBrowser(editor);
        else
            browserStepProgram(editor, up ? -1 : 1);
        repaintEditor(editor);
        return true;
    }
    if (stroke.ctrl && (letter == 'z' || letter == 'y')) {
        if (letter == 'z')
            editorUndo(editor);
        else
            editorRedo(editor);
        repaintEditor(editor);
        return true;
    }
    return finishValueEntry(editor, editor.editorWindow,
                            entryKeyAt(editor.valueEntry, stroke, now));
}

} // namespace

int32_t windowKeySymbol(const KeyStroke& stroke) {
    return keySymbol(stroke, 0);
}

int32_t hostKeySymbol(const KeyStroke& stroke) {
    return keySymbol(stroke, 0x100);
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

bool editorWindowKeyDown(EditorState& editor, const KeyStroke& stroke, uint64_t now) {
    EditorInputState& s = editor.input;
    const int32_t symbol = windowKeySymbol(stroke);
    bool taken = true;
    if (editor.feedbackOpen && stroke.key != EditorKey::Escape) {
        // The form types from WM_CHAR; its key-down only keeps the key from the host and
        // must not use up the echo of a character the host already passed on.
        repaintEditor(editor);
    } else if (!isKeyEcho(s.lastKey, KeySource::Window, symbol, now)) {
        taken = takeWindowKey(editor, stroke, now);
        // A key that did nothing still comes between a stroke and its echo.
        if (taken)
            remember(s.lastKey, KeySource::Window, symbol, now);
        else
            s.lastKey = KeyEcho{};
    }
    markKey(s, stroke.code, taken);
    s.lastKeyDownTaken = taken;
    return taken;
}

bool editorWindowKeyUp(EditorState& editor, const KeyStroke& stroke) {
    EditorInputState& s = editor.input;
    const bool taken = keyMarked(s, stroke.code);
    markKey(s, stroke.code, false);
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
            const int32_t c = entryCharOfKey(stroke);
            used = (c >= 32 && c <= 126) || c == 8 || c == 13;
            if (used) feedbackFormChar(editor, c);
        }
        if (used) repaintEditor(editor);
    } else if (editor.browserOpen && editor.nameField.open()) {
        // Nothing typed into the name field reaches the host.
        if (escape)
            closeNameField(editor);
        else
            nameFieldChar(editor, entryCharOfKey(stroke));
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
                                entryKeyAt(editor.valueEntry, stroke, now));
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
