/*
 * Carries filter state between the engine's records and the lane-ordered memory of the fast
 * stages, and picks the build that processes it. The constructor loads the shaper's splitters and
 * the matcher's filters, the stage calls work on those copies, and finish() stores them back.
 * Without finish(), the records would keep the state from before the block. The chamber is passed
 * on by pointer, with none of its state copied here.
 */
#include "EngineStages.h"

#include <limits>

namespace {
// Positions of the values within one splitter section; loading and storing must agree on them.
enum SectionState { kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3 };
constexpr int kSections = 4;
} // namespace

FastStages::FastStages(ShaperState& shaper, WaveguideChamber& chamber, LoudnessMatcher& matcher,
                       const FastStageWork& work)
    : work(work) {
    memory.shaper = &shaper;
    memory.chamber = &chamber;
    memory.matcher = &matcher;
    for (int s = 0; s < kSections; ++s) {
        for (int ch = 0; ch < 2; ++ch) {
            const float* a = shaper.phaseSplit[ch].chainA[s];
            const float* b = shaper.phaseSplit[ch].chainB[s];
            // The lane is 2 * ch for chain A and 2 * ch + 1 for chain B, so the right channel's
            // chain B lands in lane 3.
            memory.splitX1[s][2 * ch] = a[kX1];
            memory.splitX2[s][2 * ch] = a[kX2];
            memory.splitY1[s][2 * ch] = a[kY1];
            memory.splitY2[s][2 * ch] = a[kY2];
            memory.splitX1[s][2 * ch + 1] = b[kX1];
            memory.splitX2[s][2 * ch + 1] = b[kX2];
            memory.splitY1[s][2 * ch + 1] = b[kY1];
            memory.splitY2[s][2 * ch + 1] = b[kY2];
        }
    }
    // This order sets the rows of filterZ1 and filterZ2, so finish() must list the filters
    // identically.
    const Biquad* filters[4] = {&matcher.dryShelf, &matcher.dryHighPass, &matcher.wetShelf,
                                &matcher.wetHighPass};
    for (int f = 0; f < 4; ++f) {
        memory.filterZ1[f][0] = filters[f]->z1L;
        memory.filterZ1[f][1] = filters[f]->z1R;
        memory.filterZ2[f][0] = filters[f]->z2L;
        memory.filterZ2[f][1] = filters[f]->z2R;
    }
    // NaN compares unequal to every tune, so no tune can pass for one whose periods are already
    // computed.
    memory.periodTune = std::numeric_limits<float>::quiet_NaN();
    for (float& p : memory.scaledPeriod)
        p = 0.0f;
}

// Mirrors the constructor's loops, index for index; call it after the block's last stage call.
void FastStages::finish() {
    ShaperState& shaper = *memory.shaper;
    for (int s = 0; s < kSections; ++s) {
        for (int ch = 0; ch < 2; ++ch) {
            float* a = shaper.phaseSplit[ch].chainA[s];
            float* b = shaper.phaseSplit[ch].chainB[s];
            a[kX1] = memory.splitX1[s][2 * ch];
            a[kX2] = memory.splitX2[s][2 * ch];
            a[kY1] = memory.splitY1[s][2 * ch];
            a[kY2] = memory.splitY2[s][2 * ch];
            b[kX1] = memory.splitX1[s][2 * ch + 1];
            b[kX2] = memory.splitX2[s][2 * ch + 1];
            b[kY1] = memory.splitY1[s][2 * ch + 1];
            b[kY2] = memory.splitY2[s][2 * ch + 1];
        }
    }
    LoudnessMatcher& matcher = *memory.matcher;
    Biquad* filters[4] = {&matcher.dryShelf, &matcher.dryHighPass, &matcher.wetShelf,
                          &matcher.wetHighPass};
    for (int f = 0; f < 4; ++f) {
        filters[f]->z1L = memory.filterZ1[f][0];
        filters[f]->z1R = memory.filterZ1[f][1];
        filters[f]->z2L = memory.filterZ2[f][0];
        filters[f]->z2R = memory.filterZ2[f][1];
    }
}

const FastStageWork& fastestStageWork() {
    // Tries the widest build first and falls back when a getter returns null. The static is
    // initialised once, so later calls return the same build.
    static const FastStageWork* const chosen = avx512StageWork() ? avx512StageWork()
                                               : wideStageWork() ? wideStageWork()
                                                                 : &kBaselineStageWork;
    return *chosen;
}

namespace {
// Asks the processor at load time, so the audio thread never runs the first-use check.
const FastStageWork& kChosenAtLoad = fastestStageWork();
} // namespace
