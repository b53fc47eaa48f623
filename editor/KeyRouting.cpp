#include "editor/KeyRouting.h"
#include "editor/BrowserNavigation.h"
#include "editor/EditorActions.h"
#include "editor/EditorInput.h"
#include "editor/FeedbackForm.h"
#include "editor/ValueEntry.h"

namespace {

constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkDown = 0x28;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkZ = 0x5A;
constexpr int32_t kVkY = 0x59;
constexpr int32_t kSymbolUp = 0x10001;
constexpr int32_t kSymbolDown = 0x10002;
constexpr int32_t kSymbolOtherKey = 0x20000; // + the key code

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
bool takeWindowKey(PluginInstance& instance, int32_t vk, bool ctrl, uint64_t now) {
    EditorState& e = instance.editor;
    if (e.feedbackOpen) {
        closeFeedbackForm(e); // only Escape gets here
        repaintEditor(instance);
        return true;
    }
    if (e.browserOpen && (vk == kVkEscape || vk == kVkUp || vk == kVkDown)) {
        if (vk == kVkEscape)
            closeBrowser(instance);
        else
            browserStepProgram(instance, vk == kVkUp ? -1 : 1);
        repaintEditor(instance);
        return true;
    }
    if (ctrl && (vk == kVkZ || vk == kVkY)) {
        if (vk == kVkZ)
            editorUndo(instance);
        else
            editorRedo(instance);
        repaintEditor(instance);
        return true;
    }
    return instance.finishValueEntry(e.editorWindow, entryKeyDownAt(e.valueEntry, vk, now));
}

} // namespace

int32_t windowKeySymbol(int32_t vk) {
    if (vk == kVkUp) return kSymbolUp;
    if (vk == kVkDown) return kSymbolDown;
    if (const int32_t c = entryCharOfWindowKey(vk)) return c;
    if (vk >= 'A' && vk <= 'Z') return lowerLetter(vk);
    return kSymbolOtherKey + vk;
}

int32_t hostKeySymbol(int32_t character, int32_t vkey) {
    if (vkey == VKEY_UP) return kSymbolUp;
    if (vkey == VKEY_DOWN) return kSymbolDown;
    if (const int32_t c = entryCharOfHostKey(character, vkey)) return lowerLetter(c);
    return kSymbolOtherKey + 0x100 + vkey;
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

bool editorWindowKeyDown(PluginInstance& instance, int32_t vk, bool ctrl, uint64_t now) {
    EditorInputState& s = instance.editor.input;
    const int32_t symbol = windowKeySymbol(vk);
    bool taken = true;
    if (instance.editor.feedbackOpen && vk != kVkEscape) {
        // The form types from WM_CHAR; its key-down only keeps the key from the host and
        // must not use up the echo of a character the host already passed on.
        repaintEditor(instance);
    } else if (!isKeyEcho(s.lastKey, KeySource::Window, symbol, now)) {
        taken = takeWindowKey(instance, vk, ctrl, now);
        if (taken) remember(s.lastKey, KeySource::Window, symbol, now);
    }
    markKey(s, vk, taken);
    s.lastKeyDownTaken = taken;
    return taken;
}

bool editorWindowKeyUp(PluginInstance& instance, int32_t vk) {
    EditorInputState& s = instance.editor.input;
    const bool taken = keyMarked(s, vk);
    markKey(s, vk, false);
    return taken;
}

bool editorWindowChar(PluginInstance& instance, int32_t character, uint64_t now) {
    EditorState& e = instance.editor;
    if (!e.feedbackOpen) return e.input.lastKeyDownTaken;
    const int32_t symbol = windowCharSymbol(character);
    if (!isKeyEcho(e.input.lastKey, KeySource::Window, symbol, now) &&
        feedbackFormChar(e, character))
        remember(e.input.lastKey, KeySource::Window, symbol, now);
    repaintEditor(instance);
    return true;
}

int32_t editorHostKeyDown(PluginInstance& instance, int32_t character, int32_t vkey, uint64_t now) {
    EditorState& e = instance.editor;
    const int32_t symbol = hostKeySymbol(character, vkey);
    if (isKeyEcho(e.input.lastKey, KeySource::Host, symbol, now)) return 1;
    const bool escape = vkey == VKEY_ESCAPE || character == 27;
    bool used = false;
    if (e.feedbackOpen) {
        if (escape) {
            closeFeedbackForm(e);
            used = true;
        } else {
            const int32_t c = entryCharOfHostKey(character, vkey);
            used = (c >= 32 && c <= 126) || c == 8 || c == 13;
            if (used) feedbackFormChar(e, c);
        }
        if (used) repaintEditor(instance);
    } else if (e.browserOpen && (escape || vkey == VKEY_UP || vkey == VKEY_DOWN)) {
        if (escape)
            closeBrowser(instance);
        else
            browserStepProgram(instance, vkey == VKEY_UP ? -1 : 1);
        repaintEditor(instance);
        used = true;
    } else if (e.valueEntry.paramIndex >= 0) {
        used = instance.finishValueEntry(e.editorWindow,
                                         entryHostKeyAt(e.valueEntry, character, vkey, now));
    }
    if (used) remember(e.input.lastKey, KeySource::Host, symbol, now);
    return used ? 1 : 0;
}

bool editorInputTick(PluginInstance& instance, uint64_t now) {
    if (!applyEntryStaleness(instance.editor.valueEntry, now)) return false;
    repaintEditor(instance);
    return true;
}

bool editorInputTick(PluginInstance& instance) {
    return editorInputTick(instance, editorTickNow());
}
