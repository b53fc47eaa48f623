// The lane kernels for processors with AVX-512 (F, DQ, BW and VL): sixteen float lanes,
// eight double lanes, fused multiply-adds in the double kernels. Only this file is built for
// those instructions, and it runs only after the processor has been asked. The chamber's
// eight lines fill only half a pack, so their loop is the AVX2 build's.
#include "LaneKernels.h"

#include "EngineStages.h"

#include "PolygonContour.h"

#include <algorithm>
#include <cmath>
#include <cpuid.h>
#include <cstring>
#include <immintrin.h>

namespace {

// AVX-512 F, DQ, BW and VL next to AVX2 and FMA, and the operating system saving the mask
// and 512-bit registers.
bool processorHasAvx512Lanes() {
    if (!wideLaneKernels()) return false; // AVX2, FMA and the AVX state
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0xe6) != 0xe6) return false; // SSE, AVX, opmask and both ZMM parts
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    constexpr unsigned kF = 1u << 16, kDQ = 1u << 17, kBW = 1u << 30, kVL = 1u << 31;
    return (ebx & (kF | kDQ | kBW | kVL)) == (kF | kDQ | kBW | kVL);
}

} // namespace

// Everything from here on is built for AVX-512. Products and sums are never contracted:
// only the explicit mulAdd of the double kernels fuses.
#if defined(__clang__)
#pragma clang attribute push(                                                                      \
    __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma"))), apply_to = function)
#pragma clang fp contract(off)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")
#pragma GCC optimize("fp-contract=off")
// GCC 12's own AVX-512 intrinsics start some results from a deliberately undefined value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace lanes_avx512 {

struct F16 {
    __m512 v;
};
struct D8 {
    __m512d v;
};
struct I16 {
    __m512i v;
};
using FP = F16;
using DP = D8;
using IP = I16;
constexpr int32_t kFloatLanes = 16;
constexpr int kAllLanes = 0xffff;

// Comparisons give mask registers: lanes combine, select and count from them directly.
struct MF {
    __mmask16 m;
};
struct MD {
    __mmask8 m;
};
inline MF operator&(MF a, MF b) {
    return {__mmask16(a.m & b.m)};
}
inline MF operator|(MF a, MF b) {
    return {__mmask16(a.m | b.m)};
}
inline int laneMask(MF m) {
    return m.m;
}
inline MF select(MF mask, MF a, MF b) {
    return {__mmask16((mask.m & a.m) | (~mask.m & b.m))};
}
// Mask bits as a lane mask (the other builds' all-ones lanes): here the same register.
inline MF laneBits(int mask) {
    return {__mmask16(mask)};
}
inline MF asMask(MF mask) {
    return mask;
}
inline MF asIntMask(MF mask) {
    return mask;
}

inline FP splatF(float x) {
    return {_mm512_set1_ps(x)};
}
inline DP splatD(double x) {
    return {_mm512_set1_pd(x)};
}
inline IP splatI(int32_t x) {
    return {_mm512_set1_epi32(x)};
}
// Lanes beyond `lanes` (a multiple of 4) read as zero and are not written.
inline __mmask16 firstLanes(int32_t lanes) {
    return __mmask16((1u << lanes) - 1u);
}
// A short chunk's four or eight lanes go as plain loads and stores of that width: a masked
// access waits for the stores before it to retire where a plain one takes their data on.
// Eight are loaded as two halves, since batch entries are stored four floats at a time and
// one wider load would wait for them likewise.
inline FP loadF(const float* p, int32_t lanes) {
    if (lanes >= 16) return {_mm512_loadu_ps(p)};
    if (lanes == 4) return {_mm512_zextps128_ps512(_mm_loadu_ps(p))};
    if (lanes == 8)
        return {_mm512_zextps256_ps512(
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1))};
    return {_mm512_maskz_loadu_ps(firstLanes(lanes), p)};
}
inline void storeF(float* p, FP x, int32_t lanes) {
    if (lanes >= 16)
        _mm512_storeu_ps(p, x.v);
    else if (lanes == 4)
        _mm_storeu_ps(p, _mm512_castps512_ps128(x.v));
    else if (lanes == 8)
        _mm256_storeu_ps(p, _mm512_castps512_ps256(x.v));
    else
        _mm512_mask_storeu_ps(p, firstLanes(lanes), x.v);
}
// Four batch entries per pack.
inline FP entryF(const float (&values)[4]) {
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128 four = _mm_setr_ps(values[0], values[1], values[2], values[3]);
    return {_mm512_permutexvar_ps(spread, _mm512_castps128_ps512(four))};
}
// Rows are often shared by neighbouring entries (a chamber sample's lines 0-3 and 4-7 at one
// side count, or two samples at one count), and a shared row is one broadcast load.
inline FP entryF(const float* const* rows) {
    auto row = [](const float* p) { return _mm_load_ps(p); };
    if (rows[0] == rows[1] && rows[2] == rows[3]) {
        if (rows[0] == rows[2]) return {_mm512_broadcast_f32x4(row(rows[0]))};
        return {_mm512_insertf32x8(
            _mm512_castps256_ps512(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(rows[0]))),
            _mm256_broadcast_ps(reinterpret_cast<const __m128*>(rows[2])), 1)};
    }
    __m512 x = _mm512_castps128_ps512(row(rows[0]));
    x = _mm512_insertf32x4(x, row(rows[1]), 1);
    x = _mm512_insertf32x4(x, row(rows[2]), 2);
    return {_mm512_insertf32x4(x, row(rows[3]), 3)};
}

