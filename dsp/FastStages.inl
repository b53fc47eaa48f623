// The fast stages' work on a chunk (EngineStages.h), written once for both builds of the
// lane kernels: included after LaneKernels.inl, inside the same namespace, so the kernels
// it calls are that build's. F4, D2 and the other SSE2 lane types are used as they are.

using namespace fastmath;

namespace stage_detail {

enum SectionState { kX1 = 0, kX2 = 1, kY1 = 2, kY2 = 3 };
enum FilterSlot { kDryShelf = 0, kDryHighPass = 1, kWetShelf = 2, kWetHighPass = 3 };
constexpr int kSections = 4;
using Chamber = WaveguideChamber;

// The splitter coefficients in lane order: chain A, chain B, chain A, chain B.
F4 splitterCoefs(int section) {
    return lanes(kChainACoefs[section], kChainBCoefs[section], kChainACoefs[section],
                 kChainBCoefs[section]);
}

// Edge directions of the chamber's lines 0-3 and 4-7 before the polygon angle.
F4 edgeOffsets(int firstLine) {
    float offsets[4];
    for (int k = 0; k < 4; ++k)
        offsets[k] = static_cast<float>(firstLine + k) * Chamber::kEdgeSpacing;
    return load(offsets);
}

// One section of a biquad for the left/right pair, as the matcher runs it.
inline D2 runSectionPair(const Biquad& s, D2 x, D2& z1, D2& z2) {
    const D2 y = splatDouble(s.b0) * x + z1;
    z1 = (splatDouble(s.b1) * x - splatDouble(s.a1) * y) + z2;
    z2 = splatDouble(s.b2) * x - splatDouble(s.a2) * y;
    return y;
}

inline bool sameBits(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

D2 roundedToFloat(D2 x) {
    return {_mm_cvtps_pd(_mm_cvtpd_ps(x.v))};
}

} // namespace stage_detail

using stage_detail::Chamber;
using stage_detail::kSections;
using stage_detail::sameBits;

// `between` runs once the polygon radii are known, `later` once the magnitudes are limited
// (both at the end, if nothing was shaped): other work whose chains of steps can run beside
// the rest of the shaper's.
template <class Between, class Later>
void shapeChunkWith(FastStageMemory& mem, StageChunk& c, const StageSettings& s, Between&& between,
                    Later&& later) {
    ShaperState& shaper = *mem.shaper;
    // The splitters, sample by sample: both steps (the half-sample midpoint, then the
    // sample) for both channels and both chains. Each section's state after the two steps:
    // x2 and y2 hold the first step's input and output, x1 and y1 the second's. Every
    // shaped sample leaves four evaluations, lanes: left first step, right first step, left
    // second, right second; chain B's path is one sample longer, so its previous output is
    // each step's quadrature.
    int32_t sample[kStageChunk];
    alignas(32) float re[4 * kStageChunk];
    alignas(32) float im[4 * kStageChunk];
    int32_t count = 0;
    // The states stay in registers for the chunk: through memory, every sample's recursion
    // would wait for the previous sample's stores. The two steps are independent recursions
    // (each section's first step sees only first steps, its second only second ones), so
    // a build with eight lanes runs both in one register: lanes 0-3 the first step with x2
    // and y2, lanes 4-7 the second with x1 and y1. Half the registers, so none spills.
    float prevInL = shaper.prevIn[0], prevInR = shaper.prevIn[1];
    // Chain B's outputs of the previous step, left in lane 1, right in lane 3.
    F4 previousSecond =
        lanes(0.0f, shaper.phaseSplit[0].previousB, 0.0f, shaper.phaseSplit[1].previousB);
#ifdef LANES_SPLITTER_EIGHT
    __m256 x[kSections], y[kSections], coefs[kSections];
    for (int k = 0; k < kSections; ++k) {
        x[k] =
            _mm256_set_m128(_mm_load_ps(mem.lanes->splitX1[k]), _mm_load_ps(mem.lanes->splitX2[k]));
        y[k] =
            _mm256_set_m128(_mm_load_ps(mem.lanes->splitY1[k]), _mm_load_ps(mem.lanes->splitY2[k]));
        const __m128 c4 = stage_detail::splitterCoefs(k).v;
        coefs[k] = _mm256_set_m128(c4, c4);
    }
#else
    F4 x1[kSections], x2[kSections], y1[kSections], y2[kSections];
    for (int k = 0; k < kSections; ++k) {
        x1[k] = load(mem.lanes->splitX1[k]);
        x2[k] = load(mem.lanes->splitX2[k]);
        y1[k] = load(mem.lanes->splitY1[k]);
        y2[k] = load(mem.lanes->splitY2[k]);
    }
#endif
    for (int32_t j = 0; j < c.count; ++j) {
        if (!c.shaperOn[j]) continue;
        const float driveGain = shaperDriveGain(c.drive[j], s.shapeMode);
        const float highL = c.highL[j], highR = c.highR[j];
        const float midL = (highL + prevInL) * 0.5f;
        const float midR = (highR + prevInR) * 0.5f;
        prevInL = highL;
        prevInR = highR;

        const float firstL = midL * driveGain, firstR = midR * driveGain;
        const float secondL = highL * driveGain, secondR = highR * driveGain;
#ifdef LANES_SPLITTER_EIGHT
        __m256 in =
            _mm256_setr_ps(firstL, firstL, firstR, firstR, secondL, secondL, secondR, secondR);
        for (int k = 0; k < kSections; ++k) {
            const __m256 out =
                _mm256_add_ps(_mm256_mul_ps(coefs[k], _mm256_sub_ps(in, y[k])), x[k]);
            x[k] = in;
            y[k] = out;
            in = out;
        }
        const F4 first = {_mm256_castps256_ps128(in)};
        const F4 second = {_mm256_extractf128_ps(in, 1)};
#else
        F4 first = lanes(firstL, firstL, firstR, firstR);
        F4 second = lanes(secondL, secondL, secondR, secondR);
        for (int k = 0; k < kSections; ++k) {
            const F4 coefs = stage_detail::splitterCoefs(k);
            const F4 out1 = coefs * (first - y2[k]) + x2[k];
            const F4 out2 = coefs * (second - y1[k]) + x1[k];
            x2[k] = first;
            x1[k] = second;
            y2[k] = out1;
            y1[k] = out2;
            first = out1;
            second = out2;
        }
#endif
        // Each pack's lanes are left A, left B, right A, right B.
        store(re + 4 * count, {_mm_shuffle_ps(first.v, second.v, _MM_SHUFFLE(2, 0, 2, 0))});
        store(im + 4 * count, {_mm_shuffle_ps(previousSecond.v, first.v, _MM_SHUFFLE(3, 1, 3, 1))});
        previousSecond = second;
        sample[count++] = j;
    }
#ifdef LANES_SPLITTER_EIGHT
    for (int k = 0; k < kSections; ++k) {
        _mm_store_ps(mem.lanes->splitX2[k], _mm256_castps256_ps128(x[k]));
        _mm_store_ps(mem.lanes->splitX1[k], _mm256_extractf128_ps(x[k], 1));
        _mm_store_ps(mem.lanes->splitY2[k], _mm256_castps256_ps128(y[k]));
        _mm_store_ps(mem.lanes->splitY1[k], _mm256_extractf128_ps(y[k], 1));
    }
#else
    for (int k = 0; k < kSections; ++k) {
        store(mem.lanes->splitX1[k], x1[k]);
        store(mem.lanes->splitX2[k], x2[k]);
        store(mem.lanes->splitY1[k], y1[k]);
        store(mem.lanes->splitY2[k], y2[k]);
    }
#endif
    shaper.prevIn[0] = prevInL;
    shaper.prevIn[1] = prevInR;
    alignas(16) float secondOut[4];
    store(secondOut, previousSecond);
    shaper.phaseSplit[0].previousB = secondOut[1];
    shaper.phaseSplit[1].previousB = secondOut[3];
    if (count == 0) {
        between();
        later();
        return;
    }

    // The phase of every evaluation, and the polygon in its direction.
    alignas(32) float phase[4 * kStageChunk];
    atan2LanesArray(im, re, phase, 4 * count);
    RadiusBatch radii;
    int32_t lowerEntry[kStageChunk], upperEntry[kStageChunk];
    SideMorph morph[kStageChunk];
    int32_t entries = 0;
    for (int32_t e = 0; e < count; ++e) {
        const int32_t j = sample[e];
        const float angleR = c.angle[j] + s.stereoAngle;
        const F4 direction = load(phase + 4 * e) + lanes(c.angle[j], angleR, c.angle[j], angleR);
        morph[e] = sideMorph(c.sides[j]);
        lowerEntry[e] = upperEntry[e] = entries;
        radii.put(entries++, direction, morph[e].lower, c.star[j]);
        if (morph[e].blends) {
            upperEntry[e] = entries;
            radii.put(entries++, direction, morph[e].upper, c.star[j]);
        }
    }
    radii.count = entries;
    radiiFast(radii);
    between();

    // The magnitude limited (or folded) against the radius.
    alignas(32) float mag[4 * kStageChunk];
    alignas(32) float radius[4 * kStageChunk];
    alignas(32) float limit[4 * kStageChunk];
    alignas(32) float limited[4 * kStageChunk];
    const bool fold = s.shapeMode == ShapeMode::StarFold;
    for (int32_t e = 0; e < count; ++e) {
        const F4 r = load(re + 4 * e), i = load(im + 4 * e);
        // The tiny offset keeps the magnitude positive, so silence divides cleanly to silence.
        const F4 m = sqrt(r * r + i * i + splat(1e-10f));
        const F4 rad =
            blendRadii(radii.result(lowerEntry[e]), radii.result(upperEntry[e]), morph[e]);
        const F4 q = m / stdMax(rad, splat(kShaperRadiusFloor));
        store(mag + 4 * e, m);
        store(radius + 4 * e, rad);
        store(limit + 4 * e, fold ? stdMin(q, splat(kFoldLimit)) * splat(kFoldGain) : q);
    }
    if (fold)
        sinLanesArray(limit, limited, 4 * count);
    else
        tanhLanesArray(limit, limited, 4 * count);
    later();

    // Back on the in-phase axis; per channel the mean of the two steps, the DC blocker and
    // the Drive blend.
    for (int32_t e = 0; e < count; ++e) {
        const int32_t j = sample[e];
        alignas(16) float shaped[4];
        store(shaped, load(radius + 4 * e) * load(limited + 4 * e) *
                          (load(re + 4 * e) / load(mag + 4 * e)) *
                          splat(shaperOutputScale(c.drive[j])));
        const float drive = c.drive[j];
        const float high[2] = {c.highL[j], c.highR[j]};
        float wet[2];
        for (int ch = 0; ch < 2; ++ch) {
            const float y = (shaped[ch] + shaped[ch + 2]) * 0.5f;
            const float d = y - shaper.dcIn[ch] + kShaperDcPole * shaper.dcOut[ch];
            shaper.dcIn[ch] = y;
            shaper.dcOut[ch] = d;
            wet[ch] = (1.0f - drive) * high[ch] + drive * d;
        }
        c.wetL[j] = wet[0];
        c.wetR[j] = wet[1];
    }
}

void shapeChunk(FastStageMemory& mem, StageChunk& c, const StageSettings& s) {
    shapeChunkWith(
        mem, c, s, [] {}, [] {});
}

void retune(FastStageMemory& mem, float tune) {
    const float period = chamberPeriod(mem.chamber->sampleRate, tune);
    for (int i = 0; i < Chamber::kLines; ++i)
        mem.lanes->scaledPeriod[i] = period * Chamber::kRatios[i];
    mem.lanes->periodTune = tune;
}

// The chamber over one chunk; with kShapeFirst, the shaper too. The chamber's radius bounds
// and line reads depend only on the frame's values and the lines, not on the shaper's
// output, so they go in the middle of the shaper's work (the bounds once its own radii are
// known, the reads once its magnitudes are limited): in a short chunk their chains of steps
// then run beside the shaper's instead of after it. The places are measured choices;
// one-frame blocks ran fastest with them there.
template <bool kShapeFirst>
void resonateChunkWith(FastStageMemory& mem, StageChunk& c, const StageSettings& s) {
    WaveguideChamber& chamber = *mem.chamber;
    const float fb = chamberFeedbackGain(s.decay);
    const float g = chamberDampingCoefficient(s.damp, s.shapeMode);
    const F4 stereoTurn =
        lanes(0.0f, s.stereo * Chamber::kStereoEdgeTurn, 0.0f, s.stereo * Chamber::kStereoEdgeTurn);
    const F4 offsets[2] = {stage_detail::edgeOffsets(0), stage_detail::edgeOffsets(4)};

    // The polygon radius in each edge's direction (odd edges turned by Stereo; adding zero
    // leaves the even ones as they are) sets the line length targets. It depends only on
    // the frame's values, so all of the chunk's radii are bounded together. Entries per
    // sample: lines 0-3 and 4-7 at the lower side count, then (where the blend needs them)
    // at the upper one.
    int32_t sample[kStageChunk];
    int32_t count = 0;
    RadiusBatch radii;
    int32_t entries = 0;
    int32_t firstEntry[kStageChunk];
    SideMorph morph[kStageChunk];
    SideMorph m{}; // the latest sample's
    float star[kStageChunk];
    alignas(32) float period[8 * kStageChunk];
    alignas(32) float lineInL[kStageChunk], lineInR[kStageChunk];
    for (int32_t j = 0; j < c.count; ++j) {
        if (!c.chamberOn[j]) continue;
        // The period follows only the tune; a NaN tune never matches and is recomputed.
        if (!(c.tune[j] == mem.lanes->periodTune)) retune(mem, c.tune[j]);
        store(period + 8 * count, load(mem.lanes->scaledPeriod));
        store(period + 8 * count + 4, load(mem.lanes->scaledPeriod + 4));
        const float sides = std::clamp(c.sides[j], float(kFewestSides), float(kMostSides));
        // A sample whose polygon is the previous one's, bit for bit (a settled state), shares
        // its radius entries.
        const bool same = count > 0 && sameBits(c.angle[j], c.angle[sample[count - 1]]) &&
                          sameBits(sides, std::clamp(c.sides[sample[count - 1]],
                                                     float(kFewestSides), float(kMostSides))) &&
                          sameBits(c.star[j], star[count - 1]);
        if (same) {
            firstEntry[count] = firstEntry[count - 1];
        } else {
            m = sideMorph(sides);
            const F4 edge03 = (offsets[0] + splat(c.angle[j])) + stereoTurn;
            const F4 edge47 = (offsets[1] + splat(c.angle[j])) + stereoTurn;
            firstEntry[count] = entries;
            radii.put(entries++, edge03, m.lower, c.star[j]);
            radii.put(entries++, edge47, m.lower, c.star[j]);
            if (m.blends) {
                radii.put(entries++, edge03, m.upper, c.star[j]);
                radii.put(entries++, edge47, m.upper, c.star[j]);
            }
        }
        // Field by field from registers: a copy of the record through memory would load it
        // whole from the single stores that made it, and wait for them.
        morph[count].lower = m.lower;
        morph[count].upper = m.upper;
        morph[count].blends = m.blends;
        morph[count].t2 = m.t2;
        morph[count].curve = m.curve;
        star[count] = c.star[j];
        sample[count++] = j;
    }
    radii.count = entries;

    static_assert(kStageChunk <= ChamberRun::kMaxCount, "a chunk fits one chamber run");
    alignas(32) float lineOutL[kStageChunk], lineOutR[kStageChunk];
    alignas(32) float scratch[16 * kStageChunk];
    ChamberRun run;
    run.chamber = &chamber;
    run.count = count;
    run.feedback = fb;
    run.damping = g;
    run.period = period;
    run.radii = &radii;
    run.firstEntry = firstEntry;
    run.morph = morph;
    run.star = star;
    run.inL = lineInL;
    run.inR = lineInR;
    run.outL = lineOutL;
    run.outR = lineOutR;
    run.scratch = scratch;
    // The bounds and the line reads need no input.
    auto bound = [&radii, count] {
        if (count > 0) boundRadii(radii);
    };
    auto read = [&run, count] {
        if (count > 0) chamberLines(run);
    };
    if (kShapeFirst) {
        shapeChunkWith(mem, c, s, bound, read);
    } else {
        bound();
        read();
    }
    if (count == 0) return;
    for (int32_t e = 0; e < count; ++e) {
        lineInL[e] = c.wetL[sample[e]];
        lineInR[e] = c.wetR[sample[e]];
    }
    chamberMix(run);
    ceilingIntoLines(run);
    for (int32_t e = 0; e < count; ++e) {
        c.chamberL[sample[e]] = lineOutL[e];
        c.chamberR[sample[e]] = lineOutR[e];
    }
}

void resonateChunk(FastStageMemory& mem, StageChunk& c, const StageSettings& s) {
    resonateChunkWith<false>(mem, c, s);
}

// The shaper, then the chamber, over one chunk.
void shapeAndResonateChunk(FastStageMemory& mem, StageChunk& c, const StageSettings& s) {
    resonateChunkWith<true>(mem, c, s);
}

void matchChunk(FastStageMemory& mem, const float* dryL, const float* dryR, float* wetL,
                float* wetR, int32_t count) {
    LoudnessMatcher& matcher = *mem.matcher;
    using Matcher = LoudnessMatcher;
    // The K-weighting filters, sample by sample, the dry and the wet pair each as one pair
    // of lanes; then both power followers.
    // Each stage's output is rounded to float, like the signal around it. The filter states
    // stay in registers for the chunk.
    D2 z1[4], z2[4];
    for (int f = 0; f < 4; ++f) {
        z1[f] = {_mm_load_pd(mem.lanes->filterZ1[f])};
        z2[f] = {_mm_load_pd(mem.lanes->filterZ2[f])};
    }
    auto weigh = [&z1, &z2](D2 x, int shelf, const Biquad& shelfStage,
                            const Biquad& highPassStage) {
        const D2 shelved = stage_detail::roundedToFloat(
            stage_detail::runSectionPair(shelfStage, x, z1[shelf], z2[shelf]));
        return _mm_cvtpd_ps(
            stage_detail::runSectionPair(highPassStage, shelved, z1[shelf + 1], z2[shelf + 1]).v);
    };
    alignas(16) float dryPower[kStageChunk + 3];
    alignas(16) float wetPower[kStageChunk + 3];
    float dry = matcher.dryPower, wet = matcher.wetPower;
    for (int32_t j = 0; j < count; ++j) {
        const __m128 k = weigh(D2{_mm_setr_pd(dryL[j], dryR[j])}, stage_detail::kDryShelf,
                               matcher.dryShelf, matcher.dryHighPass);
        const __m128 m = weigh(D2{_mm_setr_pd(wetL[j], wetR[j])}, stage_detail::kWetShelf,
                               matcher.wetShelf, matcher.wetHighPass);
        alignas(16) float kv[4], mv[4];
        _mm_store_ps(kv, k);
        _mm_store_ps(mv, m);
        dry += ((kv[0] * kv[0] + kv[1] * kv[1]) * 0.5f - dry) * matcher.powerCoef;
        wet += ((mv[0] * mv[0] + mv[1] * mv[1]) * 0.5f - wet) * matcher.powerCoef;
        dryPower[j] = dry;
        wetPower[j] = wet;
    }
    matcher.dryPower = dry;
    matcher.wetPower = wet;
    for (int f = 0; f < 4; ++f) {
        _mm_store_pd(mem.lanes->filterZ1[f], z1[f].v);
        _mm_store_pd(mem.lanes->filterZ2[f], z2[f].v);
    }
    for (int32_t j = count; j < kStageChunk + 3; ++j)
        dryPower[j] = wetPower[j] = 0.0f;

    // Each sample's target, four at a time: the RMS ratio (limited, a NaN let through to the
    // finiteness guard), unity near silence, or else the current gain (held).
    alignas(16) float ratio[kStageChunk + 3];
    alignas(16) float hold[kStageChunk + 3];
    for (int32_t j = 0; j < count; j += 4) {
        // A NaN power counts as silence here; only a reset repairs the stored value.
        auto rms = [](F4 power) { return sqrt(select(splat(0.0f) < power, power, splat(0.0f))); };
        // A lone sample's powers go from the registers: loaded as a pack, they would wait for
        // the single stores that made them to retire.
        const bool lone = count == 1;
        const F4 dryRms = rms(lone ? lanes(dry, 0.0f, 0.0f, 0.0f) : load(dryPower + j));
        const F4 wetRms = rms(lone ? lanes(wet, 0.0f, 0.0f, 0.0f) : load(wetPower + j));
        const F4 limited = dryRms / wetRms;
        const F4 low = splat(Matcher::kMinGain), high = splat(Matcher::kMaxGain);
        const F4 ratioGain = select(limited < low, low, select(high < limited, high, limited));
        const F4 matched =
            (splat(Matcher::kMatchDryRms) <= dryRms) & (splat(Matcher::kMatchWetRms) <= wetRms);
        const F4 unity = dryRms < splat(Matcher::kUnityDryRms);
        store(ratio + j, select(matched, ratioGain, splat(1.0f)));
        store(hold + j, select(matched | unity, splat(0.0f), splat(1.0f)));
    }

    // The gain glide, sample by sample, applied to the wet pair.
    float gain = matcher.gain;
    for (int32_t j = 0; j < count; ++j) {
        const float target = hold[j] != 0.0f ? gain : ratio[j];
        gain += (target - gain) * matcher.gainCoef;
        if (!std::isfinite(gain)) gain = 1.0f;
        wetL[j] *= gain;
        wetR[j] *= gain;
    }
    matcher.gain = gain;
}
