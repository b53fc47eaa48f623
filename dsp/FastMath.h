#pragma once
// Lane arithmetic of the fast engine stages: four float lanes, two double lanes and four
// int lanes of SSE2, which every x86-64 processor has. The elementary functions over many
// lanes are in LaneKernels.h.
//
// These wrappers are function calls, so no compiler contracts a product and a sum into a
// fused multiply-add: lane results match plain float arithmetic bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace fastmath {

struct F4 {
    __m128 v;
};
struct D2 {
    __m128d v;
};
struct I4 {
    __m128i v;
};

// ---- float lanes ----

inline F4 splat(float x) {
    return {_mm_set1_ps(x)};
}
inline F4 lanes(float a, float b, float c, float d) {
    return {_mm_setr_ps(a, b, c, d)};
}
inline F4 load(const float* p) {
    return {_mm_loadu_ps(p)};
}
inline void store(float* p, F4 x) {
    _mm_storeu_ps(p, x.v);
}
inline float lane0(F4 x) {
    return _mm_cvtss_f32(x.v);
}

inline F4 operator+(F4 a, F4 b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline F4 operator-(F4 a, F4 b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline F4 operator*(F4 a, F4 b) {
    return {_mm_mul_ps(a.v, b.v)};
}
inline F4 operator/(F4 a, F4 b) {
    return {_mm_div_ps(a.v, b.v)};
}
inline F4 sqrt(F4 a) {
    return {_mm_sqrt_ps(a.v)};
}

// Comparisons give all-ones lanes where true.
inline F4 operator<(F4 a, F4 b) {
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline F4 operator<=(F4 a, F4 b) {
    return {_mm_cmple_ps(a.v, b.v)};
}
inline F4 operator!=(F4 a, F4 b) {
    return {_mm_cmpneq_ps(a.v, b.v)};
}
inline F4 operator&(F4 a, F4 b) {
    return {_mm_and_ps(a.v, b.v)};
}
inline F4 operator|(F4 a, F4 b) {
    return {_mm_or_ps(a.v, b.v)};
}
inline int laneMask(F4 m) {
    return _mm_movemask_ps(m.v);
}
// mask ? a : b, lane by lane.
inline F4 select(F4 mask, F4 a, F4 b) {
    return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}

// std::max(a, b) and std::min(a, b) lane by lane, NaN handling included: std::max(a, b) is
// (a < b) ? b : a, and maxps(x, y) is (x > y) ? x : y.
inline F4 stdMax(F4 a, F4 b) {
    return {_mm_max_ps(b.v, a.v)};
}
inline F4 stdMin(F4 a, F4 b) {
    return {_mm_min_ps(b.v, a.v)};
}
// std::clamp(v, lo, hi).
inline F4 stdClamp(F4 v, F4 lo, F4 hi) {
    return stdMin(stdMax(v, lo), hi);
}

inline F4 abs(F4 x) {
    return {_mm_and_ps(x.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))};
}
inline F4 signBit(F4 x) {
    return {_mm_and_ps(x.v, _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u))))};
}
inline F4 operator^(F4 a, F4 b) {
    return {_mm_xor_ps(a.v, b.v)};
}

// Truncation toward zero, as static_cast<int32_t>.
inline I4 truncateToInt(F4 x) {
    return {_mm_cvttps_epi32(x.v)};
}
inline F4 toFloat(I4 i) {
    return {_mm_cvtepi32_ps(i.v)};
}
inline I4 operator+(I4 a, I4 b) {
    return {_mm_add_epi32(a.v, b.v)};
}
inline I4 operator&(I4 a, I4 b) {
    return {_mm_and_si128(a.v, b.v)};
}
inline I4 splatInt(int32_t x) {
    return {_mm_set1_epi32(x)};
}
inline I4 loadInt(const int32_t* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
}
inline void storeInt(int32_t* p, I4 x) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x.v);
}

// ---- double lanes ----

inline D2 splatDouble(double x) {
    return {_mm_set1_pd(x)};
}
inline D2 operator+(D2 a, D2 b) {
    return {_mm_add_pd(a.v, b.v)};
}
inline D2 operator-(D2 a, D2 b) {
    return {_mm_sub_pd(a.v, b.v)};
}
inline D2 operator*(D2 a, D2 b) {
    return {_mm_mul_pd(a.v, b.v)};
}
inline D2 operator/(D2 a, D2 b) {
    return {_mm_div_pd(a.v, b.v)};
}
inline D2 operator<(D2 a, D2 b) {
    return {_mm_cmplt_pd(a.v, b.v)};
}
inline D2 select(D2 mask, D2 a, D2 b) {
    return {_mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v))};
}
inline D2 min(D2 a, D2 b) {
    return {_mm_min_pd(a.v, b.v)};
}
inline D2 max(D2 a, D2 b) {
    return {_mm_max_pd(a.v, b.v)};
}
inline D2 abs(D2 x) {
    return {_mm_and_pd(x.v, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL)))};
}

// Float lanes 0-1 and 2-3 as doubles (exact), and back (one rounding).
inline D2 lowAsDouble(F4 x) {
    return {_mm_cvtps_pd(x.v)};
}
inline D2 highAsDouble(F4 x) {
    return {_mm_cvtps_pd(_mm_movehl_ps(x.v, x.v))};
}
inline F4 toFloat(D2 low, D2 high) {
    return {_mm_movelh_ps(_mm_cvtpd_ps(low.v), _mm_cvtpd_ps(high.v))};
}

} // namespace fastmath
