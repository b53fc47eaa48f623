// Side-by-side cost of VST 2.4 plug-ins as a host sees it: each .so named on the command line
// is loaded the way a host loads it (dlopen, VSTPluginMain, effOpen, then processReplacing in
// fixed blocks) and renders the same stereo signal, all in one process pinned to one core.
// The passes interleave the cases in a fresh random order each time, so every case meets the
// quiet and the busy stretches of a shared machine alike; the summary gives each case's best
// and median real-time factor (seconds of audio per second of the thread's CPU time) and its
// ratio to every other plug-in.
//
//   host_bench [--seconds S] [--passes N] [--core C] [--rate R] [--block B]
//              [--blocks B,B,...] [--flush-denormals] PLUGIN.so[@PROGRAM,PROGRAM...] ...
//
// --flush-denormals runs the host thread with flush-to-zero and denormals-are-zero set, as
// many hosts run their audio threads; without it the thread has the default mode.
//
// --blocks adds the block-size line: every case also renders in blocks of each size given,
// as a host that splits its blocks (at automation points, or a sample-accurate format)
// calls a plug-in: the plug-in is told the largest size once and then gets blocks of any
// length up to it. Each size's real-time factor is printed beside its ratio to the
// factor at --block (the median of the passes' own ratios).
//
// A plug-in followed by @ and program numbers runs once per program (effSetProgram); the
// others run with the program they open with. Ratios are given for the cases of the first
// plug-in against those of every other one (against another module with programs named, say
// an earlier build, program by program).
#include "bench/BenchSignal.h"
#include "vst2/VstInterface.h"

#include <dlfcn.h>
#include <sched.h>
#include <time.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kHostVstVersion = 2400;
constexpr int32_t kProcessLevelRealtime = 2;

struct Options {
    double seconds = 20.0;
    int32_t passes = 7;
    int32_t core = -1; // -1: the core the benchmark starts on
    double rate = 48000.0;
    int32_t block = 512;
    std::vector<int32_t> blocks; // the block-size line's sizes (empty: none)
    bool flushDenormals = false;
};

Options gOptions;

int32_t largestBlock() {
    int32_t largest = gOptions.block;
    for (int32_t b : gOptions.blocks)
        largest = std::max(largest, b);
    return largest;
}

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    switch (opcode) {
    case audioMasterVersion:
        return kHostVstVersion;
    case audioMasterGetSampleRate:
        return intptr_t(gOptions.rate);
    case audioMasterGetBlockSize:
        return largestBlock();
    case audioMasterGetCurrentProcessLevel:
        return kProcessLevelRealtime;
    default:
        return 0; // no time info, no capabilities: the plug-in runs free
    }
}

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double wallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

using EntryPoint = AEffect* (*)(audioMasterCallback);

struct Case {
    std::string label;
    int32_t program = -1; // -1: as the plug-in opens
    AEffect* effect = nullptr;
    double openMilliseconds = 0.0; // VSTPluginMain and effOpen
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    std::vector<double> factors;                   // one per pass, at --block
    std::vector<std::vector<double>> blockFactors; // per size of --blocks, one per pass
};

std::string baseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.rfind(".so");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

