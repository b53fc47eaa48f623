// Typed-value entry over a knob: digits, sign and decimal point collected key by key.
#include "plugin/PluginInstance.h"
#include "plugin/StateChunk.h"
#include <chrono>
#include <cmath>

namespace {

constexpr size_t kEntryMaxChars = 10;
constexpr uint64_t kEntryStaleMs = 8000;

enum EntryAction : int32_t {
    kEntryUnused = 0,
    kEntryChanged = 1,
    kEntryCommit = 2,
    kEntryCancel = 3
};

uint64_t tickNow() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A half-typed number older than eight seconds is forgotten rather than committed.
void applyStaleness(ValueEntry& entry) {
    if (!entry.text.empty() && entry.lastKeyTick != 0 &&
        tickNow() > entry.lastKeyTick + kEntryStaleMs) {
        entry.text.clear();
        entry.lastKeyTick = 0;
    }
}

int32_t entryBackspace(ValueEntry& e) {
    if (e.text.empty()) return kEntryUnused;
    e.text.pop_back();
    e.lastKeyTick = tickNow();
    return kEntryChanged;
}

int32_t entryReturn(ValueEntry& e) {
    return e.text.empty() ? kEntryUnused : kEntryCommit;
}

int32_t entryEscape(ValueEntry& e) {
    if (e.text.empty()) return kEntryUnused;
    e.text.clear();
    e.lastKeyTick = 0;
    return kEntryCancel;
}

} // namespace

int32_t PluginInstance::entryPushChar(int32_t c) {
    ValueEntry& e = editor.valueEntry;
    if (e.paramIndex < 0) return kEntryUnused;
    applyStaleness(e);
    if (c == 13 || c == 10) return entryReturn(e);
    if (c == 27) return entryEscape(e);
    if (c == 8) return entryBackspace(e);
    if (c >= '0' && c <= '9') {
        if (e.text.size() >= kEntryMaxChars) return kEntryChanged;
        e.text += char(c);
        e.lastKeyTick = tickNow();
        return kEntryChanged;
    }
    if (c == '+' || c == '-') {
        // The sign always stays in front and can be flipped at any time.
        if (e.text.empty())
            e.text += char(c);
        else if (e.text[0] == '+' || e.text[0] == '-')
            e.text[0] = char(c);
        else if (e.text.size() < kEntryMaxChars)
            e.text.insert(e.text.begin(), char(c));
        e.lastKeyTick = tickNow();
        return kEntryChanged;
    }
    if (c == '.') {
        if (e.text.find('.') != std::string::npos || e.text.size() >= kEntryMaxChars)
            return kEntryChanged;
        if (e.text.empty() || e.text == "-" || e.text == "+") e.text += '0';
        e.text += '.';
        e.lastKeyTick = tickNow();
        return kEntryChanged;
    }
    return kEntryUnused;
}

int32_t PluginInstance::entryKeyDown(int32_t vk) {
    ValueEntry& e = editor.valueEntry;
    if (e.paramIndex < 0) return kEntryUnused;
    switch (vk) {
    case 0x08:
        applyStaleness(e);
        return entryBackspace(e);
    case 0x0D:
        applyStaleness(e);
        return entryReturn(e);
    case 0x1B:
        applyStaleness(e);
        return entryEscape(e);
    case 0x6B:
    case 0xBB:
        return entryPushChar('+');
    case 0x6D:
    case 0xBD:
        return entryPushChar('-');
    case 0x6E:
    case 0xBE:
        return entryPushChar('.');
    default:
        break;
    }
    if (vk >= 0x30 && vk <= 0x39) return entryPushChar(vk);
    if (vk >= 0x60 && vk <= 0x69) return entryPushChar('0' + vk - 0x60);
    return kEntryUnused;
}

int32_t PluginInstance::entryHostKey(int32_t character, int32_t vkey) {
    ValueEntry& e = editor.valueEntry;
    if (e.paramIndex < 0) return kEntryUnused;
    switch (vkey) {
    case 1:
        applyStaleness(e);
        return entryBackspace(e);
    case 4:
    case 19:
        applyStaleness(e);
        return entryReturn(e);
    case 6:
        applyStaleness(e);
        return entryEscape(e);
    case 35:
        return entryPushChar('+');
    case 37:
        return entryPushChar('-');
    case 38:
        return entryPushChar('.');
    default:
        break;
    }
    if (vkey >= 24 && vkey <= 33) return entryPushChar('0' + vkey - 24);
    if (character >= 1 && character <= 127) return entryPushChar(character);
    return kEntryUnused;
}

bool PluginInstance::finishValueEntry(void* window, int32_t action) {
    if (action == kEntryUnused) return false;
    if (action == kEntryCommit) {
        const std::string& t = editor.valueEntry.text;
        if (!t.empty() && t != "-" && t != "+" && t != ".") {
            size_t consumed = 0;
            const double v = parseStateDouble(t.c_str(), &consumed);
            if (consumed > 0 && std::isfinite(v))
                editParameterPlain(editor.valueEntry.paramIndex, float(v));
        }
        editor.valueEntry.text.clear();
        editor.valueEntry.lastKeyTick = 0;
    }
    editor.redrawPending = true;
    if (window && window == editor.editorWindow) requestRepaint();
    return true;
}
