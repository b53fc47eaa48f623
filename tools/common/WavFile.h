#pragma once
// WAV images in memory: decoding and encoding of the byte layout only, so the same code
// serves every platform's file layer.
#include <cstdint>
#include <string>
#include <vector>

enum class WavSampleFormat { Pcm16, Pcm24, Float32 };

struct WavAudio {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    WavSampleFormat format = WavSampleFormat::Float32; // as read, or as to be written
    std::vector<float> samples;                        // interleaved, full scale is 1.0

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Reads 16-bit PCM, 24-bit PCM or 32-bit float data, plain or in the extensible
// layout. Unknown chunks are skipped; a trailing partial frame is dropped. On failure
// answers false with a one-line reason in `error`.
bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error);

// The complete file image of `audio` in audio.format. PCM samples are clipped to full
// scale. Answers false with a reason when the data does not fit a WAV file.
bool encodeWav(const WavAudio& audio, std::vector<uint8_t>& bytes, std::string& error);

const char* wavFormatName(WavSampleFormat format);
