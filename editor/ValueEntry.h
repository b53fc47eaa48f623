#pragma once
#include "editor/EditorState.h"
#include <cstdint>

// Typed-value entry over a knob. The rules work on the entry record and an explicit tick
// count in milliseconds, so tests can step time; the instance's entry operations call them
// with the editor clock.

enum EntryAction : int32_t {
    kEntryUnused = 0,  // key not used
    kEntryChanged = 1, // text changed, or the key was consumed without a change
    kEntryCommit = 2,
    kEntryCancel = 3
};

constexpr uint32_t kEntryMaxChars = 10;
constexpr uint64_t kEntryStaleMs = 8000;

// Milliseconds of a monotonic clock; never 0, because 0 means "no tick".
uint64_t editorTickNow();

// A half-typed number older than eight seconds is forgotten; true when it was.
bool applyEntryStaleness(ValueEntry& entry, uint64_t now);
// A target pressed more than eight seconds ago with nothing typed is no longer live; true
// when it just stopped being so (its mark goes).
bool applyTargetStaleness(ValueEntry& entry, uint64_t now);
// An entry takes new digits, signs and points only while it is live: its text is not
// empty, or the knob press that made it the target is at most eight seconds old. Outside
// that, such keys belong to the host (its shortcuts keep working).
bool entryIsLive(const ValueEntry& entry, uint64_t now);
// A knob press makes its parameter the target and empties the text.
void targetValueEntry(ValueEntry& entry, int32_t paramIndex, uint64_t now);
// A press elsewhere forgets the typed text and ends the liveness; the target stays.
void dropValueEntryText(ValueEntry& entry);

// The character a key stroke types into an entry (0 for none): the key's own meaning
// (Return, Backspace, the keypad), else its character.
int32_t entryCharOfKey(const KeyStroke& stroke);

int32_t entryPushCharAt(ValueEntry& entry, int32_t character, uint64_t now);
int32_t entryKeyAt(ValueEntry& entry, const KeyStroke& stroke, uint64_t now);

// The number a committed text stands for; false for texts that name none ("-", "+", ".",
// garbage, infinities).
bool parseEntryText(const std::string& text, float& value);

// Carries out an entry action: a commit sets the target parameter as one undo step and
// one touch gesture. False for a key the entry did not use.
bool finishValueEntry(EditorState& editor, void* window, int32_t action);
