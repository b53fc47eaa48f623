/*
 * Converts between WAV or RF64 bytes in memory and float samples. For reading, decodeWav walks the
 * chunks, notes the format and where the data lies, and converts the samples only after the walk;
 * inspectWavData makes a similar walk over just the start of a file and measures the data against
 * the full file size. For writing, encodeWav joins wavHeader, appendWavSamples and the pad byte,
 * in that order. A caller can run the same three steps block by block, but must know the frame
 * count first, because the header holds the sizes.
 */
#include "tools/common/WavFile.h"
#include "tools/common/ToolLimits.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Wider than kToolMaxChannels, so a six-channel file still decodes here; audioRefusal is the check
// that holds the tools to mono and stereo.
constexpr int32_t kMaxChannels = 64;

// The readers assemble little-endian values byte by byte, so neither the host's byte order nor the
// alignment of `p` matters.
uint16_t read16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t read64(const uint8_t* p) {
    return uint64_t(read32(p)) | (uint64_t(read32(p + 4)) << 32);
}

// Keeps only the low 16 bits of `v`, which lets a negative PCM value be passed as uint32_t: -2 is
// written as FE FF.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

int32_t bitsOf(WavSampleFormat format) {
    return format == WavSampleFormat::Pcm16 ? 16 : format == WavSampleFormat::Pcm24 ? 24 : 32;
}

struct FormatChunk {
    uint16_t code = 0; // after resolving the extensible layout
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t blockAlign = 0;
    int32_t bits = 0;
};

// `size` must be the bytes really present at `p`, not the declared size, since the length checks
// here are all that bounds the reads.
bool parseFormat(const uint8_t* p, uint32_t size, FormatChunk& fmt, std::string& error) {
    if (size < 16) {
        error = "WAV format chunk is too short";
        return false;
    }
    fmt.code = read16(p);
    fmt.channels = read16(p + 2);
    // A rate beyond int32_t is pinned to its maximum, so it cannot turn negative in the
    // conversion.
    fmt.sampleRate = int32_t(std::min<uint32_t>(read32(p + 4), 0x7FFFFFFF));
    fmt.blockAlign = read16(p + 12);
    fmt.bits = read16(p + 14);
    if (fmt.code == kFormatExtensible) {
        if (size < 40) {
            error = "WAV extensible format chunk is too short";
            return false;
        }
        fmt.code = read16(p + 24); // the sub-format GUID starts with the plain format code
    }
    return true;
}

bool resolveSampleFormat(const FormatChunk& fmt, WavSampleFormat& format, std::string& error) {
    if (fmt.code == kFormatPcm && fmt.bits == 16)
        format = WavSampleFormat::Pcm16;
    else if (fmt.code == kFormatPcm && fmt.bits == 24)
        format = WavSampleFormat::Pcm24;
    else if (fmt.code == kFormatFloat && fmt.bits == 32)
        format = WavSampleFormat::Float32;
    else {
        error = "unsupported WAV sample format (code " + std::to_string(fmt.code) + ", " +
                std::to_string(fmt.bits) + " bits); use 16-bit PCM, 24-bit PCM or 32-bit float";
        return false;
    }
    // The block size has to match the layout, for example 2 channels * 24 bits / 8 = 6 bytes. With
    // channels at least 1 this also rules out a zero blockAlign, by which decodeWav divides.
    if (fmt.channels < 1 || fmt.channels > kMaxChannels || fmt.sampleRate < 1 ||
        fmt.blockAlign != fmt.channels * fmt.bits / 8) {
        error = "inconsistent WAV format chunk";
        return false;
    }
    return true;
}

