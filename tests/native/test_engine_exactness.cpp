// The fast stages against the plain scalar ones they replace: every factory preset at
// 44.1, 48 and 96 kHz, fed noise, sine bursts and impulses in blocks of changing length
// while a random parameter moves every few blocks, must stay within 1e-5 of the reference
// engine on every sample, in the build the processor picks, in the AVX2 build where that is
// a different one, and in the baseline build.
#include "dsp/EngineStages.h"
#include "dsp/SignalEngine.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterModel.h"
#include "plugin/PluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace {

constexpr double kRates[] = {44100.0, 48000.0, 96000.0};
constexpr double kSeconds = 1.5;
constexpr int32_t kBlockSizes[] = {512, 64, 333, 1024, 7, 480, 1, 16, 17};
constexpr int32_t kBlocksPerMove = 4;
constexpr float kTolerance = 1e-5f;
constexpr double kPi = 3.14159265358979323846;

// A quarter of noise, a quarter of sine bursts of changing pitch, a quarter of impulses
// over digital silence, then loud noise over a low sine.
class TestSignal {
  public:
    TestSignal(double rate, unsigned seed) : rate(rate), random(seed) {}

    // Writes the next n frames and keeps its place in the members, so the signal is the same
    // however the stream is cut into blocks.
    void fill(float* left, float* right, int32_t n) {
        for (int32_t i = 0; i < n; ++i, ++frame) {
            const double t = double(frame) / rate;
            // Each segment lasts 1.5 / 4 = 0.375 s, so t = 0.5 falls in segment 1. The minimum
            // keeps any later frame in the last segment.
            const int segment = std::min(3, int(t / (kSeconds / 4.0)));
            float l = 0.0f, r = 0.0f;
            switch (segment) {
            case 0:
                l = 0.3f * uniform(random);
                r = 0.3f * uniform(random);
                break;
            case 1:
                // Boundaries are counted from the start of the stream, not of the segment. Until
                // the first one inside this segment the phase steps are zero, so the output stays
                // silent.
                if (frame % burstLength() == 0) newBurst();
                // At 48 kHz a burst period is 2880 frames: 1920 sound and 960 are silent, so the
                // stages also meet sudden stops and decays.
                if (frame % burstLength() < burstLength() * 2 / 3) {
                    phaseL += burstStepL;
                    phaseR += burstStepR;
                    l = 0.7f * float(std::sin(phaseL));
                    r = 0.5f * float(std::sin(phaseR));
                }
                break;
            case 2:
                // The counter starts at zero, so the first frame of the segment carries an
                // impulse. The gaps that follow are between 1500 and 5499 frames.
                if (--untilImpulse <= 0) {
                    l = 0.9f * uniform(random);
                    r = -0.8f * uniform(random);
                    untilImpulse = 1500 + int32_t(random() % 4000);
                }
                break;
            default:
                phaseL += 2.0 * kPi * 55.0 / rate;
                l = 0.8f * uniform(random) + 0.1f * float(std::sin(phaseL));
                r = 0.8f * uniform(random) - 0.1f * float(std::sin(phaseL));
                break;
            }
            left[i] = l;
            right[i] = r;
        }
    }

  private:
    int64_t burstLength() const { return int64_t(rate * 0.06); }
    void newBurst() {
        std::uniform_real_distribution<double> pitch(40.0, 9000.0);
        burstStepL = 2.0 * kPi * pitch(random) / rate;
        burstStepR = 2.0 * kPi * pitch(random) / rate;
    }

    double rate;
    std::mt19937 random;
    std::uniform_real_distribution<float> uniform{-1.0f, 1.0f};
    int64_t frame = 0;
    double phaseL = 0.0, phaseR = 0.0, burstStepL = 0.0, burstStepR = 0.0;
    int32_t untilImpulse = 0;
};

// The largest difference seen so far and the frame where it occurred, counted from the start of
// the render.
struct Deviation {
    float largest = 0.0f;
    int64_t frame = 0;

    void take(const std::vector<float>& l, const std::vector<float>& r,
              const std::vector<float>& refL, const std::vector<float>& refR, int32_t n,
              int64_t start) {
        for (int32_t i = 0; i < n; ++i) {
            const float d = std::max(std::fabs(l[i] - refL[i]), std::fabs(r[i] - refR[i]));
            // start + i turns a position in the block into one in the stream. An equal difference
            // doesn't replace the stored one, so the first frame that reached the maximum is
            // reported.
            if (!(d <= largest)) *this = {d, start + i};
        }
    }
};

struct Deviations {
    Deviation fastest;  // the stages' build the processor picks
    Deviation wide;     // the AVX2 build (or the baseline)
    Deviation baseline; // the baseline build
};

