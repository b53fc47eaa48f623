// Processing cost of the plug-in instance at 48 kHz in 512-frame blocks, as a real-time
// factor: seconds of stereo audio rendered per second of CPU time. The stages_ cases run the
// engine alone with each implementation of its stages (the plain scalar reference, the
// fast stages in their baseline SSE2 build, in their AVX2 build, and in the build the
// processor picks), so that before and after are measured side by side.
#include "bench/BenchSignal.h"
#include "dsp/EngineStages.h"
#include "plugin/FactoryPresets.h"
#include "plugin/PluginInstance.h"
#include "vst2/Vst2Plugin.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <xmmintrin.h>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 512;
constexpr int32_t kNoiseFrames = 1 << 17; // about 2.7 s, long enough not to loop audibly

enum class Input { Noise, Silence };

struct BenchCase {
    const char* name;
    int32_t program;
    bool bypass;
    bool faultLatched; // the pass-through a latched fault leaves: the floor of the frame
    Input input;
};

// Program 84 runs every stage hard (Drive 0.94, Chamber 0.72, Tone +0.28, Match on);
// program 77 (three sides, Chamber 0.86, slow spin) costs the fast engine the most
// instructions per sample of all presets, if only by a few per cent; program 59 is a light
// one (Drive 0.28, Chamber 0.26).
constexpr BenchCase kCases[] = {
    {"heavy_program84", 84, false, false, Input::Noise},
    {"heaviest_program77", 77, false, false, Input::Noise},
    {"light_program59", 59, false, false, Input::Noise},
    {"bypass_program84", 84, true, false, Input::Noise},
    {"silence_program84", 84, false, false, Input::Silence},
    {"baseline_passthrough", 84, false, true, Input::Noise},
};

std::vector<float> testNoise() {
    return benchNoise(kNoiseFrames);
}

struct BenchInstance {
    AEffect* effect = createVst2Plugin(nullptr);
    std::vector<float> noise = testNoise();
    std::vector<float> silence = std::vector<float>(kBlock, 0.0f);
    std::vector<float> outLeft = std::vector<float>(kBlock);
    std::vector<float> outRight = std::vector<float>(kBlock);
    int32_t position = 0;

    BenchInstance() = default;
    BenchInstance(const BenchInstance&) = delete;
    BenchInstance& operator=(const BenchInstance&) = delete;
    ~BenchInstance() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }
    PluginInstance& instance() const { return *static_cast<PluginInstance*>(effect->object); }

    // One block; the right channel reads the noise half a buffer later, so the two
    // channels are not identical.
    void processBlock(Input input) {
        float* inputs[2] = {silence.data(), silence.data()};
        if (input == Input::Noise) {
            inputs[0] = noise.data() + position;
            inputs[1] = noise.data() + (position + kNoiseFrames / 2) % kNoiseFrames;
            position = (position + kBlock) % kNoiseFrames;
        }
        float* outputs[2] = {outLeft.data(), outRight.data()};
        instance().processAudio(inputs, outputs, kBlock);
    }

    void run(Input input, double seconds) {
        const int64_t blocks = int64_t(seconds * kRate / kBlock);
        for (int64_t i = 0; i < blocks; ++i)
            processBlock(input);
    }
};

static_assert(kNoiseFrames % kBlock == 0 && (kNoiseFrames / 2) % kBlock == 0,
              "blocks never straddle the end of the noise");

