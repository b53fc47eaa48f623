// The tone tilt's physics: its two shelves over a table of settings.
#include "dsp/ToneTilt.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.141592653589793;

// The level of a unit sine at `hz` through the tilt (both channels alike), measured
// over whole periods once the low-pass has settled.
double tiltGain(double rate, double hz, float tone) {
    ToneTilt tilt;
    tilt.prepare(rate);
    const TiltGains gains = toneTiltGains(tone);
    const int64_t settle = int64_t(rate * 0.2);
    const int64_t measured = int64_t(std::llround(std::max(8.0, hz * 0.5) * rate / hz));
    double inPhase = 0.0, quadrature = 0.0;
    for (int64_t i = 0; i < settle + measured; ++i) {
        const double phase = 2.0 * kPi * hz * double(i) / rate;
        float l = float(std::sin(phase)), r = l;
        tilt.process(l, r, gains);
        if (i >= settle) {
            inPhase += l * std::sin(phase);
            quadrature += l * std::cos(phase);
        }
    }
    return 2.0 * std::hypot(inPhase, quadrature) / double(measured);
}

} // namespace

// The design: below the pivot the level is 1 - 0.3 Tone, above it 1 + 0.55 Tone, so full
// positive Tone takes 3.1 dB off the lows and adds 3.8 dB to the highs, full negative Tone
// adds 2.3 dB to the lows and takes 6.9 dB off the highs. Measured at 192 kHz at 20 Hz
// and at 40 kHz, two decades either side of the pivot.
TEST(ToneTilt, ShelfGainsAtBothEnds) {
    struct Case {
        float tone;
        double low, high; // gains (dB)
    };
    const Case cases[] = {
        {1.0f, 0.7, 1.55},    // -3.10, +3.81
        {0.5f, 0.85, 1.275},  // -1.41, +2.11
        {0.0f, 1.0, 1.0},     //
        {-0.5f, 1.15, 0.725}, // +1.21, -2.79
        {-1.0f, 1.3, 0.45},   // +2.28, -6.94
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(tiltGain(192000.0, 20.0, c.tone), c.low, 0.002) << "Tone " << c.tone;
        // Even at the top of the band a digital one-pole leaks about 2 % of its input into
        // the low part, which the tilt weighs by 0.85 Tone more than the high part.
        EXPECT_NEAR(tiltGain(192000.0, 40000.0, c.tone), c.high, 0.025) << "Tone " << c.tone;
    }
}
TEST(ToneTilt, NearTheCentreTheSignalPassesUntouched) {
    for (float tone : {0.0f, 0.005f, -0.005f}) {
        ToneTilt tilt;
        tilt.prepare(48000.0);
        const TiltGains gains = toneTiltGains(tone);
        EXPECT_FALSE(gains.tilts) << tone;
        for (int i = 0; i < 500; ++i) {
            const float x = std::sin(float(i) * 0.37f);
            float l = x, r = -x;
            tilt.process(l, r, gains);
            ASSERT_EQ(l, x);
            ASSERT_EQ(r, -x);
        }
    }
    EXPECT_TRUE(toneTiltGains(0.006f).tilts);
    EXPECT_TRUE(toneTiltGains(-0.006f).tilts);
}
