/*
 * Derives the split's coefficient from the sample rate, clears its filter state and checks it for
 * NaN or infinity.
 */
#include "SubBandSplit.h"

#include "SoundConstants.h"

#include <cmath>

float subBandCoefficient(double sampleRate) {
    // At 48000 Hz: 1 - exp(-0.015708), about 0.0156.
    return 1.0f - std::exp(-kSubLockOmega / float(sampleRate));
}

void SubBandSplit::prepare(double sampleRate) {
    coef = subBandCoefficient(sampleRate);
    reset();
}

void SubBandSplit::reset() {
    for (int ch = 0; ch < 2; ++ch)
        low1[ch] = low2[ch] = 0.0f;
}

bool SubBandSplit::finite() const {
    return std::isfinite(low1[0]) && std::isfinite(low1[1]) && std::isfinite(low2[0]) &&
           std::isfinite(low2[1]);
}
