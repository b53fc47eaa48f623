#pragma once
// The implementations of the engine's three stages (polygon shaper, waveguide chamber,
// loudness matcher) that the one block frame of SignalEngine runs with.
//
// ReferenceStages calls the plain scalar stages. FastStages computes the same values with
// lane arithmetic (LaneKernels.h), in the build for the processor at hand: the shaper's
// four evaluations per sample and the chamber's sixteen polygon radii per sample (eight
// lines at two side counts) side by side, the chamber's eight lines at once. It must stay
// within 1e-5 of the reference on every factory preset, and test_engine_exactness holds it
// to that. Most of it is only rounding apart; the chamber's line lengths, whose glide
// turns on the last bit of their targets, are the reference's bit for bit.
//
// The frame hands the stages chunks of samples (StageChunk): each stage runs over a whole
// chunk, in sample order, which lets the fast stages work on independent evaluations side
// by side. A stages object lives for one block, on the audio thread's stack, over the
// engine's own stage memory: FastStages works on the engine's lane-order copies of the
// shaper's phase splitters and the matcher's filter memory (FastStageLanes).
#include "LoudnessMatcher.h"
#include "PolygonShaper.h"
#include "WaveguideChamber.h"

#include <cstdint>

// Samples the frame hands the stages at a time, at most. The fast chamber makes all of a
// chunk's line reads before its writes; each sample reads a line at its length behind the
// write position and the sample after that (the interpolation's neighbour). With lines of
// at least 16 samples a chunk of 15 never reads what it writes itself, and a chunk of 16
// does not either while no line is exactly 16 long (its 16th sample's neighbour would be
// the chunk's first write).
constexpr int32_t kStageChunk = 16;
constexpr int32_t kShortStageChunk = 15;
static_assert(kShortStageChunk < WaveguideChamber::kMinLength, "a chunk must not read its writes");
static_assert(kStageChunk == WaveguideChamber::kMinLength, "a chunk must not read its writes");
// Lines at least this long at a chunk's start cannot glide down to 16 within a chunk
// (a glide step closes 0.22 % of the way to the target, which is 16 at the least).
constexpr float kLongChunkLines = 17.0f;

// What the stages read from the block's parameter snapshot.
struct StageSettings {
    ShapeMode shapeMode;
    float stereoAngle; // the right channel's turn of the shaper's polygon
    float decay;
    float damp;
    float stereo;
};

// The per-sample values of one chunk. The frame fills the inputs and sets wet to high; the
// shaper overwrites wet where it runs, the chamber reads wet and writes its output where it
// runs.
struct StageChunk {
    int32_t count;
    bool shaperOn[kStageChunk];
    bool chamberOn[kStageChunk];
    float highL[kStageChunk];
    float highR[kStageChunk];
    float sides[kStageChunk];
    float star[kStageChunk];
    float angle[kStageChunk];
    float drive[kStageChunk];
    float tune[kStageChunk];
    float wetL[kStageChunk];
    float wetR[kStageChunk];
    float chamberL[kStageChunk];
    float chamberR[kStageChunk];
};

// The fast stages' working copies of the shaper's phase splitters and the matcher's filter
// memory, in lane order, with the chamber's line periods for the tune they were computed
// for. The engine keeps them between blocks, so that a block (of one frame, say) neither
// loads nor stores them: while `current` is set they, not the stage records, hold that
// memory. Whatever reads the records (the reference stages, the engine's health check)
// stores them back first; a reset of the records clears `current`.
struct FastStageLanes {
    bool current = false;

    // Phase splitter sections, one row per section, lanes: chain A left, chain B left,
    // chain A right, chain B right.
    alignas(16) float splitX1[4][4];
    alignas(16) float splitX2[4][4];
    alignas(16) float splitY1[4][4];
    alignas(16) float splitY2[4][4];

    // Matcher filter memory, left and right next to each other, in the order dry shelf,
    // dry high pass, wet shelf, wet high pass.
    alignas(16) double filterZ1[4][2];
    alignas(16) double filterZ2[4][2];

    // The chamber's line periods for the tune they were computed for (NaN: none yet).
    float periodTune;
    alignas(16) float scaledPeriod[WaveguideChamber::kLines];
};

// The records' memory into the lanes, which are then current (the periods are computed
// anew), and back, after which the records are.
void loadStageLanes(FastStageLanes& lanes, const ShaperState& shaper,
                    const LoudnessMatcher& matcher);
void storeStageLanes(FastStageLanes& lanes, ShaperState& shaper, LoudnessMatcher& matcher);

