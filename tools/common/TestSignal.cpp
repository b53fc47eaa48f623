#include "tools/common/TestSignal.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kNoteSpacing = 0.25; // seconds between pluck onsets
constexpr double kPluckLength = 1.5;
constexpr double kBurstOffset = 0.125; // after its note's onset
constexpr double kBurstLength = 0.04;
constexpr int kHarmonics = 6;
constexpr int kFigureLength = 10;
constexpr float kPeak = 0.5f; // -6 dBFS
constexpr uint32_t kNoiseSeed = 0x9E3779B9u;
const int kFigure[kFigureLength] = {45, 48, 50, 52, 55, 57, 60, 62, 64, 67};

// Every note of the figure sounds the same each time it comes round: its tone is worked
// out once, which keeps the signal as cheap to make as the plug-in is to run.
int figureIndex(int note) {
    return (note * 7) % kFigureLength;
}

double panOf(int note) {
    return 0.5 + 0.4 * std::sin(note * 1.3);
}

bool hasBurst(int note) {
    return note % 4 == 2; // a burst every second, between the plucks
}

// First frame and frame count of an event within the signal.
struct Span {
    size_t first;
    size_t length;
};

Span spanOf(int32_t rate, double start, double length, size_t totalFrames) {
    const size_t first = size_t(start * rate);
    const size_t last = std::min(totalFrames, first + size_t(length * rate));
    return {first, last > first ? last - first : 0};
}

} // namespace

TestSignalSource::TestSignalSource(int32_t sampleRate, double length)
    : rate(sampleRate), seconds(std::max(0.0, length)),
      totalFrames(size_t(std::max(0.0, length) * sampleRate)) {
    const size_t pluckFrames = size_t(kPluckLength * rate);
    plucks.resize(kFigureLength);
    for (int i = 0; i < kFigureLength; ++i) {
        const double freq = 440.0 * std::pow(2.0, (kFigure[i] - 69) / 12.0);
        std::vector<float>& wave = plucks[size_t(i)].wave;
        wave.resize(pluckFrames);
        for (size_t n = 0; n < pluckFrames; ++n) {
            const double t = double(n) / rate;
            double v = 0.0;
            for (int k = 1; k <= kHarmonics; ++k)
                v += std::sin(kTwoPi * freq * k * t) * std::exp(-t * (2.0 + 1.5 * k)) / k;
            wave[n] = float(v);
        }
    }
    // A first pass finds the peak that the level is set by.
    std::vector<float> block(2 * 4096);
    float peak = 0.0f;
    noiseState = kNoiseSeed;
    for (size_t at = 0; at < totalFrames; at += 4096) {
        const size_t n = std::min<size_t>(4096, totalFrames - at);
        renderRaw(block.data(), at, n);
        for (size_t i = 0; i < 2 * n; ++i)
            peak = std::max(peak, std::fabs(block[i]));
    }
    gain = peak > 0.0f ? kPeak / peak : 1.0f;
    noiseState = kNoiseSeed;
}

float TestSignalSource::nextNoise() {
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    return float(noiseState) / 2147483648.0f - 1.0f;
}

// Adds the events that sound in frames [first, first + count) in onset order, so each
// sample sums its events in the same order whatever the block size.
void TestSignalSource::renderRaw(float* out, size_t first, size_t count) {
    std::fill(out, out + 2 * count, 0.0f);
    const size_t end = first + count;
    const size_t lookBack = size_t(kPluckLength / kNoteSpacing) + 1;
    const int lastNote = int(std::ceil(seconds / kNoteSpacing)); // notes start while t < seconds
    const int firstNote = std::max(0, int(double(first) / rate / kNoteSpacing) - int(lookBack));
    for (int note = firstNote; note < lastNote; ++note) {
        const double onset = note * kNoteSpacing;
        if (!(onset < seconds)) break;
        if (size_t(onset * rate) >= end) break;
        const double pan = panOf(note);
        const Span pluck = spanOf(rate, onset, kPluckLength, totalFrames);
        const float gainL = float(std::cos(pan * kTwoPi / 4.0));
        const float gainR = float(std::sin(pan * kTwoPi / 4.0));
        const std::vector<float>& wave = plucks[size_t(figureIndex(note))].wave;
        const size_t from = std::max(first, pluck.first);
        const size_t to = std::min(end, pluck.first + pluck.length);
        for (size_t i = from; i < to; ++i) {
            const float v = wave[i - pluck.first];
            out[2 * (i - first)] += gainL * v;
            out[2 * (i - first) + 1] += gainR * v;
        }
        if (!hasBurst(note)) continue;
        // The noise runs on only while a burst sounds, one value per burst frame.
        const Span burst = spanOf(rate, onset + kBurstOffset, kBurstLength, totalFrames);
        const float burstL = float(std::cos((1.0 - pan) * kTwoPi / 4.0));
        const float burstR = float(std::sin((1.0 - pan) * kTwoPi / 4.0));
        const size_t bFrom = std::max(first, burst.first);
        const size_t bTo = std::min(end, burst.first + burst.length);
        for (size_t i = bFrom; i < bTo; ++i) {
            const double t = double(i - burst.first) / rate;
            const float v = 0.8f * nextNoise() * float(std::exp(-t / 0.01));
            out[2 * (i - first)] += burstL * v;
            out[2 * (i - first) + 1] += burstR * v;
        }
    }
}

void TestSignalSource::render(float* out, size_t count) {
    const size_t n = position < totalFrames ? std::min(count, totalFrames - position) : 0;
    renderRaw(out, position, n);
    for (size_t i = 0; i < 2 * n; ++i)
        out[i] *= gain;
    std::fill(out + 2 * n, out + 2 * count, 0.0f);
    position += n;
}

std::vector<float> generateTestSignal(int32_t sampleRate, double seconds) {
    TestSignalSource source(sampleRate, seconds);
    std::vector<float> out(source.frames() * 2);
    source.render(out.data(), source.frames());
    return out;
}
