#pragma once
// What both editor benchmarks share: the audio thread that plays the test signal through a
// loaded plug-in in real time, and the median of a round's figures.
#include "tools/common/TestSignal.h"
#include "vst2/VstInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

constexpr int32_t kPlaybackRate = 48000;
constexpr int32_t kPlaybackBlock = 512;

// Block after block of the test signal, each processed when its time comes, as an audio
// device asks for them.
struct RealTimePlayback {
    std::atomic<bool> running{true};
    std::thread thread;

    void start(AEffect* effect) {
        thread = std::thread([this, effect] {
            using Clock = std::chrono::steady_clock;
            constexpr int32_t n = kPlaybackBlock;
            TestSignalSource source(kPlaybackRate, 3600.0);
            std::vector<float> interleaved(2 * n), l(n), r(n), ol(n), or_(n);
            const auto blockTime = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(n) / kPlaybackRate));
            Clock::time_point due = Clock::now();
            while (running.load()) {
                source.render(interleaved.data(), n);
                for (int32_t i = 0; i < n; ++i) {
                    l[size_t(i)] = interleaved[size_t(2 * i)];
                    r[size_t(i)] = interleaved[size_t(2 * i + 1)];
                }
                float* ins[2] = {l.data(), r.data()};
                float* outs[2] = {ol.data(), or_.data()};
                effect->processReplacing(effect, ins, outs, n);
                due += blockTime;
                while (running.load() && Clock::now() < due)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop() {
        running.store(false);
        if (thread.joinable()) thread.join();
    }
};

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
