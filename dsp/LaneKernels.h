#pragma once
// The elementary functions of the fast stages over many lanes at once, in three builds of
// the same code: the baseline (SSE2, every x86-64 processor), one for processors with AVX2
// and FMA and one for processors with AVX-512, chosen once at start-up by what the
// processor reports.
//
// sin and atan2 take float lanes, evaluate in double and round once, so a lane is the
// correctly rounded value except within about 1e-4 ulp of a rounding boundary; atan2 is
// built the way the C library builds it (from the float quotient y / x), so it rounds like
// it far more often than a correctly rounded value would. tanh follows the library's float
// formula (from e^2x - 1) in float lanes, within 3 ulps of it. The fast cosine is a float
// polynomial with a measured bound. cosAsLibrary goes further: an accurate double kernel decides
// every lane whose exact value lies clearly off a rounding boundary, where any implementation
// within the library's error rounds the same way, and the library itself computes the rest. Fused
// multiply-adds appear only inside the polynomials, whose error bounds cover them.
//
// Arrays hold n floats (a multiple of 4, at most 4 * RadiusBatch::kCapacity); out must
// not be an input.
#include "PolygonLanes.h"
#include "WaveguideChamber.h"

#include <cstdint>

// One chunk of the chamber once the polygon radii of its edges are bounded: for each
// sample, the lines glide towards their stretched lengths, are read, damped and DC-blocked
// (chamberLines, which needs no input), mixed through the Hadamard matrix with the input
// (chamberMix), then fed back through the soft ceiling (ceilingIntoLines), exactly as
// WaveguideChamber::process does.
//
// Every float step from a radius to the new line length is monotonic, so the lengths
// reached from the low and the high radius bound enclose the exact one; where they agree
// that is the exact length (always where both cosines were decided, mostly elsewhere).
// Where they do not, the scalar contour computes the radius from the edge offsets.
struct ChamberRun {
    static constexpr int32_t kMaxCount = 16;
    WaveguideChamber* chamber;
    int32_t count;       // samples, at most kMaxCount
    float feedback;      // chamberFeedbackGain
    float damping;       // chamberDampingCoefficient
    const float* period; // per sample, per line: the tuned period times the line's ratio
    // The bounded radii (RadiusBatch, bounded): sample e's lines 0-7 at the lower side count
    // are lanes 4 * firstEntry[e] on, at the upper one (where the blend needs it) the eight
    // lanes after those.
    const RadiusBatch* radii;
    const int32_t* firstEntry;
    const SideMorph* morph; // per sample
    const float* star;      // per sample
    const float* inL;       // per sample: the chamber's input pair
    const float* inR;
    float* outL; // per sample: the output pair
    float* outR;
    // Room for 16 floats per sample: the first 8 carry the feed, the other 8 the lines'
    // outputs from chamberLines to chamberMix.
    float* scratch;
};

// Bound of |cos x - the C library's cosf x| for the fast lane cosine, |x| <= 1.5709, used
// for the radius bounds: the polynomial's worst case over every float there (1.23e-7
// without fused multiply-adds, 8.9e-8 with), one ulp for a library rounding elsewhere than
// this one, and half an ulp for the rounding of the bound itself.
constexpr float kFastCosineBound = 2.2e-7f;

struct LaneKernels {
    const char* name;
    // cos x for |x| <= 1.5709 (beyond that, and for NaN, the C library's value), within
    // kFastCosineBound of the C library's float cosine.
    void (*cos)(const float* x, float* out, int32_t n);
    // cos x, bit for bit the C library's float cosine.
    void (*cosAsLibrary)(const float* x, float* out, int32_t n);
    // sin x for |x| <= 4.7 (beyond that, the C library's value).
    void (*sin)(const float* x, float* out, int32_t n);
    void (*tanh)(const float* x, float* out, int32_t n);
    void (*atan2)(const float* y, const float* x, float* out, int32_t n);
    // polygonRadius for every entry of the batch: from the fast cosine, bit for bit, or
    // bounded from the decided cosines (with the exact edge offsets).
    void (*radii)(RadiusBatch& batch);
    void (*radiiAsLibrary)(RadiusBatch& batch);
    void (*boundRadii)(RadiusBatch& batch);
    void (*chamberLines)(const ChamberRun& run);
    void (*chamberMix)(const ChamberRun& run);
};

extern const LaneKernels kBaselineLaneKernels;

// For each mask of up to eight lanes: how many are set, and which, in order.
struct FlagPattern {
    int32_t count;
    uint8_t lanes[8];
};
struct FlagPatterns {
    FlagPattern byMask[256];
};
extern const FlagPatterns kFlagPatterns;
// The AVX2 and FMA build, or null when the processor (or its operating system) lacks them.
const LaneKernels* wideLaneKernels();
// The AVX-512 build (F, DQ, BW and VL), or null likewise.
const LaneKernels* avx512LaneKernels();
