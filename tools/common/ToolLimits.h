#pragma once
// The limits both command-line tools apply, and the words they refuse with. They are the
// plug-in's own: the engine clamps its rate to 22050..192000 Hz (a file outside that range
// would render mistuned) and has two channels.
#include "dsp/SoundConstants.h"
#include <cstdint>
#include <string>

constexpr int32_t kToolMinRate = int32_t(kLowestSampleRate);
constexpr int32_t kToolMaxRate = int32_t(kHighestSampleRate);
constexpr int32_t kToolMaxChannels = 2;
constexpr int32_t kToolMaxBlock = 16384;
constexpr int32_t kToolDefaultBlock = 512;
constexpr double kToolMaxTailSeconds = 3600.0;
constexpr double kToolMaxGenerateSeconds = 3600.0;

// The largest WAV file (RIFF sizes are 32-bit); a larger render is written as RF64. Test
// builds lower it to reach the switch with a small render.
#ifdef VERTEXA_WAV_LIMIT_BYTES
constexpr uint64_t kWavSizeLimit = VERTEXA_WAV_LIMIT_BYTES;
#else
constexpr uint64_t kWavSizeLimit = 0xFFFFFFFFull;
#endif

// Arguments quoted back in messages are cut to this many characters.
constexpr size_t kEchoLimit = 80;

inline bool toolRateAllowed(int64_t rate) {
    return rate >= kToolMinRate && rate <= kToolMaxRate;
}

inline std::string rateRefusal(const std::string& path, int64_t rate) {
    return path + " runs at " + std::to_string(rate) + " Hz; the supported rates are " +
           std::to_string(kToolMinRate) + ".." + std::to_string(kToolMaxRate) + " Hz";
}

inline std::string channelRefusal(const std::string& path, int64_t channels) {
    return path + " has " + std::to_string(channels) +
           " channels; only mono and stereo can be rendered";
}

// Why an input of this layout cannot be rendered, or empty when it can.
inline std::string audioRefusal(const std::string& path, int64_t channels, int64_t rate) {
    if (channels < 1 || channels > kToolMaxChannels) return channelRefusal(path, channels);
    if (!toolRateAllowed(rate)) return rateRefusal(path, rate);
    return std::string();
}

inline std::string noFramesRefusal(const std::string& path) {
    return path + " has no audio frames";
}

// `text` as quoted back: at most kEchoLimit characters, cut at a UTF-8 character boundary,
// "..." marking a cut.
inline std::string echoed(const std::string& text) {
    if (text.size() <= kEchoLimit) return text;
    size_t cut = kEchoLimit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}
