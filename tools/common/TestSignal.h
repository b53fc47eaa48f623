#pragma once
// A generated stereo test signal for renders and benchmarks when no input file is given.
#include <cstdint>
#include <vector>

// Interleaved stereo: plucked tones of a pentatonic figure, panned from side to side,
// with short noise bursts between them. The same rate and length give the same samples;
// the peak is -6 dBFS.
std::vector<float> generateTestSignal(int32_t sampleRate, double seconds);
