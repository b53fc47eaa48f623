#pragma once
// The sub band: the lowest octaves taken out of both channels before the shaper and the
// chamber, summed to mono and added back after them, so the bass stays centred and clean
// whatever the polygon does above it.

// One-pole coefficient of the split's low-passes at a sample rate (corner 120 Hz).
float subBandCoefficient(double sampleRate);

// Two cascaded one-pole low-passes per channel, each at the corner: the band is 6 dB down
// there and falls 12 dB an octave above it. Audio thread, except prepare.
struct SubBandSplit {
    // Each channel's share of the mono band: below the corner a sample heard only on the
    // left comes back as half of it on both channels.
    static constexpr float kMonoShare = 0.5f;

    float coef = 0.0f;
    float low1[2] = {};
    float low2[2] = {};

    void prepare(double sampleRate); // the coefficient; then reset
    void reset();
    bool finite() const;

    // One stereo sample; returns the mono band. Split on: each channel loses its low band,
    // which comes back as the mono band. Off: the channels pass and the band is 0. The
    // low-passes follow the input either way: switching the split on divides the signal as
    // it is now, never with a state left from long ago (a loud burst heard while it was off
    // would come back as a thump).
    float process(float xL, float xR, bool on, float& highL, float& highR) {
        low1[0] += (xL - low1[0]) * coef;
        low2[0] += (low1[0] - low2[0]) * coef;
        low1[1] += (xR - low1[1]) * coef;
        low2[1] += (low1[1] - low2[1]) * coef;
        if (!on) {
            highL = xL;
            highR = xR;
            return 0.0f;
        }
        highL = xL - low2[0];
        highR = xR - low2[1];
        return (low2[0] + low2[1]) * kMonoShare;
    }
};