float decodeSample(const uint8_t* p, WavSampleFormat format) {
    switch (format) {
    case WavSampleFormat::Pcm16:
        return float(int16_t(read16(p))) / 32768.0f;
    case WavSampleFormat::Pcm24: {
        // The three bytes go into the top of the word so that the sample's sign bit lands in bit
        // 31, and the shift back down extends it: FF FF FF becomes 0xFFFFFF00, then -1.
        int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
        return float(v >> 8) / 8388608.0f;
    }
    case WavSampleFormat::Float32: {
        uint32_t bits = read32(p);
        float v;
        // Copies the bit pattern as it is, so float samples beyond full scale, infinities and NaN
        // come through unchanged.
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    }
    return 0.0f;
}

// Scales to the integer range and clamps, since positive full scale has no code of its own: with
// 32768, 0.5 gives 16384, 1.0 gives 32767 and -1.0 gives -32768. The clamp comes before the cast
// because converting an out-of-range double to int32_t is undefined.
int32_t pcmValue(float v, int32_t fullScale) {
    if (!(v == v)) return 0; // NaN
    const double scaled = std::nearbyint(double(v) * fullScale);
    return int32_t(std::min(std::max(scaled, -double(fullScale)), double(fullScale - 1)));
}

} // namespace

const char* wavFormatName(WavSampleFormat format) {
    switch (format) {
    case WavSampleFormat::Pcm16:
        return "16-bit PCM";
    case WavSampleFormat::Pcm24:
        return "24-bit PCM";
    case WavSampleFormat::Float32:
        return "32-bit float";
    }
    return "?";
}

// `head` must reach as far as the data chunk's eight-byte header; if it ends earlier, or is no WAV
// file, `found` is not set. Sample bytes need not be in `head`, as their extent comes from
// `fileSize`.
WavDataExtent inspectWavData(const std::vector<uint8_t>& head, uint64_t fileSize) {
    WavDataExtent extent;
    const uint8_t* base = head.data();
    const bool rf64 = head.size() >= 12 && std::memcmp(base, "RF64", 4) == 0;
    if (head.size() < 12 || (!rf64 && std::memcmp(base, "RIFF", 4) != 0) ||
        std::memcmp(base + 8, "WAVE", 4) != 0)
        return extent;
    uint64_t rf64DataSize = 0;
    for (uint64_t at = 12; at + 8 <= head.size();) {
        const uint8_t* chunk = base + at;
        uint64_t declared = read32(chunk + 4);
        if (std::memcmp(chunk, "ds64", 4) == 0 && at + 8 + 16 <= head.size()) {
            // The ds64 body opens with the 64-bit RIFF size, so the data size stands 16 bytes from
            // the chunk's start.
            rf64DataSize = read64(chunk + 16);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && at + 8 + 14 <= head.size()) {
            extent.blockAlign = read16(chunk + 8 + 12);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (rf64 && declared == 0xFFFFFFFFu) declared = rf64DataSize;
            extent.found = true;
            // A data chunk at 36 in a 1000-byte file has 1000 - 44 = 956 bytes present, which
            // includes whatever follows the samples.
            extent.presentBytes = fileSize > at + 8 ? fileSize - (at + 8) : 0;
            const bool unset = declared == 0 || declared == 0xFFFFFFFFu;
            extent.declaredBytes = unset ? extent.presentBytes : declared;
            return extent;
        }
        // Chunks start at even offsets: a body of 5 bytes moves on by 8 + 5 + 1 = 14. The declared
        // size is not cut to `head`, so a chunk running past its end finishes the loop.
        at += 8 + declared + (declared & 1);
    }
    return extent;
}