// Side-count constants come from a register: each lane picks its count's value from the
// field's row of sixteen, in place of loading and combining a row of four per entry.
#define LANES_SIDE_COLUMNS
// The four values go into a register one by one: stored singly and loaded as a pack they
// would wait for the stores to retire (a load wider than the stores that made it).
inline IP entryI(const int32_t (&values)[4]) {
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i four = _mm_setr_epi32(values[0], values[1], values[2], values[3]);
    return {_mm512_permutexvar_epi32(spread, _mm512_castsi128_si512(four))};
}
inline FP sideColumn(IP sides, const float (&row)[16]) {
    return {_mm512_permutexvar_ps(sides.v, _mm512_load_ps(row))};
}

inline FP operator+(FP a, FP b) {
    return {_mm512_add_ps(a.v, b.v)};
}
inline FP operator-(FP a, FP b) {
    return {_mm512_sub_ps(a.v, b.v)};
}
inline FP operator*(FP a, FP b) {
    return {_mm512_mul_ps(a.v, b.v)};
}
inline FP operator/(FP a, FP b) {
    return {_mm512_div_ps(a.v, b.v)};
}
inline MF operator<(FP a, FP b) {
    return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)};
}
inline MF operator<=(FP a, FP b) {
    return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LE_OQ)};
}
inline FP operator&(FP a, FP b) {
    return {_mm512_and_ps(a.v, b.v)};
}
inline FP operator|(FP a, FP b) {
    return {_mm512_or_ps(a.v, b.v)};
}
inline FP select(MF mask, FP a, FP b) {
    return {_mm512_mask_blend_ps(mask.m, b.v, a.v)};
}
// std::max(a, b) is (a < b) ? b : a; maxps(x, y) is (x > y) ? x : y.
inline FP stdMax(FP a, FP b) {
    return {_mm512_max_ps(b.v, a.v)};
}
inline FP stdMin(FP a, FP b) {
    return {_mm512_min_ps(b.v, a.v)};
}
inline FP abs(FP x) {
    return {_mm512_andnot_ps(_mm512_set1_ps(-0.0f), x.v)};
}
inline FP signBit(FP x) {
    return {_mm512_and_ps(_mm512_set1_ps(-0.0f), x.v)};
}
// The spacing of floats at x's binade (x normal).
inline FP lastPlace(FP x) {
    const __m512 exponent = _mm512_and_ps(x.v, _mm512_castsi512_ps(_mm512_set1_epi32(0x7f800000)));
    return {_mm512_mul_ps(exponent, _mm512_set1_ps(1.1920929e-07f))};
}
inline MF negativeMask(FP x) {
    return {_mm512_movepi32_mask(_mm512_castps_si512(x.v))};
}
inline IP truncateToInt(FP x) {
    return {_mm512_cvttps_epi32(x.v)};
}
inline FP toFloat(IP i) {
    return {_mm512_cvtepi32_ps(i.v)};
}

// The nearest whole number (the rounding mode's), and 2^k from the exponent field for
// whole k within -126..127.
inline IP nearestInt(FP x) {
    return {_mm512_cvtps_epi32(x.v)};
}
inline FP powerOfTwoF(IP k) {
    return {
        _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_add_epi32(k.v, _mm512_set1_epi32(127)), 23))};
}
inline IP operator&(IP a, IP b) {
    return {_mm512_and_si512(a.v, b.v)};
}
inline IP operator-(IP a, IP b) {
    return {_mm512_sub_epi32(a.v, b.v)};
}
inline MF lessThan(IP a, IP b) {
    return {_mm512_cmplt_epi32_mask(a.v, b.v)};
}
inline IP selectInt(MF mask, IP a, IP b) {
    return {_mm512_mask_blend_epi32(mask.m, b.v, a.v)};
}

