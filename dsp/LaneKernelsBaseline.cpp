// The lane kernels for every x86-64 processor: SSE2, four float lanes, no fused
// multiply-add.
#include "LaneKernels.h"

#include "EngineStages.h"

#include "FastMath.h"
#include "PolygonContour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr FlagPatterns makeFlagPatterns() {
    FlagPatterns table{};
    for (int mask = 0; mask < 256; ++mask) {
        FlagPattern& p = table.byMask[mask];
        for (int lane = 0; lane < 8; ++lane)
            if (mask & (1 << lane)) p.lanes[p.count++] = uint8_t(lane);
    }
    return table;
}
} // namespace

constexpr FlagPatterns kFlagPatterns = makeFlagPatterns();

namespace lanes_baseline {

using namespace fastmath;
using FP = F4;
using DP = D2;
using IP = I4;
constexpr int32_t kFloatLanes = 4;
constexpr int kAllLanes = 0xf;

inline FP splatF(float x) {
    return splat(x);
}
inline DP splatD(double x) {
    return splatDouble(x);
}
inline IP splatI(int32_t x) {
    return splatInt(x);
}
inline FP loadF(const float* p, int32_t) {
    return load(p);
}
inline void storeF(float* p, FP x, int32_t) {
    store(p, x);
}
// One batch entry per pack.
inline FP entryF(const float (&values)[1]) {
    return splat(values[0]);
}
inline FP entryF(const float* const* rows) {
    return {_mm_load_ps(rows[0])};
}
inline DP mulAdd(DP a, DP b, DP c) {
    return a * b + c;
}
inline FP mulAddF(FP a, FP b, FP c) {
    return a * b + c;
}
// Lane mask bits as all-ones lanes.
inline IP laneBits(int mask) {
    return {
        _mm_setr_epi32(-(mask & 1), -((mask >> 1) & 1), -((mask >> 2) & 1), -((mask >> 3) & 1))};
}
inline DP operator|(DP a, DP b) {
    return {_mm_or_pd(a.v, b.v)};
}
inline DP signOf(DP x) {
    return {_mm_and_pd(x.v, _mm_set1_pd(-0.0))};
}
// The nearest whole number (the rounding mode's), and 2^k from the exponent field for
// whole k within -126..127.
inline IP nearestInt(FP x) {
    return {_mm_cvtps_epi32(x.v)};
}
inline FP powerOfTwoF(IP k) {
    return {_mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(k.v, _mm_set1_epi32(127)), 23))};
}
inline IP lowWords(DP low, DP high) {
    return {_mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(low.v), _mm_castpd_ps(high.v), _MM_SHUFFLE(2, 0, 2, 0)))};
}
inline IP operator-(IP a, IP b) {
    return {_mm_sub_epi32(a.v, b.v)};
}
inline IP lessThan(IP a, IP b) {
    return {_mm_cmplt_epi32(a.v, b.v)};
}
inline IP selectInt(IP mask, IP a, IP b) {
    return {_mm_or_si128(_mm_and_si128(mask.v, a.v), _mm_andnot_si128(mask.v, b.v))};
}
inline IP asIntMask(FP mask) {
    return {_mm_castps_si128(mask.v)};
}
inline FP asMask(IP mask) {
    return {_mm_castsi128_ps(mask.v)};
}
// The spacing of floats at x's binade (x normal).
inline FP lastPlace(FP x) {
    const __m128 exponent = _mm_and_ps(x.v, _mm_castsi128_ps(_mm_set1_epi32(0x7f800000)));
    return {_mm_mul_ps(exponent, _mm_set1_ps(1.1920929e-07f))};
}
inline FP negativeMask(FP x) {
    return {_mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(x.v), 31))};
}

inline IP loadI(const int32_t* p) {
    return loadInt(p);
}
inline void storeI(int32_t* p, IP x) {
    storeInt(p, x);
}

// Linear interpolation between neighbouring samples of lines first..first+3.
inline FP readLines(const WaveguideChamber& chamber, int first, IP index, FP frac) {
    alignas(16) int32_t j[4];
    storeInt(j, index);
    alignas(16) float here[4];
    alignas(16) float next[4];
    for (int k = 0; k < 4; ++k) {
        here[k] = chamber.lines[first + k][j[k]];
        next[k] = chamber.lines[first + k][(j[k] + 1) & WaveguideChamber::kIndexMask];
    }
    const F4 a = load(here);
    return a + frac * (load(next) - a);
}

// The unscaled Hadamard transform as the scalar butterfly does it: pairs, pairs of pairs,
// then the halves (x + (-y) is exactly x - y).
inline FP butterflyPairs(FP x) {
    const F4 first = {_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(2, 2, 0, 0))};
    const F4 second = {_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 3, 1, 1))};
    return first + (second ^ lanes(0.0f, -0.0f, 0.0f, -0.0f));
}
inline FP butterflyHalves(FP x) {
    const F4 first = {_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(1, 0, 1, 0))};
    const F4 second = {_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 2, 3, 2))};
    return first + (second ^ lanes(0.0f, 0.0f, -0.0f, -0.0f));
}
inline void hadamard8(const FP (&o)[2], FP (&v)[2]) {
    const F4 low = butterflyHalves(butterflyPairs(o[0]));
    const F4 high = butterflyHalves(butterflyPairs(o[1]));
    v[0] = low + high;
    v[1] = low - high;
}

// What each line takes from the input pair (WaveguideChamber::kInjectionGains).
inline void injection(float inL, float inR, FP (&injected)[2]) {
    const float sum = inL + inR, difference = inL - inR;
    injected[0] = lanes(inL, inR, sum, difference) * load(WaveguideChamber::kInjectionGains);
    injected[1] = lanes(inR, inL, difference, sum) * load(WaveguideChamber::kInjectionGains + 4);
}

#include "LaneKernels.inl"
// The stages after the kernels they call.
#include "FastStages.inl"

} // namespace lanes_baseline

const LaneKernels kBaselineLaneKernels = {
    "sse2",
    lanes_baseline::cosLanesArray,
    lanes_baseline::cosAsLibraryArray,
    lanes_baseline::sinLanesArray,
    lanes_baseline::tanhLanesArray,
    lanes_baseline::atan2LanesArray,
    lanes_baseline::radiiFast,
    lanes_baseline::radiiAsLibrary,
    lanes_baseline::boundRadii,
    lanes_baseline::chamberLines,
    lanes_baseline::chamberMix,
};

const FastStageWork kBaselineStageWork = {
    "sse2",
    lanes_baseline::shapeChunk,
    lanes_baseline::resonateChunk,
    lanes_baseline::matchChunk,
    lanes_baseline::shapeAndResonateChunk,
};
