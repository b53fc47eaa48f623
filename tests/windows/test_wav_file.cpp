// WAV images and the generated test signal of the host tool.
#include "tools/common/TestSignal.h"
#include "tools/common/WavFile.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Little-endian byte images written out field by field.
struct Bytes {
    std::vector<uint8_t> v;
    // Copies exactly four characters, so shorter names need padding, as in "fmt " with its
    // trailing space.
    Bytes& tag(const char* t) {
        v.insert(v.end(), t, t + 4);
        return *this;
    }
    // Takes 32 bits but writes only the low 16, lowest byte first.
    Bytes& u16(uint32_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
        return *this;
    }
    // The low half goes first: 44100 is 0xAC44 and becomes 44 AC 00 00.
    Bytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    Bytes& raw(std::initializer_list<uint8_t> b) {
        v.insert(v.end(), b);
        return *this;
    }
};

// The 36 counts what follows the RIFF size field besides the samples: 4 for "WAVE", 24 for the fmt
// chunk and 8 for the data chunk's header. For 0xFFFFFFFF the sum wraps to 35.
Bytes pcm16StereoHeader(uint32_t dataBytes) {
    Bytes b;
    b.tag("RIFF").u32(36 + dataBytes).tag("WAVE");
    // After the chunk size come format 1 (PCM), two channels, sample rate, bytes per second, 4
    // bytes per frame and 16 bits per sample.
    b.tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(44100 * 4).u16(4).u16(16);
    b.tag("data").u32(dataBytes);
    return b;
}

WavAudio audioOf(WavSampleFormat format, int32_t channels, std::vector<float> samples) {
    WavAudio a;
    a.sampleRate = 44100;
    a.channels = channels;
    a.format = format;
    a.samples = std::move(samples);
    return a;
}

TEST(WavFile, RoundTripKeepsSamplesWithinTheFormatResolution) {
    const std::vector<float> ramp = {0.0f, 0.5f, -0.25f, 0.999f, -1.0f, 0.123456f};
    // The step is the largest error allowed, one quantisation step of the format. Zero for Float32
    // demands the exact values back.
    const struct {
        WavSampleFormat format;
        int32_t channels;
        float step;
    } kCases[] = {{WavSampleFormat::Pcm16, 2, 1.0f / 32768.0f},
                  {WavSampleFormat::Pcm24, 1, 1.0f / 8388608.0f}, // odd data size: pad byte
                  {WavSampleFormat::Pcm24, 3, 1.0f / 8388608.0f},
                  {WavSampleFormat::Float32, 2, 0.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(wavFormatName(c.format)) + ", " + std::to_string(c.channels));
        // The count must fill whole frames: six samples suit two or three channels. Three mono
        // samples of 3 bytes make 9 data bytes, the odd size that needs padding.
        const size_t count = c.channels == 1 ? 3 : 6;
        const std::vector<float> samples(ramp.begin(), ramp.begin() + count);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(encodeWav(audioOf(c.format, c.channels, samples), bytes, error)) << error;
        EXPECT_EQ(bytes.size() % 2, 0u);
        WavAudio back;
        ASSERT_TRUE(decodeWav(bytes, back, error)) << error;
        EXPECT_EQ(back.sampleRate, 44100);
        EXPECT_EQ(back.channels, c.channels);
        EXPECT_EQ(back.format, c.format);
        ASSERT_EQ(back.samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR(back.samples[i], samples[i], c.step) << "sample " << i;
    }
}

TEST(WavFile, WritesTheStandardLayout) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeWav(audioOf(WavSampleFormat::Pcm16, 2, {0.5f, -1.0f}), bytes, error));
    // 0.5 scales to 16384, or 0x4000, and -1.0 to -32768, or 0x8000, each stored low byte first.
    EXPECT_EQ(bytes, pcm16StereoHeader(4).raw({0x00, 0x40, 0x00, 0x80}).v);

    // Float data: format 3 with an empty extension and a fact chunk holding the frame count.
    ASSERT_TRUE(encodeWav(audioOf(WavSampleFormat::Float32, 1, {1.0f}), bytes, error));
    Bytes expected;
    // The RIFF size is the sum of "WAVE" (4), the fmt chunk (8 + 18), the fact chunk (8 + 4), the
    // data header (8) and one float (4), 54 in all.
    expected.tag("RIFF").u32(4 + 26 + 12 + 8 + 4).tag("WAVE");
    expected.tag("fmt ").u32(18).u16(3).u16(1).u32(44100).u32(44100 * 4).u16(4).u16(32).u16(0);
    expected.tag("fact").u32(4).u32(1);
    expected.tag("data").u32(4).raw({0x00, 0x00, 0x80, 0x3F});
    EXPECT_EQ(bytes, expected.v);
}