inline DP operator+(DP a, DP b) {
    return {_mm512_add_pd(a.v, b.v)};
}
inline DP operator-(DP a, DP b) {
    return {_mm512_sub_pd(a.v, b.v)};
}
inline DP operator*(DP a, DP b) {
    return {_mm512_mul_pd(a.v, b.v)};
}
inline DP operator/(DP a, DP b) {
    return {_mm512_div_pd(a.v, b.v)};
}
inline MD operator<(DP a, DP b) {
    return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)};
}
inline DP operator|(DP a, DP b) {
    return {_mm512_or_pd(a.v, b.v)};
}
inline DP select(MD mask, DP a, DP b) {
    return {_mm512_mask_blend_pd(mask.m, b.v, a.v)};
}
inline DP abs(DP x) {
    return {_mm512_andnot_pd(_mm512_set1_pd(-0.0), x.v)};
}
inline DP signOf(DP x) {
    return {_mm512_and_pd(_mm512_set1_pd(-0.0), x.v)};
}
inline DP mulAdd(DP a, DP b, DP c) {
    return {_mm512_fmadd_pd(a.v, b.v, c.v)};
}
inline FP mulAddF(FP a, FP b, FP c) {
    return {_mm512_fmadd_ps(a.v, b.v, c.v)};
}

inline IP lowWords(DP low, DP high) {
    const __m256i lowWords = _mm512_cvtepi64_epi32(_mm512_castpd_si512(low.v));
    const __m256i highWords = _mm512_cvtepi64_epi32(_mm512_castpd_si512(high.v));
    return {_mm512_inserti64x4(_mm512_castsi256_si512(lowWords), highWords, 1)};
}
inline DP lowAsDouble(FP x) {
    return {_mm512_cvtps_pd(_mm512_castps512_ps256(x.v))};
}
inline DP highAsDouble(FP x) {
    return {_mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(x.v), 1)))};
}
inline FP toFloat(DP low, DP high) {
    const __m256 lowFloats = _mm512_cvtpd_ps(low.v);
    const __m256 highFloats = _mm512_cvtpd_ps(high.v);
    return {_mm512_insertf32x8(_mm512_castps256_ps512(lowFloats), highFloats, 1)};
}

// The soft ceiling's values of a chamber run (sample by sample, eight lines each) into the
// lines: each line's values gathered from every eighth, scaled and stored in one go. False
// (nothing written) where a line's run wraps past its end, or is too short to gain by it.
constexpr int32_t kShortestGatheredRun = 4;
inline bool writeCeilingRuns(WaveguideChamber& chamber, const float* ceiling, int32_t count) {
    using Chamber = WaveguideChamber;
    // A gather costs more than the handful of single stores of a short run.
    if (count < kShortestGatheredRun) return false;
    for (int line = 0; line < Chamber::kLines; ++line)
        if (chamber.writePos[line] < count) return false;
    const __mmask16 valid = firstLanes(count);
    const __m512i everyEighth =
        _mm512_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120);
    for (int line = 0; line < Chamber::kLines; ++line) {
        const __m512 values = _mm512_mask_i32gather_ps(
            _mm512_setzero_ps(), valid, _mm512_add_epi32(everyEighth, _mm512_set1_epi32(line)),
            ceiling, 4);
        _mm512_mask_storeu_ps(&chamber.lines[line][chamber.writePos[line] - count], valid,
                              _mm512_mul_ps(values, _mm512_set1_ps(Chamber::kClipCeiling)));
    }
    return true;
}
#define LANES_CEILING_WRITE

// The chamber's line loop, from the AVX2 build (which is present wherever this one is).
inline void chamberLines(const ChamberRun& run) {
    wideLaneKernels()->chamberLines(run);
}
inline void chamberMix(const ChamberRun& run) {
    wideLaneKernels()->chamberMix(run);
}

#define LANES_CHAMBER_ELSEWHERE
#include "LaneKernels.inl"
#undef LANES_CHAMBER_ELSEWHERE
// The stages after the kernels they call.
// The shaper's phase splitters run both of their steps in one eight-lane register.
#define LANES_SPLITTER_EIGHT
#include "FastStages.inl"
#undef LANES_SPLITTER_EIGHT
#undef LANES_SIDE_COLUMNS
#undef LANES_CEILING_WRITE

} // namespace lanes_avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

namespace {
const LaneKernels kAvx512LaneKernels = {
    "avx512",
    lanes_avx512::cosLanesArray,
    lanes_avx512::cosAsLibraryArray,
    lanes_avx512::sinLanesArray,
    lanes_avx512::tanhLanesArray,
    lanes_avx512::atan2LanesArray,
    lanes_avx512::radiiFast,
    lanes_avx512::radiiAsLibrary,
    lanes_avx512::boundRadii,
    lanes_avx512::chamberLines,
    lanes_avx512::chamberMix,
};

const FastStageWork kAvx512StageWork = {
    "avx512",
    lanes_avx512::shapeChunk,
    lanes_avx512::resonateChunk,
    lanes_avx512::matchChunk,
    lanes_avx512::shapeAndResonateChunk,
};

bool avx512LanesAvailable() {
    static const bool available = processorHasAvx512Lanes();
    return available;
}
} // namespace

const LaneKernels* avx512LaneKernels() {
    return avx512LanesAvailable() ? &kAvx512LaneKernels : nullptr;
}

const FastStageWork* avx512StageWork() {
    return avx512LanesAvailable() ? &kAvx512StageWork : nullptr;
}