class ReferenceStages {
  public:
    ReferenceStages(ShaperState& shaper, WaveguideChamber& chamber, LoudnessMatcher& matcher,
                    FastStageLanes& lanes)
        : shaper(shaper), chamber(chamber), matcher(matcher) {
        if (lanes.current) storeStageLanes(lanes, shaper, matcher);
    }

    void shape(StageChunk& c, const StageSettings& s) {
        for (int32_t j = 0; j < c.count; ++j)
            if (c.shaperOn[j])
                shapePolygonStage(shaper, c.highL[j], c.highR[j], c.sides[j], c.star[j], c.angle[j],
                                  s.stereoAngle, c.drive[j], s.shapeMode, c.wetL[j], c.wetR[j]);
    }
    void resonate(StageChunk& c, const StageSettings& s) {
        for (int32_t j = 0; j < c.count; ++j)
            if (c.chamberOn[j])
                chamber.process(c.wetL[j], c.wetR[j], c.sides[j], c.star[j], c.angle[j], c.tune[j],
                                s.decay, s.damp, s.stereo, s.shapeMode, c.chamberL[j],
                                c.chamberR[j]);
    }
    void shapeAndResonate(StageChunk& c, const StageSettings& s) {
        shape(c, s);
        resonate(c, s);
    }
    void match(const float* dryL, const float* dryR, float* wetL, float* wetR, int32_t count) {
        for (int32_t j = 0; j < count; ++j)
            matcher.process(dryL[j], dryR[j], wetL[j], wetR[j]);
    }

  private:
    ShaperState& shaper;
    WaveguideChamber& chamber;
    LoudnessMatcher& matcher;
};

// The memory the fast stages work in: the engine's stage records and its lanes.
struct FastStageMemory {
    ShaperState* shaper;
    WaveguideChamber* chamber;
    LoudnessMatcher* matcher;
    FastStageLanes* lanes;
};

// The fast stages' work for one instruction set (the builds of LaneKernels.h).
struct FastStageWork {
    const char* name;
    void (*shape)(FastStageMemory& memory, StageChunk& c, const StageSettings& s);
    void (*resonate)(FastStageMemory& memory, StageChunk& c, const StageSettings& s);
    void (*match)(FastStageMemory& memory, const float* dryL, const float* dryR, float* wetL,
                  float* wetR, int32_t count);
    // shape, then resonate, over the same chunk.
    void (*shapeAndResonate)(FastStageMemory& memory, StageChunk& c, const StageSettings& s);
};
extern const FastStageWork kBaselineStageWork;
const FastStageWork* wideStageWork();   // null without AVX2 and FMA
const FastStageWork* avx512StageWork(); // null without AVX-512
const FastStageWork& fastestStageWork();

class FastStages {
  public:
    FastStages(ShaperState& shaper, WaveguideChamber& chamber, LoudnessMatcher& matcher,
               FastStageLanes& lanes, const FastStageWork& work = fastestStageWork());
    FastStages(const FastStages&) = delete;
    FastStages& operator=(const FastStages&) = delete;

    void shape(StageChunk& c, const StageSettings& s) { work.shape(memory, c, s); }
    void resonate(StageChunk& c, const StageSettings& s) { work.resonate(memory, c, s); }
    void shapeAndResonate(StageChunk& c, const StageSettings& s) {
        work.shapeAndResonate(memory, c, s);
    }
    // The loudness match of count samples: the dry pairs are the reference, the wet pairs are
    // corrected in place.
    void match(const float* dryL, const float* dryR, float* wetL, float* wetR, int32_t count) {
        work.match(memory, dryL, dryR, wetL, wetR, count);
    }

  private:
    const FastStageWork& work;
    FastStageMemory memory;
};

// The fast stages in their baseline build whatever the processor: for tests.
class BaselineFastStages : public FastStages {
  public:
    BaselineFastStages(ShaperState& shaper, WaveguideChamber& chamber, LoudnessMatcher& matcher,
                       FastStageLanes& lanes)
        : FastStages(shaper, chamber, matcher, lanes, kBaselineStageWork) {}
};

// The fast stages in their AVX2 build (the baseline where the processor lacks it): for tests
// on processors whose fastest build is a wider one.
class WideFastStages : public FastStages {
  public:
    WideFastStages(ShaperState& shaper, WaveguideChamber& chamber, LoudnessMatcher& matcher,
                   FastStageLanes& lanes)
        : FastStages(shaper, chamber, matcher, lanes,
                     wideStageWork() ? *wideStageWork() : kBaselineStageWork) {}
};