TEST(WavFile, PcmClipsAtFullScaleAndWritesNaNAsZero) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(
        encodeWav(audioOf(WavSampleFormat::Pcm16, 2, {1.5f, -1.5f, NAN, 1.0f}), bytes, error));
    // Four 16-bit samples fill the last 8 bytes, with no padding after them.
    const std::vector<uint8_t> data(bytes.end() - 8, bytes.end());
    // Positive full scale is 32767, so 1.0 clips just as 1.5 does, while -1.5 stops at -32768.
    EXPECT_EQ(data, (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F}));
}

TEST(WavFile, ReadsExtensibleLayoutPastUnknownChunks) {
    Bytes b;
    // The RIFF size is left at zero, so decoding must not depend on it.
    b.tag("RIFF").u32(0).tag("WAVE");
    // A reader that advanced by 3 bytes and not 4 would look for the next chunk name one byte
    // early.
    b.tag("LIST").u32(3).raw({'a', 'b', 'c', 0}); // odd size, padded
    // Format 0xFFFE is the extensible layout. Its 40 bytes are the 16 basic ones, a 2-byte
    // extension size and the 22-byte extension.
    b.tag("fmt ").u32(40).u16(0xFFFE).u16(2).u32(96000).u32(96000 * 6).u16(6).u16(24);
    // The extension holds the valid bits, the speaker mask for front left and right, and the
    // sub-format, whose first two bytes carry the format code 1.
    b.u16(22).u16(24).u32(3).raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00,
                                  0xAA, 0x00, 0x38, 0x9B, 0x71}); // PCM sub-format
    // Four 3-byte samples, low byte first: 0x400000 is 4194304, and divided by 8388608 gives 0.5.
    // The others are 0xC00000, 0x7FFFFF and 0x800000, the last being the most negative value.
    b.tag("data").u32(12).raw(
        {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80});
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(decodeWav(b.v, audio, error)) << error;
    EXPECT_EQ(audio.sampleRate, 96000);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.format, WavSampleFormat::Pcm24);
    ASSERT_EQ(audio.samples.size(), 4u);
    EXPECT_FLOAT_EQ(audio.samples[0], 0.5f);
    EXPECT_FLOAT_EQ(audio.samples[1], -0.5f);
    EXPECT_FLOAT_EQ(audio.samples[2], 8388607.0f / 8388608.0f);
    EXPECT_FLOAT_EQ(audio.samples[3], -1.0f);
}

TEST(WavFile, StreamedDataSizeTakesWhatTheFileHolds) {
    // Size left at its placeholder, and the file ends inside the third frame.
    Bytes b = pcm16StereoHeader(0xFFFFFFFF);
    // Ten bytes at 4 per frame make two whole frames; the 2 bytes left over must be dropped.
    b.raw({0x00, 0x40, 0x00, 0x40, 0x00, 0xC0, 0x00, 0xC0, 0x01, 0x02});
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(decodeWav(b.v, audio, error)) << error;
    ASSERT_EQ(audio.frames(), 2u);
    EXPECT_FLOAT_EQ(audio.samples[2], -0.5f);
}

TEST(WavFile, AFileCutShortKeepsWhatItHoldsAndTellsWhatItAnnounced) {
    // 40 bytes at 4 per frame give the ten frames, but only 8 bytes follow.
    Bytes b = pcm16StereoHeader(40); // ten frames announced
    b.raw({0x00, 0x40, 0x00, 0x40, 0x00, 0xC0, 0x00, 0xC0});
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(decodeWav(b.v, audio, error)) << error;
    EXPECT_EQ(audio.frames(), 2u);
    // frames() reflects the samples held, while declaredFrames keeps the header's count, so a
    // caller can detect the shortfall.
    EXPECT_EQ(audio.declaredFrames, 10u);
}

