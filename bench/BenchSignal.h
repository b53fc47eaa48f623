#pragma once
// The benchmarks' test signal: pink-ish noise at -12 dBFS RMS, the same in every benchmark so
// that their figures compare.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

constexpr double kBenchNoiseLevelDb = -12.0;

// White noise through three one-pole low-passes summed with it, scaled to the test level.
inline std::vector<float> benchNoise(int32_t frames, uint32_t seed = 1234) {
    std::vector<float> samples(static_cast<size_t>(frames));
    std::mt19937 random(seed);
    std::normal_distribution<float> white(0.0f, 1.0f);
    float slow = 0.0f, middle = 0.0f, fast = 0.0f;
    double power = 0.0;
    for (float& sample : samples) {
        const float w = white(random);
        slow += (w - slow) * 0.005f;
        middle += (w - middle) * 0.05f;
        fast += (w - fast) * 0.4f;
        sample = 8.0f * slow + 2.5f * middle + fast + 0.3f * w;
        power += double(sample) * sample;
    }
    const double rms = std::sqrt(power / frames);
    const float scale = float(std::pow(10.0, kBenchNoiseLevelDb / 20.0) / rms);
    for (float& sample : samples)
        sample *= scale;
    return samples;
}
