// The input peak the signal-present flag follows: four samples at a time, with the running
// comparison's rules (a NaN never wins, an infinity does), at every length and position.
#include "dsp/SignalPresence.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(SignalPresence, InputPeakFollowsTheRunningComparisonAtEveryLengthAndPosition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float odd;      // one unusual sample
        float expected; // the peak beside one sample of 0.25, all others 0.0625
    };
    const Case cases[] = {{nan, 0.25f}, {-inf, inf}, {-0.75f, 0.75f}, {1e-6f, 0.25f}};
    for (int32_t n = 2; n <= 11; ++n)
        for (int32_t at = 0; at < n; ++at)
            for (int32_t loudAt = 0; loudAt < n; ++loudAt)
                for (bool oddOnLeft : {false, true})
                    for (const Case& c : cases) {
                        if (oddOnLeft && at == loudAt) continue;
                        std::vector<float> left(n, 0.0625f), right(n, 0.0625f);
                        left[loudAt] = 0.25f;
                        (oddOnLeft ? left : right)[at] = c.odd;
                        EXPECT_EQ(inputPeak(left.data(), right.data(), n), c.expected)
                            << "n " << n << ", odd sample " << c.odd << " at " << at
                            << (oddOnLeft ? " left" : " right") << ", loud at " << loudAt;
                    }
    EXPECT_EQ(inputPeak(nullptr, nullptr, 0), 0.0f);
}

TEST(SignalPresence, FlagRisesWithSignalAndDropsOnTheFortySixthQuietBlock) {
    SignalPresence presence;
    std::atomic<bool> active{false};
    const float quiet[4] = {1e-5f, -1e-5f, 0.0f, 1e-5f};
    const float loud[4] = {0.0f, 0.0f, 2e-5f, 0.0f};
    presence.follow(quiet, quiet, 4, active);
    EXPECT_FALSE(active);
    presence.follow(quiet, loud, 4, active);
    EXPECT_TRUE(active);
    for (int block = 1; block <= 45; ++block)
        presence.follow(quiet, quiet, 4, active);
    EXPECT_TRUE(active);
    presence.follow(quiet, quiet, 4, active);
    EXPECT_FALSE(active);
}
