// Typed-value entry over a knob: digits, sign and decimal point collected key by key.
#include "editor/ValueEntry.h"
#include "editor/EditAnnouncements.h"
#include "editor/EditorActions.h"
#include "plugin/ParameterModel.h"
#include "plugin/StateText.h"
#include <chrono>
#include <cmath>

// Milliseconds from a clock that never runs backwards. The result is at least 1 because a tick of
// 0 means "not set" in ValueEntry.
uint64_t editorTickNow() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return ms > 0 ? uint64_t(ms) : 1;
}

// Drops typed text once more than kEntryStaleMs has passed since the last key; at exactly that age
// it is still kept.
bool applyEntryStaleness(ValueEntry& e, uint64_t now) {
    if (e.text.empty() || e.lastKeyTick == 0 || now <= e.lastKeyTick + kEntryStaleMs) return false;
    e.text.clear();
    e.lastKeyTick = 0;
    return true;
}

// Expires only a target that has no typed text; once text exists, its age is judged by
// applyEntryStaleness instead.
bool applyTargetStaleness(ValueEntry& e, uint64_t now) {
    if (!e.text.empty() || e.targetTick == 0 || now <= e.targetTick + kEntryStaleMs) return false;
    e.targetTick = 0;
    return true;
}

bool entryIsLive(const ValueEntry& e, uint64_t now) {
    if (e.paramIndex < 0) return false;
    if (!e.text.empty()) return true;
    return e.targetTick != 0 && now <= e.targetTick + kEntryStaleMs;
}

// Clearing the text keeps digits typed for one knob from being applied to the next.
void targetValueEntry(ValueEntry& e, int32_t paramIndex, uint64_t now) {
    e.paramIndex = paramIndex;
    e.text.clear();
    e.lastKeyTick = 0;
    e.targetTick = now;
}

// paramIndex stays, but with both the text and targetTick cleared entryIsLive is false, so digits
// are refused until a knob is targeted again.
void dropValueEntryText(ValueEntry& e) {
    e.text.clear();
    e.lastKeyTick = 0;
    e.targetTick = 0;
}

namespace {

int32_t entryBackspace(ValueEntry& e, uint64_t now) {
    if (e.text.empty()) return kEntryUnused;
    e.text.pop_back();
    e.lastKeyTick = now;
    return kEntryChanged;
}

// Leaves the text in place, because finishValueEntry still has to parse it before clearing it.
int32_t entryReturn(const ValueEntry& e) {
    return e.text.empty() ? kEntryUnused : kEntryCommit;
}

// targetTick is kept, so a new value can be typed straight away if the target has not expired.
int32_t entryEscape(ValueEntry& e) {
    if (e.text.empty()) return kEntryUnused;
    e.text.clear();
    e.lastKeyTick = 0;
    return kEntryCancel;
}

bool typesIntoText(int32_t c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

int32_t entryCharOfKey(const KeyStroke& stroke) {
    switch (stroke.key) {
    case EditorKey::Back:
        return 8;
    case EditorKey::Return:
    case EditorKey::Enter:
        return 13;
    case EditorKey::Escape:
        return 27;
    case EditorKey::Add:
        return '+';
    case EditorKey::Subtract:
        return '-';
    case EditorKey::Decimal:
        return '.';
    default:
        break;
    }
    // Relies on the ten numpad keys having consecutive values: Numpad0 + 7 gives '7'. Other keys
    // count only through an ASCII character, and 0 means none.
    const int32_t digit = int32_t(stroke.key) - int32_t(EditorKey::Numpad0);
    if (digit >= 0 && digit <= 9) return '0' + digit;
    return stroke.character >= 1 && stroke.character <= 127 ? stroke.character : 0;
}

int32_t entryPushCharAt(ValueEntry& e, int32_t c, uint64_t now) {
    if (e.paramIndex < 0) return kEntryUnused;
    // Has to run before any key is handled: if "12" was left too long, Return finds empty text and
    // is unused rather than committing an old value.
    applyEntryStaleness(e, now);
    if (c == 13 || c == 10) return entryReturn(e);
    if (c == 27) return entryEscape(e);
    if (c == 8) return entryBackspace(e, now);
    if (!typesIntoText(c) || !entryIsLive(e, now)) return kEntryUnused;
    if (c >= '0' && c <= '9') {
        // A digit beyond the limit is swallowed, and lastKeyTick is not renewed, so it does not
        // extend the life of the text.
        if (e.text.size() >= kEntryMaxChars) return kEntryChanged;
        e.text += char(c);
    } else if (c == '+' || c == '-') {
        // The sign always stays in front and can be flipped at any time.
        if (e.text.empty())
            e.text += char(c);
        else if (e.text[0] == '+' || e.text[0] == '-')
            e.text[0] = char(c);
        else if (e.text.size() < kEntryMaxChars)
            e.text.insert(e.text.begin(), char(c));
    } else {
        if (e.text.find('.') != std::string::npos || e.text.size() >= kEntryMaxChars)
            return kEntryChanged;
        // A leading point gets a zero in front: "-" becomes "-0.". A second point was already
        // ignored above.
        if (e.text.empty() || e.text == "-" || e.text == "+") e.text += '0';
        e.text += '.';
    }
    e.lastKeyTick = now;
    return kEntryChanged;
}

int32_t entryKeyAt(ValueEntry& e, const KeyStroke& stroke, uint64_t now) {
    if (e.paramIndex < 0) return kEntryUnused;
    const int32_t c = entryCharOfKey(stroke);
    return c ? entryPushCharAt(e, c, now) : kEntryUnused;
}

bool parseEntryText(const std::string& t, float& value) {
    if (t.empty() || t == "-" || t == "+" || t == ".") return false;
    size_t consumed = 0;
    const double v = parseStateDouble(t.c_str(), &consumed);
    if (consumed == 0 || !std::isfinite(v)) return false;
    value = float(v);
    // A finite double can still overflow to infinity as a float, hence the second check. `value`
    // has been written by then, so it is usable only when the result is true.
    return std::isfinite(value);
}

// Text that does not parse, such as a lone "-", makes no edit but is cleared all the same. Changed
// and cancelled entries only ask for a redraw.
bool finishValueEntry(EditorState& editor, void* window, int32_t action) {
    if (action == kEntryUnused) return false;
    if (action == kEntryCommit) {
        float typed = 0.0f;
        const int32_t target = editor.valueEntry.paramIndex;
        if (parseEntryText(editor.valueEntry.text, typed)) {
            // One edit per typed value, so touch automation records it as one gesture.
            editor.port.editOnce(target, normalizedFromTypedValue(target, typed));
        }
        editor.valueEntry.text.clear();
        editor.valueEntry.lastKeyTick = 0;
    }
    editor.redrawPending = true;
    // The pending flag is set for every handled action, but a repaint is requested at once only
    // when the key came from the editor's own window.
    if (window && window == editor.editorWindow) requestRepaint(editor);
    return true;
}