// Every failure sets `error` and returns before `audio` is touched, so the caller's audio stays as
// it was.
bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error) {
    const uint8_t* base = bytes.data();
    const bool rf64 = bytes.size() >= 12 && std::memcmp(base, "RF64", 4) == 0;
    if (bytes.size() < 12 || (!rf64 && std::memcmp(base, "RIFF", 4) != 0) ||
        std::memcmp(base + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    FormatChunk fmt;
    bool haveFormat = false;
    size_t dataOffset = 0, dataSize = 0;
    uint64_t declaredDataSize = 0;
    uint64_t rf64DataSize = 0; // from the ds64 chunk, which an RF64 file has first
    bool haveData = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* chunk = base + at;
        const size_t available = bytes.size() - at - 8;
        uint64_t declared = read32(chunk + 4);
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // Relies on ds64 having been walked already; it replaces the all-ones marker before the
        // size is cut to what is available.
        if (rf64 && isData && declared == 0xFFFFFFFFu) declared = rf64DataSize;
        // Cutting to the bytes left keeps all later reads inside the buffer and lets a truncated
        // file decode as far as it goes.
        const size_t size = size_t(std::min<uint64_t>(declared, available));
        if (std::memcmp(chunk, "ds64", 4) == 0 && size >= 16) {
            rf64DataSize = read64(chunk + 16);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!parseFormat(chunk + 8, uint32_t(size), fmt, error)) return false;
            haveFormat = true;
        } else if (isData && !haveData) {
            // Writers that stream may leave the size unset (0 or all ones): then the file
            // holds what there is, and nothing is missing.
            dataOffset = at + 8;
            // Both sizes are kept: the cut one says how much to decode, the declared one how much
            // the header promised. Only the first data chunk counts.
            dataSize = size;
            const bool unset = declared == 0 || declared == 0xFFFFFFFFu;
            declaredDataSize = unset ? size : declared;
            haveData = true;
        }
        // `size` is at most what is left, so `at` passes the end by no more than the pad byte and
        // cannot wrap.
        at += 8 + size + (size & 1);
    }
    // Checked after the walk, so the format chunk may also come behind the data.
    if (!haveFormat) {
        error = "WAV file has no format chunk";
        return false;
    }
    if (!haveData) {
        error = "WAV file has no data chunk";
        return false;
    }
    WavSampleFormat format;
    if (!resolveSampleFormat(fmt, format, error)) return false;

    // A partial last frame is dropped: 10 bytes at 4 per frame give 2 frames.
    const size_t frames = dataSize / size_t(fmt.blockAlign);
    const size_t bytesPerSample = size_t(fmt.bits / 8);
    audio.sampleRate = fmt.sampleRate;
    audio.channels = fmt.channels;
    audio.format = format;
    // Exceeds the decoded frame count when the file is cut short: 400 bytes declared and 100 held,
    // at 4 per frame, give 100 against 25.
    audio.declaredFrames = declaredDataSize / uint64_t(fmt.blockAlign);
    audio.samples.resize(frames * size_t(fmt.channels));
    const uint8_t* p = base + dataOffset;
    for (float& sample : audio.samples) {
        sample = decodeSample(p, format);
        p += bytesPerSample;
    }
    return true;
}

namespace {

// Everything ahead of the samples, the data chunk's own header included: 44 bytes for PCM, 58 for
// float. It has to change together with the fields wavHeader writes, as the RIFF size is computed
// from it.
constexpr uint32_t plainHeaderBytes(bool isFloat) {
    return 12 + (8 + (isFloat ? 18u : 16u)) + (isFloat ? 12u : 0u) + 8;
}
// Chunk header, then three 64-bit sizes and a 32-bit table count. The longest header is thus 58 +
// 36 = 94 bytes.
constexpr uint32_t kDs64Bytes = 8 + 28;

bool usableLayout(int32_t sampleRate, int32_t channels) {
    return channels >= 1 && channels <= kMaxChannels && sampleRate >= 1;
}

} // namespace

// One byte when the sample data has an odd length, as with 3 mono frames of 24 bits (9 bytes),
// otherwise none.
size_t wavPadBytes(int32_t channels, WavSampleFormat format, uint64_t frames) {
    return size_t((frames * uint64_t(channels) * uint64_t(bitsOf(format) / 8)) & 1);
}

bool wavNeedsRf64(int32_t channels, WavSampleFormat format, uint64_t frames) {
    const bool isFloat = format == WavSampleFormat::Float32;
    const uint64_t dataBytes = frames * uint64_t(channels) * uint64_t(bitsOf(format) / 8);
    // Compares the whole file, padding included, and a file exactly at the limit stays plain. At
    // the default limit, 16-bit stereo switches above 1073741812 frames.
    return plainHeaderBytes(isFloat) + dataBytes + (dataBytes & 1) > kWavSizeLimit;
}

