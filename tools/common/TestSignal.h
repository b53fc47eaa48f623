#pragma once
// A generated stereo test signal for renders and benchmarks when no input file is given.
#include <cstddef>
#include <cstdint>
#include <vector>

// Interleaved stereo: plucked tones of a pentatonic figure, panned from side to side,
// with short noise bursts between them. The same rate and length give the same samples;
// the peak is -6 dBFS.
std::vector<float> generateTestSignal(int32_t sampleRate, double seconds);

// The same signal block by block, for renders too long to hold in memory. Making the
// source measures the whole signal's peak once (a pass as fast as the render itself).
class TestSignalSource {
  public:
    TestSignalSource(int32_t sampleRate, double seconds);
    size_t frames() const { return totalFrames; }
    // The next `count` frames (interleaved stereo) into `out`; silence past the end.
    void render(float* out, size_t count);

  private:
    struct Pluck {
        std::vector<float> wave; // the tone of one figure note, from its onset
    };
    int32_t rate;
    double seconds;
    size_t totalFrames;
    size_t position = 0;
    uint32_t noiseState = 0;
    float gain = 1.0f;
    std::vector<Pluck> plucks; // one per figure note

    void renderRaw(float* out, size_t first, size_t count);
    float nextNoise();
};
