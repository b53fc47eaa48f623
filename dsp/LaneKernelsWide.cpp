// The lane kernels for processors with AVX2 and FMA: eight float lanes, four double lanes,
// fused multiply-adds in the double kernels. Only this file is built for those
// instructions, and it runs only after the processor has been asked.
#include "LaneKernels.h"

#include "EngineStages.h"

#include "PolygonContour.h"

#include <algorithm>
#include <cmath>
#include <cpuid.h>
#include <cstring>
#include <immintrin.h>

namespace {

// AVX2 and FMA in the processor, and the operating system saving the wide registers.
bool processorHasWideLanes() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool fma = ecx & (1u << 12);
    const bool osSavesState = ecx & (1u << 27);
    const bool avx = ecx & (1u << 28);
    if (!fma || !osSavesState || !avx) return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0x6) != 0x6) return false; // SSE and AVX state
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return ebx & (1u << 5); // AVX2
}

} // namespace

// Everything from here on is built for AVX2 and FMA. Products and sums are never
// contracted: only the explicit mulAdd of the double kernels fuses.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#pragma clang fp contract(off)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#pragma GCC optimize("fp-contract=off")
#endif

namespace lanes_wide {

struct F8 {
    __m256 v;
};
struct D4 {
    __m256d v;
};
struct I8 {
    __m256i v;
};
using FP = F8;
using DP = D4;
using IP = I8;
constexpr int32_t kFloatLanes = 8;
constexpr int kAllLanes = 0xff;

inline FP splatF(float x) {
    return {_mm256_set1_ps(x)};
}
inline DP splatD(double x) {
    return {_mm256_set1_pd(x)};
}
// Through a float broadcast, so that a constant comes from memory in one instruction.
inline IP splatI(int32_t x) {
    float bits;
    std::memcpy(&bits, &x, sizeof bits);
    return {_mm256_castps_si256(_mm256_set1_ps(bits))};
}
// Lanes beyond `lanes` (4 or 8) read as zero and are not written.
inline FP loadF(const float* p, int32_t lanes) {
    if (lanes >= 8) return {_mm256_loadu_ps(p)};
    return {_mm256_insertf128_ps(_mm256_setzero_ps(), _mm_loadu_ps(p), 0)};
}
inline void storeF(float* p, FP x, int32_t lanes) {
    if (lanes >= 8)
        _mm256_storeu_ps(p, x.v);
    else
        _mm_storeu_ps(p, _mm256_castps256_ps128(x.v));
}
// Two batch entries per pack.
inline FP entryF(const float (&values)[2]) {
    return {_mm256_setr_m128(_mm_set1_ps(values[0]), _mm_set1_ps(values[1]))};
}
inline FP entryF(const float* const* rows) {
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(rows[0])), _mm_load_ps(rows[1]),
                                 1)};
}

inline FP operator+(FP a, FP b) {
    return {_mm256_add_ps(a.v, b.v)};
}
inline FP operator-(FP a, FP b) {
    return {_mm256_sub_ps(a.v, b.v)};
}
inline FP operator*(FP a, FP b) {
    return {_mm256_mul_ps(a.v, b.v)};
}
inline FP operator/(FP a, FP b) {
    return {_mm256_div_ps(a.v, b.v)};
}
inline FP operator<(FP a, FP b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)};
}
inline FP operator<=(FP a, FP b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)};
}
inline FP operator&(FP a, FP b) {
    return {_mm256_and_ps(a.v, b.v)};
}
inline FP operator|(FP a, FP b) {
    return {_mm256_or_ps(a.v, b.v)};
}
inline int laneMask(FP m) {
    return _mm256_movemask_ps(m.v);
}
inline FP select(FP mask, FP a, FP b) {
    return {_mm256_blendv_ps(b.v, a.v, mask.v)};
}
// std::max(a, b) is (a < b) ? b : a; maxps(x, y) is (x > y) ? x : y.
inline FP stdMax(FP a, FP b) {
    return {_mm256_max_ps(b.v, a.v)};
}
inline FP stdMin(FP a, FP b) {
    return {_mm256_min_ps(b.v, a.v)};
}
inline FP abs(FP x) {
    return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), x.v)};
}
inline FP signBit(FP x) {
    return {_mm256_and_ps(_mm256_set1_ps(-0.0f), x.v)};
}
// The spacing of floats at x's binade (x normal).
inline FP lastPlace(FP x) {
    const __m256 exponent = _mm256_and_ps(x.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7f800000)));
    return {_mm256_mul_ps(exponent, _mm256_set1_ps(1.1920929e-07f))};
}
inline FP negativeMask(FP x) {
    return {_mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(x.v), 31))};
}
inline IP truncateToInt(FP x) {
    return {_mm256_cvttps_epi32(x.v)};
}
inline FP toFloat(IP i) {
    return {_mm256_cvtepi32_ps(i.v)};
}