// Past 4 GiB the RIFF sizes would wrap: the header becomes RF64 with the true sizes in its
// ds64 chunk. The frame counts are synthetic; no audio of that length is made.
TEST(WavFile, HeadersPastFourGigabytesAreRf64) {
    // The two 24-bit cases are neighbours around the limit: with a 44-byte header, 715827875
    // frames make a file of 4294967294 bytes, and one frame more makes 4294967300, past
    // 4294967296.
    const struct {
        WavSampleFormat format;
        uint64_t frames;
        bool rf64;
    } kCases[] = {{WavSampleFormat::Float32, 536870900, false}, // 37 bytes short of 4 GiB
                  {WavSampleFormat::Float32, 691200000, true},  // 60 min at 192 kHz
                  {WavSampleFormat::Pcm24, 715827875, false},   // 1 byte short
                  {WavSampleFormat::Pcm24, 715827876, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.frames);
        const uint32_t bytesPerFrame = c.format == WavSampleFormat::Float32 ? 8 : 6;
        const uint64_t dataBytes = c.frames * bytesPerFrame;
        EXPECT_EQ(wavNeedsRf64(2, c.format, c.frames), c.rf64);
        const std::vector<uint8_t> h = wavHeader(48000, 2, c.format, c.frames);
        // Each byte is widened before shifting, so a high byte of 0x80 or more does not shift into
        // the sign of an int.
        auto at32 = [&h](size_t i) {
            return uint32_t(h[i]) | uint32_t(h[i + 1]) << 8 | uint32_t(h[i + 2]) << 16 |
                   uint32_t(h[i + 3]) << 24;
        };
        auto at64 = [&](size_t i) { return uint64_t(at32(i)) | uint64_t(at32(i + 4)) << 32; };
        const uint64_t fileBytes = h.size() + dataBytes + (dataBytes & 1);
        EXPECT_EQ(std::memcmp(h.data(), c.rf64 ? "RF64" : "RIFF", 4), 0);
        // The header must end with the data chunk's name and size, since the samples follow
        // directly.
        EXPECT_EQ(std::memcmp(h.data() + h.size() - 8, "data", 4), 0);
        if (!c.rf64) {
            EXPECT_EQ(at32(4), fileBytes - 8);
            EXPECT_EQ(at32(h.size() - 4), dataBytes);
            continue;
        }
        // In RF64 the value 0xFFFFFFFF in a 32-bit size field sends the reader to the ds64 chunk.
        EXPECT_EQ(at32(4), 0xFFFFFFFFu);
        EXPECT_EQ(at32(h.size() - 4), 0xFFFFFFFFu);
        ASSERT_EQ(std::memcmp(h.data() + 12, "ds64", 4), 0);
        // The ds64 name is at 12 and its chunk size at 16, so the three 64-bit values start at 20,
        // 28 and 36.
        EXPECT_EQ(at64(20), fileBytes - 8);
        EXPECT_EQ(at64(28), dataBytes);
        EXPECT_EQ(at64(36), c.frames);
    }
}

TEST(WavFile, ReadsRf64) {
    // A small RF64 file as a streaming writer leaves it: sizes in ds64 only.
    Bytes b;
    b.tag("RF64").u32(0xFFFFFFFF).tag("WAVE");
    // Each 64-bit value is written as two halves, low half first. The data size of 8 bytes at 4
    // per frame matches the frame count of 2, and the closing zero says that no table of further
    // chunk sizes follows.
    b.tag("ds64").u32(28).u32(60).u32(0).u32(8).u32(0).u32(2).u32(0).u32(0);
    b.tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(44100 * 4).u16(4).u16(16);
    b.tag("data").u32(0xFFFFFFFF).raw({0x00, 0x40, 0x00, 0x40, 0x00, 0xC0, 0x00, 0xC0});
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(decodeWav(b.v, audio, error)) << error;
    ASSERT_EQ(audio.frames(), 2u);
    EXPECT_EQ(audio.declaredFrames, 2u);
    EXPECT_FLOAT_EQ(audio.samples[0], 0.5f);
    EXPECT_FLOAT_EQ(audio.samples[3], -0.5f);
}

