#pragma once
// The tone tilt: a first-order shelf pair around 1400 Hz. Positive Tone lifts the band above
// the pivot and lowers the band below it, negative Tone the reverse.

// One-pole coefficient of the tilt's low-pass at a sample rate (pivot 1400 Hz).
float toneTiltCoefficient(double sampleRate);

// What a Tone setting does: the gains of the two bands, and whether it tilts at all (a
// setting this close to the centre leaves the signal exactly as it is).
struct TiltGains {
    bool tilts;
    float high; // above the pivot
    float low;  // below it
};
TiltGains toneTiltGains(float tone);

// Splits each channel with a one-pole low-pass at the pivot and weighs the two parts.
// Audio thread, except prepare.
struct ToneTilt {
    float coef = 0.0f;
    float low[2] = {};

    void prepare(double sampleRate); // the coefficient; then reset
    void reset();
    bool finite() const;

    // One stereo sample in place. The low-pass follows the signal even while the tilt is
    // flat, so that turning the tilt brings no state left from long ago.
    void process(float& l, float& r, const TiltGains& g) {
        low[0] += (l - low[0]) * coef;
        low[1] += (r - low[1]) * coef;
        if (!g.tilts) return;
        l = (l - low[0]) * g.high + g.low * low[0];
        r = (r - low[1]) * g.high + g.low * low[1];
    }
};
