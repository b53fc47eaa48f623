/*
 * Turns Tone into band gains and the sample rate into a filter coefficient, and looks after the
 * filter's state.
 */
#include "ToneTilt.h"

#include "SoundConstants.h"

#include <cmath>

float toneTiltCoefficient(double sampleRate) {
    return 1.0f - std::exp(-kToneOmega / float(sampleRate));
}

TiltGains toneTiltGains(float tone) {
    // Tone 0.5 gives 1.275 above the pivot and 0.85 below.
    return {std::fabs(tone) > kToneOffLevel, 1.0f + kToneHighLift * tone,
            1.0f - kToneLowCut * tone};
}

void ToneTilt::prepare(double sampleRate) {
    coef = toneTiltCoefficient(sampleRate);
    reset();
}

void ToneTilt::reset() {
    low[0] = low[1] = 0.0f;
}

bool ToneTilt::finite() const {
    return std::isfinite(low[0]) && std::isfinite(low[1]);
}
