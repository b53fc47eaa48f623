#pragma once
// Whether the instance's input carries signal, followed block by block on the audio thread:
// the editor animates its live values, and repaints on its timer, only while it does.
#include <atomic>
#include <cstdint>

struct SignalPresence {
    static constexpr float kPresentPeak = 1e-5f; // a block whose input peak is above this
    static constexpr int32_t kDropBlocks = 45;   // quiet blocks after which the flag drops

    // Consecutive quiet blocks; stops counting once past kDropBlocks. Audio thread only.
    int32_t quietBlocks = 100; // a new instance starts quiet

    // One block: signal sets `active`, the 46th quiet block in a row clears it. The flag
    // belongs to the caller, which others read and clear too.
    void follow(const float* left, const float* right, int32_t n, std::atomic<bool>& active);
};

// The largest |sample| of both channels, as a running comparison finds it: a NaN never wins
// one, so it never counts as signal. Four samples at a time.
float inputPeak(const float* left, const float* right, int32_t n);