std::vector<uint8_t> wavHeader(int32_t sampleRate, int32_t channels, WavSampleFormat format,
                               uint64_t frames) {
    std::vector<uint8_t> bytes;
    // An empty result is the only sign of an unusable layout.
    if (!usableLayout(sampleRate, channels)) return bytes;
    bytes.reserve(96); // the largest header, in one allocation
    const bool isFloat = format == WavSampleFormat::Float32;
    const uint32_t bits = uint32_t(bitsOf(format));
    const uint32_t blockAlign = uint32_t(channels) * bits / 8;
    const uint64_t dataBytes = frames * blockAlign;
    const bool rf64 = wavNeedsRf64(channels, format, frames);
    const uint32_t formatBytes = isFloat ? 18 : 16;
    // RIFF size: everything after the first eight bytes.
    const uint64_t riffBytes =
        plainHeaderBytes(isFloat) - 8 + (rf64 ? kDs64Bytes : 0) + dataBytes + (dataBytes & 1);
    // Sizes that do not fit 32 bits are all ones in their chunks and stand in ds64.
    auto size32 = [rf64](uint64_t v) { return rf64 ? 0xFFFFFFFFu : uint32_t(v); };

    putTag(bytes, rf64 ? "RF64" : "RIFF");
    put32(bytes, size32(riffBytes));
    putTag(bytes, "WAVE");
    if (rf64) {
        putTag(bytes, "ds64");
        put32(bytes, 28);
        put64(bytes, riffBytes);
        put64(bytes, dataBytes);
        put64(bytes, frames); // the sample count of the fact chunk
        put32(bytes, 0);      // no further size table
    }
    putTag(bytes, "fmt ");
    put32(bytes, formatBytes);
    put16(bytes, isFloat ? kFormatFloat : kFormatPcm);
    put16(bytes, uint32_t(channels));
    put32(bytes, uint32_t(sampleRate));
    // Bytes per second: 44100 Hz at 4 bytes per frame gives 176400.
    put32(bytes, uint32_t(sampleRate) * blockAlign);
    put16(bytes, blockAlign);
    put16(bytes, bits);
    if (isFloat) {
        // This field is the two bytes by which the float format chunk exceeds the 16 of PCM.
        put16(bytes, 0); // no extension
        putTag(bytes, "fact");
        put32(bytes, 4);
        put32(bytes, size32(frames));
    }
    putTag(bytes, "data");
    // The data size leaves the pad byte out, while the RIFF size counts it.
    put32(bytes, size32(dataBytes));
    return bytes;
}

// `count` is in samples, not frames. Output is appended without padding, so consecutive blocks
// join up and the pad byte belongs after the last one.
void appendWavSamples(const float* samples, size_t count, WavSampleFormat format,
                      std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        switch (format) {
        case WavSampleFormat::Pcm16:
            put16(bytes, uint32_t(pcmValue(v, 32768)));
            break;
        case WavSampleFormat::Pcm24: {
            const uint32_t u = uint32_t(pcmValue(v, 8388608));
            bytes.push_back(uint8_t(u));
            bytes.push_back(uint8_t(u >> 8));
            bytes.push_back(uint8_t(u >> 16));
            break;
        }
        case WavSampleFormat::Float32: {
            uint32_t u;
            std::memcpy(&u, &v, sizeof u);
            put32(bytes, u);
            break;
        }
        }
    }
}

// On success the old contents of `bytes` are replaced; on failure they are left alone. One frame
// count feeds the header, the samples and the padding, which keeps the written sizes true.
bool encodeWav(const WavAudio& audio, std::vector<uint8_t>& bytes, std::string& error) {
    if (!usableLayout(audio.sampleRate, audio.channels)) {
        error = "cannot write a WAV file without channels or sample rate";
        return false;
    }
    const uint64_t frames = audio.frames();
    bytes = wavHeader(audio.sampleRate, audio.channels, audio.format, frames);
    appendWavSamples(audio.samples.data(), size_t(frames) * size_t(audio.channels), audio.format,
                     bytes);
    bytes.resize(bytes.size() + wavPadBytes(audio.channels, audio.format, frames), 0);
    return true;
}