// Renders one preset through four engines, the reference stages and three builds of the
// fast ones, with the floating-point mode the audio callback sets.
Deviations compareProgram(int32_t program, double rate) {
    // The bits 0x8040 make the processor treat denormal results and inputs as zero. The mode
    // belongs to the thread, so each call sets it on its worker and restores the caller's before
    // returning.
    const unsigned callerMode = _mm_getcsr();
    _mm_setcsr(callerMode | 0x8040);

    auto reference = std::make_unique<SignalEngine>();
    auto fastest = std::make_unique<SignalEngine>();
    auto wide = std::make_unique<SignalEngine>();
    auto baseline = std::make_unique<SignalEngine>();
    ParameterSet set = parameterSetFromPreset(kFactoryPresets[program]);
    for (SignalEngine* e : {reference.get(), fastest.get(), wide.get(), baseline.get()}) {
        e->prepare(rate);
        e->setParameters(set);
    }

    // Derived from program and rate, so a failure repeats exactly: program 2 at 48000 gives 15838
    // + 48000 = 63838. Signal and parameter moves have separate generators, so drawing from one
    // doesn't shift the other.
    const unsigned seed = 7919u * unsigned(program) + unsigned(rate);
    TestSignal signal(rate, seed);
    std::mt19937 moves(seed);
    std::uniform_real_distribution<float> normalized(0.0f, 1.0f);

    const int64_t frames = int64_t(rate * kSeconds);
    std::vector<float> inL(1024), inR(1024), refL(1024), refR(1024), l(1024), r(1024);
    Deviations deviations;
    int64_t done = 0;
    for (int32_t block = 0; done < frames; ++block) {
        // True for blocks 3, 7, 11 and so on. All four engines get the same changed set between
        // blocks, so any difference comes from the stages.
        if (block % kBlocksPerMove == kBlocksPerMove - 1) {
            storeNormalizedValue(set, int32_t(moves() % kNumParameters), normalized(moves));
            for (SignalEngine* e : {reference.get(), fastest.get(), wide.get(), baseline.get()})
                e->setParameters(set);
        }
        // The last block is cut to the frames that remain, so the render ends exactly at the
        // planned length.
        const int32_t n =
            int32_t(std::min<int64_t>(kBlockSizes[block % std::size(kBlockSizes)], frames - done));
        signal.fill(inL.data(), inR.data(), n);
        // The reference runs first because each comparison needs its output. The three fast builds
        // share l and r, so each must be compared before the next one overwrites them.
        reference->processWith<ReferenceStages>(inL.data(), inR.data(), refL.data(), refR.data(),
                                                n);
        fastest->processWith<FastStages>(inL.data(), inR.data(), l.data(), r.data(), n);
        deviations.fastest.take(l, r, refL, refR, n, done);
        wide->processWith<WideFastStages>(inL.data(), inR.data(), l.data(), r.data(), n);
        deviations.wide.take(l, r, refL, refR, n, done);
        baseline->processWith<BaselineFastStages>(inL.data(), inR.data(), l.data(), r.data(), n);
        deviations.baseline.take(l, r, refL, refR, n, done);
        done += n;
    }
    _mm_setcsr(callerMode);
    return deviations;
}

} // namespace

TEST(EngineExactness, FastStagesFollowTheReferenceForEveryPresetAndRate) {
    struct Job {
        int32_t program;
        double rate;
        Deviations result;
    };
    std::vector<Job> jobs;
    for (int32_t program = 0; program < kNumPrograms; ++program)
        for (double rate : kRates)
            jobs.push_back({program, rate, {}});

    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is
    // forced. The upper limit is eight.
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&jobs, w, workers] {
            // Worker w takes jobs w, w + workers and so on, so no two threads write the same job.
            // The vector isn't resized while they run, so no lock is needed.
            for (size_t j = w; j < jobs.size(); j += workers)
                jobs[j].result = compareProgram(jobs[j].program, jobs[j].rate);
        });
    // All workers must have finished before the results are read. The expectations then run on the
    // test's own thread.
    for (std::thread& t : threads)
        t.join();

    float largest[3] = {0.0f, 0.0f, 0.0f};
    for (const Job& job : jobs) {
        largest[0] = std::max(largest[0], job.result.fastest.largest);
        largest[1] = std::max(largest[1], job.result.wide.largest);
        largest[2] = std::max(largest[2], job.result.baseline.largest);
        const std::string where = std::string(kFactoryPresets[job.program].name) + " (program " +
                                  std::to_string(job.program) + ") at " +
                                  std::to_string(int(job.rate)) + " Hz";
        EXPECT_LE(job.result.fastest.largest, kTolerance)
            << where << ", frame " << job.result.fastest.frame << ", " << fastestStageWork().name;
        EXPECT_LE(job.result.wide.largest, kTolerance)
            << where << ", frame " << job.result.wide.frame << ", AVX2 or baseline";
        EXPECT_LE(job.result.baseline.largest, kTolerance)
            << where << ", frame " << job.result.baseline.frame << ", baseline";
    }
    // Printed on success too, so a run shows how much of the tolerance was used.
    std::printf("largest difference to the reference: %.2g (%s), %.2g (AVX2 or baseline), "
                "%.2g (baseline)\n",
                largest[0], fastestStageWork().name, largest[1], largest[2]);
}

