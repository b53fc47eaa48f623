/*
 * Runs audio through the plug-in in blocks and writes the result to a WAV file. processAll splits
 * the interleaved input into one buffer per channel, calls the plug-in, joins its outputs again
 * and passes them to a sink. renderToFile supplies a sink that cleans, measures, converts and
 * writes the samples. The header goes out first with the final frame count, so the sink has to
 * receive exactly that many frames. The output is committed after the last byte, and gInterrupted
 * is looked at once per block.
 */
#include "tools/windows/HostRender.h"
#include "tools/common/ProgressLine.h"
#include "tools/common/RenderReport.h"
#include "tools/common/WavFile.h"
#include "tools/windows/FaultGuard.h"
#include "tools/windows/HostErrors.h"
#include "tools/windows/HostFiles.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from the console's handler");

void processAll(Plugin& plugin, Input& input, size_t totalFrames, int32_t block,
                ProgressLine* progress, const std::function<void(float*, size_t)>& sink) {
    AEffect& e = *plugin.effect;
    const int32_t ins = e.numInputs, outs = e.numOutputs;
    const std::vector<float> blockBuffer(static_cast<size_t>(block));
    // A plug-in without inputs still gets one buffer, so its pointer array is not empty.
    std::vector<std::vector<float>> inBuf(static_cast<size_t>(std::max(ins, 1)), blockBuffer);
    std::vector<std::vector<float>> outBuf(static_cast<size_t>(outs), blockBuffer);
    // These point into the buffers above, which must not be resized while the loop runs.
    std::vector<float*> inPtr, outPtr;
    for (auto& b : inBuf)
        inPtr.push_back(b.data());
    for (auto& b : outBuf)
        outPtr.push_back(b.data());
    // Both the flag and the pointer are needed for processReplacing; otherwise the older process
    // callback is used.
    const bool replacing = (e.flags & effFlagsCanReplacing) && e.processReplacing;
    AEffectProcessProc process = replacing ? e.processReplacing : e.process;
    if (!process) fail(kRunError, "the plug-in record has no audio callback");
    const char* callName = replacing ? "processReplacing" : "process";

    std::vector<float> interleavedIn(size_t(block) * size_t(input.channels));
    std::vector<float> interleavedOut(size_t(block) * size_t(outs));
    for (size_t at = 0; at < totalFrames; at += size_t(block)) {
        // The last block may be shorter: 1200 frames in blocks of 512 run as 512, 512 and 176.
        const int32_t n = int32_t(std::min<size_t>(size_t(block), totalFrames - at));
        input.read(interleavedIn.data(), size_t(n));
        for (int32_t c = 0; c < ins; ++c) {
            // Fewer input channels than plug-in inputs: the last channel repeats.
            const int32_t source = std::min(c, input.channels - 1);
            for (int32_t i = 0; i < n; ++i)
                inBuf[size_t(c)][size_t(i)] =
                    interleavedIn[size_t(i) * size_t(input.channels) + size_t(source)];
        }
        // The older callback adds to its output buffers, so the previous block has to be cleared
        // or it would sound again.
        if (!replacing)
            for (auto& b : outBuf)
                std::fill(b.begin(), b.end(), 0.0f);
        AEffect* effect = plugin.effect;
        float** inputs = inPtr.data();
        float** outputs = outPtr.data();
        guarded(callName, [&] { process(effect, inputs, outputs, n); });
        for (int32_t c = 0; c < outs; ++c)
            for (int32_t i = 0; i < n; ++i)
                interleavedOut[size_t(i) * size_t(outs) + size_t(c)] = outBuf[size_t(c)][size_t(i)];
        sink(interleavedOut.data(), size_t(n));
        if (progress) progress->advance(size_t(n));
        // Tested after the sink, so an interrupt ends the run between two blocks.
        if (gInterrupted.load()) fail(kRunError, "interrupted");
    }
}

void renderToFile(Plugin& plugin, const Options& o, Input& input) {
    // The tail is cut to whole frames: 0.5 s at 44100 Hz adds 22050.
    const size_t totalFrames = input.frames + size_t(o.tailSeconds * input.sampleRate);
    const int32_t outs = plugin.effect->numOutputs;
    plugin.call(effMainsChanged, 0, 1);

    OutputFile file;
    file.open(o.outPath);
    file.write(wavHeader(input.sampleRate, outs, o.outFormat, totalFrames));
    RenderReport report;
    report.integerOutput = o.outFormat != WavSampleFormat::Float32;
    size_t nonFinite = 0;
    std::vector<uint8_t> bytes;
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope ends the progress line's life before the results are printed.
        ProgressLine progress("vertexa-host", totalFrames, errorsGoToConsole());
        processAll(plugin, input, totalFrames, o.block, &progress, [&](float* samples, size_t n) {
            const size_t count = n * size_t(outs);
            // Infinities and NaNs become 0 before the report sees them, so they cannot spoil the
            // peak, and before conversion to the file's format.
            for (size_t i = 0; i < count; ++i)
                if (!std::isfinite(samples[i])) {
                    samples[i] = 0.0f;
                    ++nonFinite;
                }
            report.add(samples, count);
            report.frames += n;
            bytes.clear();
            appendWavSamples(samples, count, o.outFormat, bytes);
            file.write(bytes);
        });
    }
    bytes.assign(wavPadBytes(outs, o.outFormat, totalFrames), 0);
    file.write(bytes);
    // Nothing is reported as written until this has succeeded.
    file.commit();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("rendered:    %zu frames (%.3f s) at %d Hz, %d-frame blocks, program %lld \"%s\"\n",
                totalFrames, double(totalFrames) / input.sampleRate, input.sampleRate, o.block,
                (long long)plugin.call(effGetProgram), plugin.text(effGetProgramName).c_str());
    // A peak of 0.5 prints as -6.0 dBFS; 0 has no logarithm and is reported as silent.
    if (report.peak > 0.0f)
        std::printf("peak:        %.1f dBFS\n", 20.0 * std::log10(double(report.peak)));
    else
        std::printf("peak:        silent\n");
    if (nonFinite) std::printf("warning:     %zu non-finite samples written as 0\n", nonFinite);
    std::printf("wrote:       %s (%d channels, %s%s)\n", utf8(o.outPath).c_str(), outs,
                wavFormatName(o.outFormat),
                wavNeedsRf64(outs, o.outFormat, totalFrames) ? ", RF64" : "");
    std::fflush(stdout);
    if (!o.quiet)
        std::fprintf(stderr, "vertexa-host: %s\n",
                     renderSummary(report, input.sampleRate, seconds, "--format float").c_str());
}