// The nearest whole number (the rounding mode's), and 2^k from the exponent field for
// whole k within -126..127.
inline IP nearestInt(FP x) {
    return {_mm256_cvtps_epi32(x.v)};
}
inline FP powerOfTwoF(IP k) {
    return {
        _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(k.v, _mm256_set1_epi32(127)), 23))};
}
inline IP operator&(IP a, IP b) {
    return {_mm256_and_si256(a.v, b.v)};
}
inline IP operator-(IP a, IP b) {
    return {_mm256_sub_epi32(a.v, b.v)};
}
inline IP lessThan(IP a, IP b) {
    return {_mm256_cmpgt_epi32(b.v, a.v)};
}
inline IP selectInt(IP mask, IP a, IP b) {
    return {_mm256_blendv_epi8(b.v, a.v, mask.v)};
}
inline IP asIntMask(FP mask) {
    return {_mm256_castps_si256(mask.v)};
}
inline FP asMask(IP mask) {
    return {_mm256_castsi256_ps(mask.v)};
}

inline DP operator+(DP a, DP b) {
    return {_mm256_add_pd(a.v, b.v)};
}
inline DP operator-(DP a, DP b) {
    return {_mm256_sub_pd(a.v, b.v)};
}
inline DP operator*(DP a, DP b) {
    return {_mm256_mul_pd(a.v, b.v)};
}
inline DP operator/(DP a, DP b) {
    return {_mm256_div_pd(a.v, b.v)};
}
inline DP operator<(DP a, DP b) {
    return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
}
inline DP operator|(DP a, DP b) {
    return {_mm256_or_pd(a.v, b.v)};
}
inline DP select(DP mask, DP a, DP b) {
    return {_mm256_blendv_pd(b.v, a.v, mask.v)};
}
inline DP abs(DP x) {
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), x.v)};
}
inline DP signOf(DP x) {
    return {_mm256_and_pd(_mm256_set1_pd(-0.0), x.v)};
}
inline DP mulAdd(DP a, DP b, DP c) {
    return {_mm256_fmadd_pd(a.v, b.v, c.v)};
}
inline FP mulAddF(FP a, FP b, FP c) {
    return {_mm256_fmadd_ps(a.v, b.v, c.v)};
}
inline FP operator!=(FP a, FP b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)};
}
// Lane mask bits as all-ones lanes.
inline IP laneBits(int mask) {
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return {_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(mask), bit), bit)};
}

inline IP lowWords(DP low, DP high) {
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i lowWords = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(low.v), even);
    const __m256i highWords = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(high.v), even);
    return {_mm256_permute2x128_si256(lowWords, highWords, 0x20)};
}
inline DP lowAsDouble(FP x) {
    return {_mm256_cvtps_pd(_mm256_castps256_ps128(x.v))};
}
inline DP highAsDouble(FP x) {
    return {_mm256_cvtps_pd(_mm256_extractf128_ps(x.v, 1))};
}
inline FP toFloat(DP low, DP high) {
    return {_mm256_setr_m128(_mm256_cvtpd_ps(low.v), _mm256_cvtpd_ps(high.v))};
}

inline IP loadI(const int32_t* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
}
inline void storeI(int32_t* p, IP x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x.v);
}
inline IP operator+(IP a, IP b) {
    return {_mm256_add_epi32(a.v, b.v)};
}

