#pragma once
#include <cstdint>

// Where a key reached the editor: as a message to its own window, or through the host
// (keys the host passes on). Some hosts deliver one key stroke both ways.
enum class KeySource : uint8_t { None, Window, Host };

// The last key stroke that acted, so that the same stroke arriving the other way acts once.
struct KeyEcho {
    KeySource source = KeySource::None;
    int32_t symbol = 0;
    uint64_t tick = 0;
};

// The wheel's last notch: notches on one control closer than kWheelBurstMs are one burst.
constexpr uint64_t kWheelBurstMs = 600;
struct WheelBurst {
    int32_t control = -1; // a knob, or the well
    uint64_t tick = 0;
};

// Input bookkeeping of the editor window beyond the hover and drag fields. User-interface
// thread only.
struct EditorInputState {
    int32_t wheelRemainder = 0; // wheel delta not yet worth a whole step (120)
    WheelBurst wheelBurst;
    KeyEcho lastKey;
    uint32_t takenKeys[8] = {};    // virtual keys whose key-down the editor used (256 bits)
    bool lastKeyDownTaken = false; // decides whether the WM_CHAR that follows is ours
    bool feedbackCopied = false;   // the form's report is on the clipboard as it stands
};
