// The sub band's physics: its corner, its slope, and the mono sum it hands back.
#include "dsp/SignalEngine.h"
#include "dsp/SubBandSplit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The level in dB of a unit sine at `hz` after `filter`, measured over whole periods once
// the filter has settled: the correlation with the sine and the cosine at that frequency.
template <class Filter> double sineGainDb(double rate, double hz, Filter filter) {
    const int64_t settle = int64_t(rate * 0.5);
    const int64_t periods = std::max<int64_t>(8, int64_t(hz)); // about a second
    const int64_t measured = int64_t(std::llround(double(periods) * rate / hz));
    double inPhase = 0.0, quadrature = 0.0;
    for (int64_t i = 0; i < settle + measured; ++i) {
        const double phase = 2.0 * kPi * hz * double(i) / rate;
        const float y = filter(float(std::sin(phase)));
        if (i >= settle) {
            inPhase += y * std::sin(phase);
            quadrature += y * std::cos(phase);
        }
    }
    const double amplitude = 2.0 * std::hypot(inPhase, quadrature) / double(measured);
    return 20.0 * std::log10(amplitude);
}

} // namespace

// The design: two cascaded one-poles at 120 Hz, each 3.01 dB down at its corner, so the
// band is 6.02 dB down at 120 Hz, nearly whole an octave and more below it, and falling
// 12 dB an octave above. Mono input: the band is what each channel loses.
TEST(SubBandSplit, BandIsSixDecibelsDownAtItsCornerAtEveryRate) {
    struct Case {
        double hz;
        double expectedDb; // 2 x -10 log10(1 + (hz / 120)^2)
    };
    const Case cases[] = {{15.0, -0.135},  {30.0, -0.527},   {60.0, -1.938},
                          {120.0, -6.021}, {240.0, -13.979}, {480.0, -24.609}};
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (const Case& c : cases) {
            SubBandSplit split;
            split.prepare(rate);
            const double db = sineGainDb(rate, c.hz, [&](float x) {
                float highL, highR;
                return split.process(x, x, true, highL, highR);
            });
            // The one-pole's corner sits a hair off 120 Hz at the lowest rate.
            EXPECT_NEAR(db, c.expectedDb, rate < 30000.0 ? 0.12 : 0.05)
                << c.hz << " Hz at " << rate << " Hz";
        }
}

TEST(SubBandSplit, BandAndRestAddUpToTheInputAndSwitchedOffPassesIt) {
    SubBandSplit split;
    split.prepare(48000.0);
    for (int i = 0; i < 2000; ++i) {
        const float xL = std::sin(float(i) * 0.01f), xR = std::cos(float(i) * 0.003f);
        float highL, highR;
        const float band = split.process(xL, xR, true, highL, highR);
        // Each channel's low band is the mono band's double share of that channel.
        EXPECT_NEAR(highL + split.low2[0], xL, 1e-6f);
        EXPECT_NEAR(highR + split.low2[1], xR, 1e-6f);
        EXPECT_EQ(band, (split.low2[0] + split.low2[1]) * 0.5f);
    }
    float highL, highR;
    EXPECT_EQ(split.process(0.3f, -0.2f, false, highL, highR), 0.0f);
    EXPECT_EQ(highL, 0.3f);
    EXPECT_EQ(highR, -0.2f);
}

// Through the whole engine, every other stage still: a bass note heard only on the left
// comes out below the corner as half of it on each channel (6 dB down, centred); far above
// the corner it stays on the left. A sub band at any other level (say half of it) fails.
TEST(SubBandSplit, LeftOnlyBassComesOutCentredThroughTheEngine) {
    ParameterSet set;
    set.Sides = 5.0f;
    set.TuneMidi = 48.0f;
    set.Mix = 1.0f;
    set.SubLock = true; // Drive, Chamber, Tone 0, Match off: nothing else touches the signal
    struct Case {
        double hz;
        double leftDb, rightDb; // left |1 - H/2|, right |H/2|, H = 1 / (1 + j hz/120)^2
    };
    const Case cases[] = {{6.0, -5.91, -6.03}, {2000.0, 0.01, -54.9}};
    constexpr double kRate = 48000.0;
    for (const Case& c : cases) {
        auto engine = std::make_unique<SignalEngine>(set);
        engine->prepare(kRate);
        // The engine renders the left-only sine one sample at a time as the measurement asks.
        auto channelDb = [&](int channel) {
            engine->reset();
            return sineGainDb(kRate, c.hz, [&](float x) {
                const float silence = 0.0f;
                float out[2];
                engine->process(&x, &silence, &out[0], &out[1], 1);
                return out[channel];
            });
        };
        EXPECT_NEAR(channelDb(0), c.leftDb, 0.05) << c.hz << " Hz, left";
        EXPECT_NEAR(channelDb(1), c.rightDb, c.rightDb < -40.0 ? 0.5 : 0.05)
            << c.hz << " Hz, right";
    }
}