// Linear interpolation between neighbouring samples of all eight lines. Each line's pair
// is one 8-byte load (cheaper than two gathers); a pair that wraps past the end of its line
// (one read in 8192) is gathered instead.
inline FP readLines(const WaveguideChamber& chamber, int, IP index, FP frac) {
    using Chamber = WaveguideChamber;
    const __m256i last = _mm256_set1_epi32(Chamber::kIndexMask);
    __m256 a, b;
    if (_mm256_testz_si256(_mm256_cmpeq_epi32(index.v, last), _mm256_set1_epi32(-1))) {
        alignas(32) int32_t at[Chamber::kLines];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index.v);
        __m128 pair[Chamber::kLines];
        for (int line = 0; line < Chamber::kLines; ++line)
            pair[line] = _mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&chamber.lines[line][at[line]])));
        // Lanes a0 b0 a1 b1 | a4 b4 a5 b5 and a2 b2 a3 b3 | a6 b6 a7 b7.
        const __m256 low =
            _mm256_setr_m128(_mm_movelh_ps(pair[0], pair[1]), _mm_movelh_ps(pair[4], pair[5]));
        const __m256 high =
            _mm256_setr_m128(_mm_movelh_ps(pair[2], pair[3]), _mm_movelh_ps(pair[6], pair[7]));
        a = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    } else {
        const __m256i lineStart =
            _mm256_setr_epi32(0, 8192, 2 * 8192, 3 * 8192, 4 * 8192, 5 * 8192, 6 * 8192, 7 * 8192);
        static_assert(Chamber::kLineLength == 8192, "line starts");
        const float* base = &chamber.lines[0][0];
        const __m256i next =
            _mm256_and_si256(_mm256_add_epi32(index.v, _mm256_set1_epi32(1)), last);
        a = _mm256_i32gather_ps(base, _mm256_add_epi32(index.v, lineStart), 4);
        b = _mm256_i32gather_ps(base, _mm256_add_epi32(next, lineStart), 4);
    }
    return FP{a} + frac * (FP{b} - FP{a});
}

// The unscaled Hadamard transform as the scalar butterfly does it: pairs, pairs of pairs,
// then the halves (x + (-y) is exactly x - y).
inline void hadamard8(const FP (&o)[1], FP (&v)[1]) {
    const __m256 x = o[0].v;
    const __m256 pairs = _mm256_add_ps(
        _mm256_shuffle_ps(x, x, _MM_SHUFFLE(2, 2, 0, 0)),
        _mm256_xor_ps(_mm256_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1)),
                      _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f)));
    const __m256 quads = _mm256_add_ps(
        _mm256_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 0, 1, 0)),
        _mm256_xor_ps(_mm256_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 2, 3, 2)),
                      _mm256_setr_ps(0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f, -0.0f, -0.0f)));
    // Lanes 0-3: low + high; lanes 4-7: low - high.
    const __m256 swapped = _mm256_permute2f128_ps(quads, quads, 0x01);
    v[0] = {_mm256_blend_ps(_mm256_add_ps(quads, swapped), _mm256_sub_ps(swapped, quads), 0xf0)};
}

// What each line takes from the input pair (WaveguideChamber::kInjectionGains).
inline void injection(float inL, float inR, FP (&injected)[1]) {
    const float sum = inL + inR, difference = inL - inR;
    injected[0] = {
        _mm256_mul_ps(_mm256_setr_ps(inL, inR, sum, difference, inR, inL, difference, sum),
                      _mm256_loadu_ps(WaveguideChamber::kInjectionGains))};
}

#include "LaneKernels.inl"
// The stages after the kernels they call.
// The shaper's phase splitters run both of their steps in one eight-lane register.
#define LANES_SPLITTER_EIGHT
#include "FastStages.inl"
#undef LANES_SPLITTER_EIGHT

} // namespace lanes_wide

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {
const LaneKernels kWideLaneKernels = {
    "avx2+fma",
    lanes_wide::cosLanesArray,
    lanes_wide::cosAsLibraryArray,
    lanes_wide::sinLanesArray,
    lanes_wide::tanhLanesArray,
    lanes_wide::atan2LanesArray,
    lanes_wide::radiiFast,
    lanes_wide::radiiAsLibrary,
    lanes_wide::boundRadii,
    lanes_wide::chamberLines,
    lanes_wide::chamberMix,
};

const FastStageWork kWideStageWork = {
    "avx2+fma",
    lanes_wide::shapeChunk,
    lanes_wide::resonateChunk,
    lanes_wide::matchChunk,
    lanes_wide::shapeAndResonateChunk,
};

bool wideLanesAvailable() {
    static const bool available = processorHasWideLanes();
    return available;
}
} // namespace

const LaneKernels* wideLaneKernels() {
    return wideLanesAvailable() ? &kWideLaneKernels : nullptr;
}

const FastStageWork* wideStageWork() {
    return wideLanesAvailable() ? &kWideStageWork : nullptr;
}
