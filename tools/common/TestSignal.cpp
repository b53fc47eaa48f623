#include "tools/common/TestSignal.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kNoteSpacing = 0.25; // seconds between pluck onsets
constexpr double kPluckLength = 1.5;
constexpr double kBurstLength = 0.04;
constexpr int kHarmonics = 6;
constexpr float kPeak = 0.5f; // -6 dBFS
const int kFigure[10] = {45, 48, 50, 52, 55, 57, 60, 62, 64, 67};

struct NoiseSource {
    uint32_t state = 0x9E3779B9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

// Adds one event to the stereo buffer with an equal-power pan (0 left .. 1 right).
template <typename Voice>
void addEvent(std::vector<float>& out, int32_t rate, double start, double length, double pan,
              Voice voice) {
    const size_t frames = out.size() / 2;
    const size_t first = size_t(start * rate);
    const size_t last = std::min(frames, first + size_t(length * rate));
    const float gainL = float(std::cos(pan * kTwoPi / 4.0));
    const float gainR = float(std::sin(pan * kTwoPi / 4.0));
    for (size_t i = first; i < last; ++i) {
        const float v = voice(double(i - first) / rate);
        out[2 * i] += gainL * v;
        out[2 * i + 1] += gainR * v;
    }
}

} // namespace

std::vector<float> generateTestSignal(int32_t sampleRate, double seconds) {
    const size_t frames = size_t(std::max(0.0, seconds) * sampleRate);
    std::vector<float> out(frames * 2, 0.0f);
    NoiseSource noise;
    for (int note = 0; note * kNoteSpacing < seconds; ++note) {
        const double freq = 440.0 * std::pow(2.0, (kFigure[(note * 7) % 10] - 69) / 12.0);
        const double pan = 0.5 + 0.4 * std::sin(note * 1.3);
        addEvent(out, sampleRate, note * kNoteSpacing, kPluckLength, pan, [freq](double t) {
            double v = 0.0;
            for (int k = 1; k <= kHarmonics; ++k)
                v += std::sin(kTwoPi * freq * k * t) * std::exp(-t * (2.0 + 1.5 * k)) / k;
            return float(v);
        });
        if (note % 4 == 2) // a burst every second, between the plucks
            addEvent(
                out, sampleRate, note * kNoteSpacing + 0.125, kBurstLength, 1.0 - pan,
                [&noise](double t) { return 0.8f * noise.next() * float(std::exp(-t / 0.01)); });
    }
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : out)
            v *= kPeak / peak;
    return out;
}
