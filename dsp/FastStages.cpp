/*
 * Moves the filter memory of the phase splitters and the matcher between their records and the
 * lane-order copy, and picks the build of the fast stages that runs. The `current` flag tells
 * which side is live: constructing FastStages loads the lanes only while it is clear, and storing
 * them back clears it. Destroying a FastStages stores nothing, so the lanes stay live from one
 * block to the next.
 */
#include "EngineStages.h"

#include <limits>

namespace {
// Positions of a section's two past inputs and two past outputs within its chain record; load and
// store both index by them.
enum SectionState { kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3 };
constexpr int kSections = 4;
} // namespace

void loadStageLanes(FastStageLanes& lanes, const ShaperState& shaper,
                    const LoudnessMatcher& matcher) {
    for (int s = 0; s < kSections; ++s) {
        for (int ch = 0; ch < 2; ++ch) {
            // Chain A goes to lane 2 * ch and chain B to the lane after it, so the right channel
            // (ch = 1) fills lanes 2 and 3.
            const float* a = shaper.phaseSplit[ch].chainA[s];
            const float* b = shaper.phaseSplit[ch].chainB[s];
            lanes.splitX1[s][2 * ch] = a[kX1];
            lanes.splitX2[s][2 * ch] = a[kX2];
            lanes.splitY1[s][2 * ch] = a[kY1];
            lanes.splitY2[s][2 * ch] = a[kY2];
            lanes.splitX1[s][2 * ch + 1] = b[kX1];
            lanes.splitX2[s][2 * ch + 1] = b[kX2];
            lanes.splitY1[s][2 * ch + 1] = b[kY1];
            lanes.splitY2[s][2 * ch + 1] = b[kY2];
        }
    }
    const Biquad* filters[4] = {&matcher.dryShelf, &matcher.dryHighPass, &matcher.wetShelf,
                                &matcher.wetHighPass};
    for (int f = 0; f < 4; ++f) {
        lanes.filterZ1[f][0] = filters[f]->z1L;
        lanes.filterZ1[f][1] = filters[f]->z1R;
        lanes.filterZ2[f][0] = filters[f]->z2L;
        lanes.filterZ2[f][1] = filters[f]->z2R;
    }
    // NaN compares unequal to every tune, so zeroed periods cannot pass for computed ones.
    lanes.periodTune = std::numeric_limits<float>::quiet_NaN();
    for (float& p : lanes.scaledPeriod)
        p = 0.0f;
    lanes.current = true;
}

void storeStageLanes(FastStageLanes& lanes, ShaperState& shaper, LoudnessMatcher& matcher) {
    for (int s = 0; s < kSections; ++s) {
        for (int ch = 0; ch < 2; ++ch) {
            float* a = shaper.phaseSplit[ch].chainA[s];
            float* b = shaper.phaseSplit[ch].chainB[s];
            a[kX1] = lanes.splitX1[s][2 * ch];
            a[kX2] = lanes.splitX2[s][2 * ch];
            a[kY1] = lanes.splitY1[s][2 * ch];
            a[kY2] = lanes.splitY2[s][2 * ch];
            b[kX1] = lanes.splitX1[s][2 * ch + 1];
            b[kX2] = lanes.splitX2[s][2 * ch + 1];
            b[kY1] = lanes.splitY1[s][2 * ch + 1];
            b[kY2] = lanes.splitY2[s][2 * ch + 1];
        }
    }
    // Same filter order as in loadStageLanes; a mismatch would swap memory between filters.
    Biquad* filters[4] = {&matcher.dryShelf, &matcher.dryHighPass, &matcher.wetShelf,
                          &matcher.wetHighPass};
    for (int f = 0; f < 4; ++f) {
        filters[f]->z1L = lanes.filterZ1[f][0];
        filters[f]->z1R = lanes.filterZ1[f][1];
        filters[f]->z2L = lanes.filterZ2[f][0];
        filters[f]->z2R = lanes.filterZ2[f][1];
    }
    lanes.current = false;
}

FastStages::FastStages(ShaperState& shaper, WaveguideChamber& chamber, LoudnessMatcher& matcher,
                       FastStageLanes& lanes, const FastStageWork& work)
    : work(work), memory{&shaper, &chamber, &matcher, &lanes} {
    // While the lanes are current the records are stale, and loading them would undo the latest
    // blocks' filter memory.
    if (!lanes.current) loadStageLanes(lanes, shaper, matcher);
}

const FastStageWork& fastestStageWork() {
    // Widest build first; a null result falls through to the next, ending at the baseline.
    static const FastStageWork* const chosen = avx512StageWork() ? avx512StageWork()
                                               : wideStageWork() ? wideStageWork()
                                                                 : &kBaselineStageWork;
    return *chosen;
}

namespace {
// Asks the processor at load time, so the audio thread never runs the first-use check.
const FastStageWork& kChosenAtLoad = fastestStageWork();
} // namespace
