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
    // As read: the frames the data chunk's header announces. More than frames() when the
    // file was cut short.
    uint64_t declaredFrames = 0;

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Reads 16-bit PCM, 24-bit PCM or 32-bit float data, plain or in the extensible
// layout, from RIFF or RF64 files. Unknown chunks are skipped; a trailing partial frame is
// dropped. On failure answers false with a one-line reason in `error`.
bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error);

// The complete file image of `audio` in audio.format (see wavHeader). PCM samples are
// clipped to full scale. Answers false with a reason when the layout is unusable.
bool encodeWav(const WavAudio& audio, std::vector<uint8_t>& bytes, std::string& error);

// For writing a file piece by piece: the header of a file of `frames` frames, RIFF when
// it stays within kWavSizeLimit and RF64 (sizes in a ds64 chunk) when it would pass it.
// Empty when the channels or rate are unusable.
std::vector<uint8_t> wavHeader(int32_t sampleRate, int32_t channels, WavSampleFormat format,
                               uint64_t frames);
// True when a file of `frames` frames is written as RF64.
bool wavNeedsRf64(int32_t channels, WavSampleFormat format, uint64_t frames);
// Appends `count` interleaved samples in `format`.
void appendWavSamples(const float* samples, size_t count, WavSampleFormat format,
                      std::vector<uint8_t>& bytes);
// The pad byte that ends an odd-sized data chunk: 1 when one is due.
size_t wavPadBytes(int32_t channels, WavSampleFormat format, uint64_t frames);

const char* wavFormatName(WavSampleFormat format);

// Where a WAV or RF64 file's data chunk starts and how long its header says it is, from
// the file's first bytes (`head`) and its size, for a reader that decodes elsewhere.
struct WavDataExtent {
    bool found = false;
    uint64_t declaredBytes = 0; // as the chunk header (or ds64) says; unset sizes count as present
    uint64_t presentBytes = 0;  // what the file holds after the chunk header
    uint32_t blockAlign = 0;    // bytes per frame, from the format chunk
};
WavDataExtent inspectWavData(const std::vector<uint8_t>& head, uint64_t fileSize);