AEffect* openPlugin(const std::string& path, double& milliseconds) {
    // A name without a slash would be looked up on the library path, not here.
    char* resolved = realpath(path.c_str(), nullptr);
    void* module = dlopen(resolved ? resolved : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::free(resolved);
    if (!module) {
        std::fprintf(stderr, "host_bench: cannot load %s: %s\n", path.c_str(), dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(module, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<EntryPoint>(dlsym(module, "main"));
    if (!entry) {
        std::fprintf(stderr, "host_bench: %s has no VSTPluginMain\n", path.c_str());
        return nullptr;
    }
    const double start = wallSeconds();
    AEffect* effect = entry(hostCallback);
    if (!effect || effect->magic != kEffectMagic || !effect->processReplacing) {
        std::fprintf(stderr, "host_bench: %s gave no usable VST 2.4 effect\n", path.c_str());
        return nullptr;
    }
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    milliseconds = 1e3 * (wallSeconds() - start);
    return effect;
}

// Opens one case: the plug-in at the benchmark's rate and block size, in the given program
// (negative: as it opens), resumed and started.
bool prepareCase(Case& c, const std::string& path, int32_t program) {
    c.effect = openPlugin(path, c.openMilliseconds);
    if (!c.effect) return false;
    AEffect* e = c.effect;
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(gOptions.rate));
    e->dispatcher(e, effSetBlockSize, 0, largestBlock(), nullptr, 0.0f);
    if (program >= 0) e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.0f);
    const int32_t ins = std::max(e->numInputs, 0), outs = std::max(e->numOutputs, 0);
    c.inputs.assign(size_t(ins), std::vector<float>(size_t(largestBlock())));
    c.outputs.assign(size_t(outs), std::vector<float>(size_t(largestBlock())));
    c.blockFactors.assign(gOptions.blocks.size(), {});
    for (auto& channel : c.inputs)
        c.inputPointers.push_back(channel.data());
    for (auto& channel : c.outputs)
        c.outputPointers.push_back(channel.data());
    c.program = program;
    c.label = baseName(path) + (program >= 0 ? "#" + std::to_string(program) : "");
    return true;
}

// Renders `frames` of the signal in blocks; the input channels take the left and the right
// signal in turn. Returns the thread's CPU seconds.
double render(Case& c, const std::vector<float>& left, const std::vector<float>& right,
              int64_t frames, int32_t block) {
    const int64_t length = int64_t(left.size());
    const double start = cpuSeconds();
    int64_t position = 0;
    for (int64_t done = 0; done + block <= frames; done += block) {
        for (size_t ch = 0; ch < c.inputs.size(); ++ch)
            std::memcpy(c.inputs[ch].data(), (ch % 2 ? right : left).data() + position,
                        sizeof(float) * size_t(block));
        c.effect->processReplacing(c.effect, c.inputPointers.data(), c.outputPointers.data(),
                                   block);
        position = (position + block) % length;
    }
    return cpuSeconds() - start;
}

double best(std::vector<double> v) {
    return *std::max_element(v.begin(), v.end());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void usage() {
    std::fprintf(
        stderr, "usage: host_bench [--seconds S] [--passes N] [--core C] [--rate R] "
                "[--block B] [--blocks B,B,...] [--flush-denormals] PLUGIN.so[@PROGRAM,...] ...\n");
}

} // namespace

int main(int argc, char** argv) {
    struct Request {
        std::string path;
        std::vector<int32_t> programs;
    };
    std::vector<Request> requests;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seconds")
            gOptions.seconds = std::atof(value());
        else if (arg == "--passes")
            gOptions.passes = std::atoi(value());
        else if (arg == "--core")
            gOptions.core = std::atoi(value());
        else if (arg == "--rate")
            gOptions.rate = std::atof(value());
        else if (arg == "--block")
            gOptions.block = std::atoi(value());
        else if (arg == "--flush-denormals")
            gOptions.flushDenormals = true;
        else if (arg == "--blocks") {
            const char* list = value();
            for (const char* p = list; *p; ++p) {
                gOptions.blocks.push_back(int32_t(std::atoi(p)));
                p = std::strchr(p, ',');
                if (!p) break;
            }
        } else if (arg.rfind("--", 0) == 0) {
            usage();
            return 2;
        } else {
            Request r;
            const size_t at = arg.find('@');
            r.path = arg.substr(0, at);
            for (size_t p = at; p != std::string::npos; p = arg.find(',', p + 1))
                r.programs.push_back(int32_t(std::atoi(arg.c_str() + p + 1)));
            if (r.programs.empty()) r.programs.push_back(-1);
            requests.push_back(r);
        }
    }
    const bool blocksValid = std::all_of(gOptions.blocks.begin(), gOptions.blocks.end(),
                                         [](int32_t b) { return b >= 1; });
    if (requests.empty() || gOptions.passes < 1 || gOptions.block < 1 || !blocksValid ||
        gOptions.seconds <= 0.0) {
        usage();
        return 2;
    }

    // One core for the whole run: every case meets the same core and the same caches.
    if (gOptions.core < 0) gOptions.core = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(gOptions.core, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::perror("host_bench: sched_setaffinity");
        return 1;
    }

    if (gOptions.flushDenormals) _mm_setcsr(_mm_getcsr() | 0x8040);

    const int32_t signalFrames = 1 << 17;
    const std::vector<float> left = benchNoise(signalFrames, 1234);
    const std::vector<float> right = benchNoise(signalFrames, 4321);

    std::vector<Case> cases;
    std::vector<size_t> firstPlugin; // the cases of the first plug-in named
    for (size_t r = 0; r < requests.size(); ++r)
        for (int32_t program : requests[r].programs) {
            Case c;
            if (!prepareCase(c, requests[r].path, program)) return 1;
            if (r == 0) firstPlugin.push_back(cases.size());
            cases.push_back(std::move(c));
        }

    // A second to settle every case (smoothing, envelopes, loudness matching).
    for (Case& c : cases)
        render(c, left, right, int64_t(gOptions.rate), gOptions.block);

    const int64_t frames = int64_t(gOptions.seconds * gOptions.rate);
    auto audioSeconds = [&](int32_t block) {
        return double(frames / block * block) / gOptions.rate;
    };
    // Every run of a pass, a case at --block or at one of the line's sizes, in a fresh
    // random order.
    struct Run {
        size_t caseIndex;
        int32_t size; // -1: --block, else the index into --blocks
    };
    std::vector<Run> order;
    for (size_t k = 0; k < cases.size(); ++k) {
        order.push_back({k, -1});
        for (size_t b = 0; b < gOptions.blocks.size(); ++b)
            order.push_back({k, int32_t(b)});
    }
    std::mt19937 shuffler(2024);
    for (int32_t pass = 0; pass < gOptions.passes; ++pass) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const Run& run : order) {
            Case& c = cases[run.caseIndex];
            const int32_t block = run.size < 0 ? gOptions.block : gOptions.blocks[size_t(run.size)];
            const double factor = audioSeconds(block) / render(c, left, right, frames, block);
            (run.size < 0 ? c.factors : c.blockFactors[size_t(run.size)]).push_back(factor);
        }
    }

    std::printf("host_bench: %.1f s of stereo noise at %.0f Hz in %d-frame blocks, %d passes "
                "interleaved, pinned to CPU %d%s\n",
                gOptions.seconds, gOptions.rate, gOptions.block, gOptions.passes, gOptions.core,
                gOptions.flushDenormals ? ", denormals flushed" : "");
    std::printf("%-34s %10s %10s %12s\n", "case", "best", "median", "open (ms)");
    for (const Case& c : cases)
        std::printf("%-34s %9.1fx %9.1fx %12.3f\n", c.label.c_str(), best(c.factors),
                    median(c.factors), c.openMilliseconds);

    // Each pass's own ratio cancels what the sharing of the core did to that pass; their
    // median sits beside the ratio of the best runs.
    bool header = false;
    for (size_t a : firstPlugin)
        for (size_t b = 0; b < cases.size(); ++b) {
            if (std::find(firstPlugin.begin(), firstPlugin.end(), b) != firstPlugin.end()) continue;
            // Two builds of one plug-in, both with programs named: program against program.
            if (cases[a].program >= 0 && cases[b].program >= 0 &&
                cases[a].program != cases[b].program)
                continue;
            if (!header) {
                std::printf("\nspeed ratio (>1: the first plug-in is faster)  %10s %14s\n",
                            "best/best", "median/pass");
                header = true;
            }
            std::vector<double> perPass;
            for (int32_t p = 0; p < gOptions.passes; ++p)
                perPass.push_back(cases[a].factors[size_t(p)] / cases[b].factors[size_t(p)]);
            const std::string name = cases[a].label + " vs " + cases[b].label;
            std::printf("%-46s %9.2fx %13.2fx\n", name.c_str(),
                        best(cases[a].factors) / best(cases[b].factors), median(perPass));
        }

    if (!gOptions.blocks.empty()) {
        std::printf("\nblock sizes (frames): real-time factor, best run, and in brackets its ratio "
                    "to %d frames (median of the passes' ratios)\n",
                    gOptions.block);
        std::printf("%-30s", "case");
        for (int32_t b : gOptions.blocks)
            std::printf(" %15d", b);
        std::printf("\n");
        for (const Case& c : cases) {
            std::printf("%-30s", c.label.c_str());
            for (size_t b = 0; b < gOptions.blocks.size(); ++b) {
                std::vector<double> perPass;
                for (int32_t p = 0; p < gOptions.passes; ++p)
                    perPass.push_back(c.blockFactors[b][size_t(p)] / c.factors[size_t(p)]);
                std::printf(" %7.1fx (%4.2f)", best(c.blockFactors[b]), median(perPass));
            }
            std::printf("\n");
        }
    }

    for (Case& c : cases) {
        c.effect->dispatcher(c.effect, effStopProcess, 0, 0, nullptr, 0.0f);
        c.effect->dispatcher(c.effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        c.effect->dispatcher(c.effect, effClose, 0, 0, nullptr, 0.0f);
    }
    return 0;
}