void measureCase(benchmark::State& state, const BenchCase& benchCase) {
    BenchInstance bench;
    PluginInstance& instance = bench.instance();
    bench.effect->dispatcher(bench.effect, effSetSampleRate, 0, 0, nullptr, float(kRate));
    bench.effect->dispatcher(bench.effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    instance.selectProgram(benchCase.program);
    if (benchCase.bypass) instance.setParameterNormalized(kBypass, 1.0f);

    // Settle smoothing, envelope and loudness match; for silence, play long enough
    // afterwards that the silence gate has taken over.
    bench.run(Input::Noise, 1.0);
    if (benchCase.input == Input::Silence) bench.run(Input::Silence, 3.0);
    if (benchCase.faultLatched) instance.faultLatch.store(true);

    for (auto _ : state) {
        bench.processBlock(benchCase.input);
        benchmark::DoNotOptimize(bench.outLeft.data());
        benchmark::DoNotOptimize(bench.outRight.data());
        benchmark::ClobberMemory();
    }
    const double audioSeconds = double(state.iterations()) * kBlock / kRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

// Which of the engine's stages run in a case of the engine alone: the others are switched
// off through their parameters, as a preset switches them off.
enum class StageMix { All, ChamberOff, ShaperOnly, NoStage };

ParameterSet parametersFor(int32_t program, StageMix mix) {
    ParameterSet set = parameterSetFromPreset(kFactoryPresets[program]);
    if (mix != StageMix::All) set.Chamber = 0.0f;
    if (mix == StageMix::ShaperOnly || mix == StageMix::NoStage) set.Match = false;
    if (mix == StageMix::NoStage) set.Drive = 0.0f;
    return set;
}

// The engine alone with one implementation of its stages, in the audio callback's
// floating-point mode, called with `frames` at a time (512 in all, per iteration).
template <class Stages>
void measureStages(benchmark::State& state, int32_t program, int32_t frames, StageMix mix) {
    const unsigned callerMode = _mm_getcsr();
    _mm_setcsr(callerMode | 0x8040);
    auto engine = std::make_unique<SignalEngine>();
    engine->prepare(kRate);
    engine->setParameters(parametersFor(program, mix));
    const std::vector<float> noise = testNoise();
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    int32_t position = 0;
    auto block = [&] {
        const float* left = noise.data() + position;
        const float* right = noise.data() + (position + kNoiseFrames / 2) % kNoiseFrames;
        for (int32_t at = 0; at < kBlock; at += frames)
            engine->processWith<Stages>(left + at, right + at, outLeft.data() + at,
                                        outRight.data() + at, frames);
        position = (position + kBlock) % kNoiseFrames;
    };
    for (int32_t i = 0; i < int32_t(kRate / kBlock); ++i)
        block(); // a second to settle
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    _mm_setcsr(callerMode);
    const double audioSeconds = double(state.iterations()) * kBlock / kRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv) {
    for (const BenchCase& benchCase : kCases)
        benchmark::RegisterBenchmark(benchCase.name, measureCase, benchCase);
    for (int32_t program : {84, 77}) {
        const std::string suffix = "_program" + std::to_string(program);
        benchmark::RegisterBenchmark(("stages_reference" + suffix).c_str(),
                                     measureStages<ReferenceStages>, program, kBlock,
                                     StageMix::All);
        benchmark::RegisterBenchmark(("stages_baseline" + suffix).c_str(),
                                     measureStages<BaselineFastStages>, program, kBlock,
                                     StageMix::All);
        benchmark::RegisterBenchmark(("stages_avx2" + suffix).c_str(),
                                     measureStages<WideFastStages>, program, kBlock, StageMix::All);
        benchmark::RegisterBenchmark(("stages_fastest" + suffix).c_str(), measureStages<FastStages>,
                                     program, kBlock, StageMix::All);
    }
    // One frame a call, with every stage and with the chamber (whose work a lone frame's
    // output does not wait for) and then the matcher switched off: what a sample's own chain
    // of steps costs when nothing runs beside it.
    benchmark::RegisterBenchmark("lone_frames_program84", measureStages<FastStages>, 84, 1,
                                 StageMix::All);
    benchmark::RegisterBenchmark("lone_frames_program84_chamber_off", measureStages<FastStages>, 84,
                                 1, StageMix::ChamberOff);
    benchmark::RegisterBenchmark("lone_frames_program84_shaper_only", measureStages<FastStages>, 84,
                                 1, StageMix::ShaperOnly);
    // The frame around the stages (smoothing, the sub band, the tone, the output, the health
    // check) alone, at one frame a call and at 512.
    benchmark::RegisterBenchmark("lone_frames_program84_no_stage", measureStages<FastStages>, 84, 1,
                                 StageMix::NoStage);
    benchmark::RegisterBenchmark("frame_only_program84", measureStages<FastStages>, 84, kBlock,
                                 StageMix::NoStage);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
