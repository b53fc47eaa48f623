/*
 * Provides the audio to be processed, either decoded from a WAV file or produced by a test signal
 * generator, behind one Input that is read in order. loadInput picks the source and checks a file
 * fully before handing it on. Input::read then delivers interleaved frames and moves the position
 * forward.
 */
#include "tools/common/RenderReport.h"
#include "tools/common/ToolLimits.h"
#include "tools/common/WavFile.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostFiles.h"
#include "tools/windows/HostRender.h"
#include <algorithm>
#include <cstdio>

void Input::read(float* out, size_t count) {
    if (generated) {
        generated->render(out, count);
    } else {
        // With 1000 frames, position 900 and count 256, 100 frames are copied and 156 are filled
        // with silence. Past the end the result is 0; without that test the unsigned subtraction
        // would wrap.
        const size_t available = position < frames ? std::min(count, frames - position) : 0;
        std::copy_n(fileSamples.data() + position * size_t(channels), available * size_t(channels),
                    out);
        std::fill(out + available * size_t(channels), out + count * size_t(channels), 0.0f);
    }
    // Advances by the full count, even beyond the last frame, so later reads give only silence
    // from a file.
    position += count;
}

Input generatedInput(int32_t rate, double seconds) {
    Input in;
    in.sampleRate = rate;
    in.channels = 2;
    in.generated = std::make_unique<TestSignalSource>(rate, seconds);
    in.frames = in.generated->frames();
    return in;
}

Input loadInput(const Options& o) {
    if (o.generateSeconds > 0.0)
        return generatedInput(o.rate > 0 ? o.rate : kDefaultRate, o.generateSeconds);
    Input in;
    const std::string name = shown(o.inPath);
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!readFileBytes(o.inPath, bytes, reason))
        fail(kRunError, "cannot read %s: %s", name.c_str(), reason.c_str());
    WavAudio audio;
    if (!decodeWav(bytes, audio, reason)) fail(kRunError, "%s: %s", name.c_str(), reason.c_str());
    // Releases the raw file so that it does not stay in memory beside the decoded samples.
    bytes = {};
    const std::string refusal = audioRefusal(name, audio.channels, audio.sampleRate);
    if (!refusal.empty()) fail(kRunError, "%s", refusal.c_str());
    if (o.rate > 0 && o.rate != audio.sampleRate)
        fail(kUsageError, "--rate %d: %s is %d Hz and is rendered at its own rate", o.rate,
             name.c_str(), audio.sampleRate);
    if (audio.frames() == 0) fail(kRunError, "%s", noFramesRefusal(name).c_str());
    // A file shorter than its header declares is still rendered, with a warning, as long as it
    // holds at least one frame.
    if (audio.declaredFrames > audio.frames())
        std::fprintf(stderr, "vertexa-host: %s\n",
                     cutShortWarning(name, audio.frames(), audio.declaredFrames).c_str());
    in.sampleRate = audio.sampleRate;
    in.channels = audio.channels;
    in.frames = audio.frames();
    in.fileSamples = std::move(audio.samples);
    return in;
}