// The fast stages take a block in chunks of up to 16 frames (15 while a line is shorter
// than 17, as it is at 22.05 kHz with the chamber tuned high); how a block is cut into
// chunks changes no bit of the sound. With the parameters still and no silence for the
// gate, only the chunks differ between these block sizes.
TEST(EngineExactness, FastStagesGiveTheSameBitsWhateverTheBlockSize) {
    const unsigned callerMode = _mm_getcsr();
    _mm_setcsr(callerMode | 0x8040);
    struct Case {
        int32_t program;
        double rate;
        float tune; // 0: the preset's
    };
    const Case cases[] = {{0, 44100.0, 0.0f},
                          {36, 48000.0, 0.0f},
                          {77, 44100.0, 0.0f},
                          {84, 96000.0, 0.0f},
                          {92, 22050.0, 84.0f}};
    constexpr int32_t kFrames = 9000;
    for (const Case& c : cases) {
        std::vector<float> inL(kFrames), inR(kFrames);
        std::mt19937 random{unsigned(c.program)};
        std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
        for (int32_t i = 0; i < kFrames; ++i) {
            inL[i] = uniform(random);
            inR[i] = uniform(random) + 0.2f * float(std::sin(0.01 * i));
        }
        ParameterSet set = parameterSetFromPreset(kFactoryPresets[c.program]);
        if (c.tune > 0.0f) set.TuneMidi = c.tune;
        std::vector<float> wholeL(kFrames), wholeR(kFrames);
        for (int32_t blockSize : {4096, 1, 15, 16, 17, 33, 512}) {
            auto engine = std::make_unique<SignalEngine>();
            engine->prepare(c.rate);
            engine->setParameters(set);
            std::vector<float> l(kFrames), r(kFrames);
            for (int32_t done = 0; done < kFrames; done += blockSize)
                engine->process(inL.data() + done, inR.data() + done, l.data() + done,
                                r.data() + done, std::min(blockSize, kFrames - done));
            if (blockSize == 4096) {
                wholeL = l;
                wholeR = r;
                continue;
            }
            const std::string where = "program " + std::to_string(c.program) + " at " +
                                      std::to_string(int(c.rate)) + " Hz, blocks of " +
                                      std::to_string(blockSize);
            EXPECT_EQ(std::memcmp(l.data(), wholeL.data(), sizeof(float) * kFrames), 0) << where;
            EXPECT_EQ(std::memcmp(r.data(), wholeR.data(), sizeof(float) * kFrames), 0) << where;
        }
    }
    _mm_setcsr(callerMode);
}

// The fast stages keep the splitters' and the matcher's memory in lanes between blocks; an
// engine that changes between them and the reference stages hands that memory over whole.
TEST(EngineExactness, AnEngineSwitchingStageSetsFollowsTheReference) {
    const unsigned callerMode = _mm_getcsr();
    _mm_setcsr(callerMode | 0x8040);
    auto reference = std::make_unique<SignalEngine>();
    auto switching = std::make_unique<SignalEngine>();
    for (SignalEngine* e : {reference.get(), switching.get()}) {
        e->prepare(48000.0);
        e->setParameters(parameterSetFromPreset(kFactoryPresets[84]));
    }
    TestSignal signal(48000.0, 5u);
    std::vector<float> inL(256), inR(256), refL(256), refR(256), l(256), r(256);
    Deviation deviation;
    for (int32_t block = 0; block < 400; ++block) {
        signal.fill(inL.data(), inR.data(), 256);
        reference->processWith<ReferenceStages>(inL.data(), inR.data(), refL.data(), refR.data(),
                                                256);
        if (block % 3 == 2)
            switching->processWith<ReferenceStages>(inL.data(), inR.data(), l.data(), r.data(),
                                                    256);
        else
            switching->processWith<FastStages>(inL.data(), inR.data(), l.data(), r.data(), 256);
        deviation.take(l, r, refL, refR, 256, int64_t(block) * 256);
    }
    _mm_setcsr(callerMode);
    EXPECT_LE(deviation.largest, kTolerance) << "frame " << deviation.frame;
}
