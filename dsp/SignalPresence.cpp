/*
 * Measures a block's input peak and turns it into a held activity flag: one block with signal
 * raises it at once, a run of quiet blocks lowers it.
 */
#include "SignalPresence.h"

#include "FastMath.h"

#include <cmath>

float inputPeak(const float* left, const float* right, int32_t n) {
    using namespace fastmath;
    // stdMax(peak, x) takes x only when x > peak, like the scalar comparison below.
    F4 peakL = splat(0.0f), peakR = splat(0.0f);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        peakL = stdMax(peakL, abs(load(left + i)));
        peakR = stdMax(peakR, abs(load(right + i)));
    }
    alignas(16) float lanes4[4];
    store(lanes4, stdMax(peakL, peakR));
    float peak = 0.0f;
    for (float lane : lanes4)
        if (lane > peak) peak = lane;
    // The up to three samples left after the groups of four: for n = 10, i arrives here as 8.
    for (; i < n; ++i) {
        const float l = std::fabs(left[i]);
        if (l > peak) peak = l;
        const float r = std::fabs(right[i]);
        if (r > peak) peak = r;
    }
    return peak;
}

void SignalPresence::follow(const float* left, const float* right, int32_t n,
                            std::atomic<bool>& active) {
    if (inputPeak(left, right, n) > kPresentPeak) {
        quietBlocks = 0;
        active.store(true, std::memory_order_relaxed);
    } else if (quietBlocks <= kDropBlocks) {
        // Stored once, as the count goes from 45 to 46; counting then stops, so it cannot
        // overflow.
        if (++quietBlocks > kDropBlocks) active.store(false, std::memory_order_relaxed);
    }
}