TEST(WavFile, RefusesWhatItCannotRead) {
    // The fields agree with one another, so the 8-bit depth alone is the ground for refusal.
    Bytes eightBit;
    eightBit.tag("RIFF").u32(40).tag("WAVE");
    eightBit.tag("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8);
    eightBit.tag("data").u32(2).raw({0x80, 0x80});
    // Two 16-bit channels take 4 bytes per frame, but the header says 2.
    Bytes badAlign;
    badAlign.tag("RIFF").u32(40).tag("WAVE");
    badAlign.tag("fmt ").u32(16).u16(1).u16(2).u32(8000).u32(8000).u16(2).u16(16);
    badAlign.tag("data").u32(4).raw({0, 0, 0, 0});
    Bytes noData;
    noData.tag("RIFF").u32(28).tag("WAVE");
    noData.tag("fmt ").u32(16).u16(1).u16(2).u32(8000).u32(32000).u16(4).u16(16);
    Bytes noFormat;
    noFormat.tag("RIFF").u32(12).tag("WAVE").tag("data").u32(0);
    // These 12 bytes are as long as a RIFF header, so the content and not the length must lead to
    // the refusal.
    Bytes text;
    text.raw({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', 's', '!'});

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Only this part of the message is checked, so the wording around it may change.
        const char* fragment;
    } kCases[] = {{"empty", {}, "not a WAV file"},
                  {"text", text.v, "not a WAV file"},
                  {"8-bit", eightBit.v, "unsupported WAV sample format"},
                  {"block align", badAlign.v, "inconsistent"},
                  {"no data", noData.v, "no data chunk"},
                  {"no format", noFormat.v, "no format chunk"}};
    for (const auto& c : kCases) {
        WavAudio audio;
        std::string error;
        EXPECT_FALSE(decodeWav(c.bytes, audio, error)) << c.what;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << ": " << error;
    }
}

TEST(TestSignal, BlocksOfAnySizeGiveTheWholeSignal) {
    const std::vector<float> whole = generateTestSignal(44100, 3.3);
    TestSignalSource source(44100, 3.3);
    ASSERT_EQ(source.frames() * 2, whole.size());
    std::vector<float> pieces(whole.size() + 2 * 1000);
    // Block sizes run 1, 8, 57, 400, 807 and so on, between 1 and 997 frames, and min() trims the
    // last one. The source keeps its own position, so the blocks must be rendered in order; the
    // offset is doubled for interleaved stereo.
    for (size_t at = 0, n = 1; at < source.frames() + 1000; at += n, n = n * 7 % 997 + 1)
        source.render(pieces.data() + 2 * at, std::min(n, source.frames() + 1000 - at));
    // Compared exactly: splitting the signal into blocks must not change even the last bit of a
    // sample.
    EXPECT_EQ(std::vector<float>(pieces.begin(), pieces.begin() + long(whole.size())), whole);
    EXPECT_EQ(std::vector<float>(pieces.begin() + long(whole.size()), pieces.end()),
              std::vector<float>(2 * 1000, 0.0f))
        << "silence past the end";
}

TEST(TestSignal, IsRepeatableStereoWellBelowClipping) {
    const std::vector<float> a = generateTestSignal(48000, 2.0);
    ASSERT_EQ(a.size(), 2u * 96000u);
    EXPECT_EQ(a, generateTestSignal(48000, 2.0));
    float peak = 0.0f;
    for (float v : a)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 1e-6f);
    // Sound in every quarter second, and the events panned apart.
    double side = 0.0, total = 0.0;
    // At 48000 Hz, 12000 frames are a quarter second, giving eight windows over the two seconds.
    for (size_t start = 0; start < 96000; start += 12000) {
        double energy = 0.0;
        for (size_t i = start; i < start + 12000; ++i) {
            energy += double(a[2 * i]) * a[2 * i] + double(a[2 * i + 1]) * a[2 * i + 1];
            // The squared left-right difference stays zero when both channels are equal.
            side += std::pow(double(a[2 * i]) - a[2 * i + 1], 2.0);
        }
        // 12000 stereo frames hold 24000 samples, so this is the mean square; 1e-4 corresponds to
        // an RMS level of 0.01.
        EXPECT_GT(energy / 24000.0, 1e-4) << "quarter second from frame " << start;
        total += energy;
    }
    EXPECT_GT(side, 0.05 * total);
}

} // namespace
