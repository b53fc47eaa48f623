// The lane kernels, written once for every build (LaneKernels.h). No include guard: each
// build includes this inside its own namespace, after defining
//   FP, DP, IP      float, double and int lane packs (DP holds half of FP's lanes)
//   kFloatLanes     lanes of FP (4, 8 or 16)
//   kAllLanes       the lane mask with every lane set
//   splatF, splatD, splatI, loadF (lanes, zero beyond), storeF (lanes), loadI, storeI,
//   entryF (one value per group of four lanes: from kEntriesPerPack values, or
//   kEntriesPerPack rows of four), mulAdd and mulAddF (a * b + c, fused or
//   not), nearestInt, powerOfTwoF (2^k for whole k), signOf (a double's sign bit),
//   laneBits (mask bits as lanes), asMask (int lanes as a float mask), negativeMask (sign
//   bit set), readLines, hadamard8 and injection (the chamber's lane layout)
// and the arithmetic, comparison and select overloads for them. A comparison gives a lane
// mask of the build's own kind (all-ones lanes, or a mask register), so masks are held in
// `auto`.

// The pack kernels are always inlined: as calls they would pass their lanes through memory.
#ifndef LANES_INLINE
#define LANES_INLINE inline __attribute__((always_inline))
#endif

// ---- polynomial kernels in double ----
// Coefficients are weighted least-squares fits (near minimax) over the stated ranges.

// cos z for |z| <= pi/4; absolute error below 6.2e-14.
LANES_INLINE DP cosNearKernel(DP z2) {
    DP p = splatD(-2.7180104676457013e-07);
    p = mulAdd(p, z2, splatD(2.4799041099483975e-05));
    p = mulAdd(p, z2, splatD(-0.0013888881079038482));
    p = mulAdd(p, z2, splatD(0.041666666562084086));
    p = mulAdd(p, z2, splatD(-0.49999999999545131));
    return mulAdd(p, z2, splatD(1.0));
}

// sin z for |z| <= 1.573; relative error below 7e-14.
LANES_INLINE DP sinKernel(DP z) {
    const DP z2 = z * z;
    DP p = splatD(1.5407875890452665e-10);
    p = mulAdd(p, z2, splatD(-2.5030084403097457e-08));
    p = mulAdd(p, z2, splatD(2.7556950275219252e-06));
    p = mulAdd(p, z2, splatD(-0.00019841266697412683));
    p = mulAdd(p, z2, splatD(0.0083333333209275589));
    p = mulAdd(p, z2, splatD(-0.16666666666502056));
    return mulAdd(z * z2, p, z);
}

// cos x for |x| <= 1.6 in double, relative error below 1e-13 everywhere: for a pack within
// pi/4 by the cosine kernel, otherwise for every lane as sin(pi/2 - |x|), the difference
// taken with pi/2 in two parts.
LANES_INLINE DP cosAccurate(DP x, bool nearOnly) {
    const DP a = abs(x);
    if (nearOnly) return cosNearKernel(a * a);
    return sinKernel((splatD(1.5707963267948966) - a) + splatD(6.123233995736766e-17));
}

// atan t for |t| <= 0.41422 (tan of pi/8); relative error below 8e-13.
LANES_INLINE DP atanKernel(DP t) {
    const DP t2 = t * t;
    DP p = splatD(-0.037924151742019893);
    p = mulAdd(p, t2, splatD(0.069912075772345844));
    p = mulAdd(p, t2, splatD(-0.08996837795354333));
    p = mulAdd(p, t2, splatD(0.11104003599232661));
    p = mulAdd(p, t2, splatD(-0.14285423606079756));
    p = mulAdd(p, t2, splatD(0.1999999432593009));
    p = mulAdd(p, t2, splatD(-0.33333333295722983));
    return mulAdd(t * t2, p, t);
}

// ---- one pack at a time; `flags` gets the lanes the C library must compute ----

// cos x for |x| <= 1.5709 as a float polynomial in x^2 (a weighted least-squares fit with
// 2.4e-10 of approximation error; float rounding makes the rest of kFastCosineBound).
LANES_INLINE FP cosPolynomial(FP x) {
    const FP y = x * x;
    FP p = splatF(-2.6077102507714197e-07f);
    p = mulAddF(p, y, splatF(2.4761886124798554e-05f));
    p = mulAddF(p, y, splatF(-0.0013888403506695907f));
    p = mulAddF(p, y, splatF(0.041666640728027629f));
    p = mulAddF(p, y, splatF(-0.49999999549559132f));
    return mulAddF(p, y, splatF(1.0f));
}

constexpr float kCosRange = 1.5709f; // the fast cosine; the decided one reaches 1.6

LANES_INLINE FP cosPack(FP x, int& flags) {
    flags = laneMask(abs(x) <= splatF(kCosRange)) ^ kAllLanes;
    return cosPolynomial(x);
}

// How far the C library's float cosine may be from the exact value beyond the final
// rounding, in units of the result's last place, by range of |x|: measured over every
// float (its documented bound, 0.5607 ulp in all, allows 0.0607); below pi/4 its
// algorithm takes one branch, above it another. Each with 1e-4 added for the kernel.
constexpr double kLibraryCosSlackNear = 0.0015 + 1e-4; // below 0.785 (measured 0.0009)
constexpr double kLibraryCosSlackFar = 0.0615 + 1e-4;  // 0.785..1.5 (measured 0.0603)
constexpr double kLibraryCosSlackSteep = 0.008 + 1e-4; // 1.5..1.56 (measured 0.0070)
constexpr double kLibraryCosSlackEdge = 0.002 + 1e-4;  // 1.56..1.6 (measured 0.0015)

// cos x for |x| <= 1.6 with `doubtful` set to the lanes whose exact value lies so close to
// a float rounding boundary that the C library, within its error, might round the other
// way (about one in 300 below pi/4, one in 8 from there to 1.5, few beyond); every other
// lane is the library's float cosine bit for bit. Lanes out of range and NaN are doubtful.
LANES_INLINE FP cosPackDecided(FP x, int& doubtful) {
    const FP ax = abs(x);
    const bool nearOnly = laneMask(ax <= splatF(0.78539813f)) == kAllLanes;
    const DP lo = cosAccurate(lowAsDouble(x), nearOnly);
    const DP hi = cosAccurate(highAsDouble(x), nearOnly);
    const FP result = toFloat(lo, hi);

    // A double keeps 29 bits below a float's last place: the rounding boundary sits at
    // 2^28 of those units, and one float ulp is 2^29 of them.
    constexpr double kUnitsPerUlp = 536870912.0;
    auto units = [](double slack) { return splatI(int32_t(slack * kUnitsPerUlp)); };
    const IP offset = (lowWords(lo, hi) & splatI(0x1fffffff)) - splatI(0x10000000);
    IP slack = units(kLibraryCosSlackNear);
    if (!nearOnly) {
        slack = selectInt(asIntMask(splatF(0.785f) <= ax), units(kLibraryCosSlackFar), slack);
        slack = selectInt(asIntMask(splatF(1.5f) <= ax), units(kLibraryCosSlackSteep), slack);
        slack = selectInt(asIntMask(splatF(1.56f) <= ax), units(kLibraryCosSlackEdge), slack);
    }
    const auto close = asMask(lessThan(offset, slack) & lessThan(splatI(0) - slack, offset));
    doubtful = laneMask(close) | (laneMask(ax <= splatF(1.6f)) ^ kAllLanes);
    return result;
}

// sin x for |x| <= 4.7: x itself or its mirror about +-pi/2 goes through the kernel.
LANES_INLINE DP sinReduced(DP v) {
    const DP sign = signOf(v);
    const DP mirrored =
        ((splatD(3.141592653589793) | sign) - v) + (splatD(1.2246467991473532e-16) | sign);
    return select(splatD(1.5707963267948966) < abs(v), mirrored, v);
}

LANES_INLINE FP sinPack(FP x, int& flags) {
    const FP result =
        toFloat(sinKernel(sinReduced(lowAsDouble(x))), sinKernel(sinReduced(highAsDouble(x))));
    flags = laneMask(abs(x) <= splatF(4.7f)) ^ kAllLanes;
    return result;
}

// e^y - 1 in float for -2 <= y <= 19, within about two ulps: y = k ln 2 + r with
// |r| <= ln2 / 2 (ln 2 in two parts, k ln2High exact), e^r - 1 by its Taylor series to r^8.
LANES_INLINE FP expm1FloatKernel(FP y) {
    const IP whole = nearestInt(y * splatF(1.44269504f));
    const FP k = toFloat(whole);
    const FP r = (y - k * splatF(0.693145752f)) - k * splatF(1.42860677e-06f);
    FP p = splatF(1.0f / 40320.0f);
    p = mulAddF(p, r, splatF(1.0f / 5040.0f));
    p = mulAddF(p, r, splatF(1.0f / 720.0f));
    p = mulAddF(p, r, splatF(1.0f / 120.0f));
    p = mulAddF(p, r, splatF(1.0f / 24.0f));
    p = mulAddF(p, r, splatF(1.0f / 6.0f));
    p = mulAddF(p, r, splatF(0.5f));
    const FP em = mulAddF(r * r, p, r);
    const FP scale = powerOfTwoF(whole);
    return mulAddF(scale, em, scale - splatF(1.0f));
}

// tanh after the C library's float formula, in float lanes: below |x| = 1, -t / (t + 2)
// with t = e^(-2|x|) - 1, above, 1 - 2 / (t + 2) with t = e^(2|x|) - 1; the sign put back.
// Within 3 ulps of the library and equal to it in 99 % of cases (the shaper's limit and the
// chamber's soft ceiling need no more; the chamber's line lengths do not depend on it). From
// |x| = 9.5 on the result is 1, so larger arguments are held there (NaN stays NaN).
LANES_INLINE FP tanhPack(FP x) {
    const FP magnitude = stdMin(abs(x), splatF(9.5f));
    const FP twice = magnitude + magnitude;
    const auto inner = magnitude < splatF(1.0f);
    const FP t = expm1FloatKernel(select(inner, splatF(0.0f) - twice, twice));
    // One division serves both forms: -t / (t + 2) below, 2 / (t + 2) to subtract above.
    const FP two = splatF(2.0f);
    const FP quotient = select(inner, splatF(0.0f) - t, two) / (t + two);
    return select(inner, quotient, splatF(1.0f) - quotient) | signBit(x);
}

// atan2(y, x) the way the C library's float atan2 computes it: from the float quotient
// q = |y| / |x|, whose rounding is most of that function's error, then atan q (correctly
// rounded here) folded into the quadrant in float, pi - z with pi in two parts. In double:
// 1 / q above 1, and above tan(pi/8) atan t = pi/4 + atan((t - 1) / (t + 1)). Zero or
// non-finite x and non-finite y are flagged.
LANES_INLINE DP atanOfQuotient(DP q) {
    const auto inverted = splatD(1.0) < q;
    const DP t0 = select(inverted, splatD(1.0) / q, q);
    const auto folded = splatD(0.41421356237309503) < t0;
    const DP t = select(folded, (t0 - splatD(1.0)) / (t0 + splatD(1.0)), t0);
    DP angle = atanKernel(t);
    angle = select(folded, angle + splatD(0.78539816339744831), angle);
    return select(inverted, splatD(1.5707963267948966) - angle, angle);
}

LANES_INLINE FP atan2Pack(FP y, FP x, int& flags) {
    const FP ax = abs(x);
    const FP ay = abs(y);
    const FP q = ay / ax;
    const FP z = toFloat(atanOfQuotient(lowAsDouble(q)), atanOfQuotient(highAsDouble(q)));
    const FP fromLeft = splatF(3.14159274f) - (z - splatF(-8.74227766e-08f));
    const FP result = select(negativeMask(x), fromLeft, z) | signBit(y);
    const auto regular = (splatF(0.0f) < ax) & (ax < splatF(INFINITY)) & (ay < splatF(INFINITY));
    flags = laneMask(regular) ^ kAllLanes;
    return result;
}

// ---- over arrays ----

// Appends the lanes set in `flags` (lane i at base + i) to a list without a branch per
// lane: eight lanes at a time, each step writes eight entries (four in a four-lane build)
// and keeps as many as were flagged.
struct FlaggedLanes {
    static constexpr int kStep = kFloatLanes < 8 ? kFloatLanes : 8;
    int32_t count = 0;
    int32_t lane[4 * RadiusBatch::kCapacity + 8];

    void add(int32_t base, int flags) {
        for (int part = 0; part < kFloatLanes; part += kStep) {
            const FlagPattern& p = kFlagPatterns.byMask[(flags >> part) & 0xff];
            for (int k = 0; k < kStep; ++k)
                lane[count + k] = base + part + p.lanes[k];
            count += p.count;
        }
    }
};

// Runs pack(x) over n floats; the lanes it flags get library(x) afterwards, in one list, so
// the rare ones cost no mispredicted branch per pack.
template <class Pack, class Library>
void mapLanes(const float* x, float* out, int32_t n, Pack pack, Library library) {
    FlaggedLanes flagged;
    for (int32_t i = 0; i < n; i += kFloatLanes) {
        const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
        int flags = 0;
        storeF(out + i, pack(loadF(x + i, lanes), flags), lanes);
        flagged.add(i, flags & ((1 << lanes) - 1));
    }
    for (int32_t k = 0; k < flagged.count; ++k)
        out[flagged.lane[k]] = library(x[flagged.lane[k]]);
}

void cosLanesArray(const float* x, float* out, int32_t n) {
    mapLanes(x, out, n, cosPack, [](float v) { return std::cos(v); });
}
void cosAsLibraryArray(const float* x, float* out, int32_t n) {
    mapLanes(x, out, n, cosPackDecided, [](float v) { return std::cos(v); });
}
void sinLanesArray(const float* x, float* out, int32_t n) {
    mapLanes(x, out, n, sinPack, [](float v) { return std::sin(v); });
}
void tanhLanesArray(const float* x, float* out, int32_t n) {
    for (int32_t i = 0; i < n; i += kFloatLanes) {
        const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
        storeF(out + i, tanhPack(loadF(x + i, lanes)), lanes);
    }
}
void atan2LanesArray(const float* y, const float* x, float* out, int32_t n) {
    FlaggedLanes flagged;
    for (int32_t i = 0; i < n; i += kFloatLanes) {
        const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
        int flags = 0;
        storeF(out + i, atan2Pack(loadF(y + i, lanes), loadF(x + i, lanes), flags), lanes);
        flagged.add(i, flags & ((1 << lanes) - 1));
    }
    for (int32_t k = 0; k < flagged.count; ++k)
        out[flagged.lane[k]] = std::atan2(y[flagged.lane[k]], x[flagged.lane[k]]);
}

// fmod(angle, sector), plus sector when negative, exactly as the scalar contour computes
// it. The remainder of a division by a float is exact; here q * sectorHigh, q * sectorLow
// and both subtractions are exact for |q| < 64, so only the folding of a negative
// remainder rounds, the same addition the scalar code makes. Lanes beyond 63 sectors (or
// NaN) are flagged.
LANES_INLINE FP sectorRemainder(FP angle, FP sector, FP inverse, FP high, FP low, int& flags) {
    const FP estimate = angle * inverse;
    flags = laneMask(abs(estimate) < splatF(63.0f)) ^ kAllLanes;
    const FP q = toFloat(truncateToInt(estimate));
    FP r = (angle - q * high) - q * low;

    // The estimate may be one off; bring r to the sign of angle and below one sector.
    const FP zero = splatF(0.0f);
    const auto negative = angle < zero;
    const auto tooLow = select(negative, r <= zero - sector, r < zero);
    const auto tooHigh = select(negative, zero < r, sector <= r);
    r = select(tooLow, r + sector, select(tooHigh, r - sector, r));
    return select(r < zero, r + sector, r);
}

// The batch entries of the pack that starts at lane i (four lanes each), the last entry
// standing in for those past the end, and their values spread over their lanes.
constexpr int32_t kEntriesPerPack = kFloatLanes / 4;
struct PackEntries {
#ifdef LANES_SIDE_COLUMNS
    IP sides; // each lane's side count
#else
    const SideLanes* side[kEntriesPerPack];
#endif
    float star[kEntriesPerPack];
};

LANES_INLINE PackEntries packEntries(const RadiusBatch& b, int32_t i) {
    PackEntries p;
#ifdef LANES_SIDE_COLUMNS
    int32_t sides[kEntriesPerPack];
#endif
    for (int32_t k = 0; k < kEntriesPerPack; ++k) {
        const int32_t entry = std::min(i / 4 + k, b.count - 1);
#ifdef LANES_SIDE_COLUMNS
        sides[k] = b.sides[entry];
#else
        p.side[k] = &kSideTable.lanesBySides[b.sides[entry]];
#endif
        p.star[k] = b.star[entry];
    }
#ifdef LANES_SIDE_COLUMNS
    p.sides = entryI(sides);
#endif
    return p;
}

// A side-count constant in every lane of the pack: a build with LANES_SIDE_COLUMNS picks
// each lane's value from the field's row by the lane's side count (sideColumn), the others
// load each entry's row of four.
LANES_INLINE FP sideLanes(const PackEntries& p, SideField field) {
#ifdef LANES_SIDE_COLUMNS
    return sideColumn(p.sides, kSideTable.columns.values[field]);
#else
    const float* rows[kEntriesPerPack];
    for (int32_t k = 0; k < kEntriesPerPack; ++k)
        rows[k] = p.side[k]->values[field];
    return entryF(rows);
#endif
}

// polygonRadius for a whole batch in one pass. With the library's bits, the cosines are the
// decided ones; a lane where either is doubtful gets its radius afterwards from the
// library's cosines (only the doubtful one recomputed) and the scalar contour's arithmetic.
// Lanes out of the fast remainder's range get the scalar contour's value.
template <bool kLibraryBits> void evaluateRadii(RadiusBatch& b) {
    const int32_t n = 4 * b.count;
    FlaggedLanes outsideLanes, doubtfulLanes;
    alignas(32) float offsets[4 * RadiusBatch::kCapacity];
    alignas(32) float cosines[4 * RadiusBatch::kCapacity];
    alignas(32) float pinchCosines[4 * RadiusBatch::kCapacity];
    int doubtfulOffset[RadiusBatch::kCapacity];
    int doubtfulPinch[RadiusBatch::kCapacity];
    for (int32_t i = 0; i < n; i += kFloatLanes) {
        const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
        const PackEntries pack = packEntries(b, i);
        const FP sector = sideLanes(pack, kSector);
        int outside = 0;
        const FP f =
            sectorRemainder(loadF(b.angle + i, lanes), sector, sideLanes(pack, kInverseSector),
                            sideLanes(pack, kSectorHigh), sideLanes(pack, kSectorLow), outside) -
            sideLanes(pack, kHalfSector);
        const FP star = entryF(pack.star);
        const auto pinched = splatF(kStarThreshold) < star;
        const bool anyPinched = laneMask(pinched) != 0;

        int doubtfulC = 0, doubtfulM = 0;
        const FP c = kLibraryBits ? cosPackDecided(f, doubtfulC) : cosPolynomial(f);
        FP r = stdMin(sideLanes(pack, kCosHalfSector) / stdMax(c, splatF(kContourFloor)),
                      splatF(1.0f));
        // The star pinch: its cosine m is 1 at an edge midpoint and 0 at the vertices.
        FP m = splatF(0.0f);
        if (anyPinched) {
            const FP g = f * splatF(kPiF) / sector;
            m = kLibraryBits ? cosPackDecided(g, doubtfulM) : cosPolynomial(g);
            const FP pinchedRadius = stdMax((splatF(1.0f) - m * m * star * splatF(kStarPinch)) * r,
                                            splatF(kContourFloor));
            r = select(pinched, pinchedRadius, r);
            doubtfulM &= laneMask(pinched);
        }
        storeF(b.radius + i, r, lanes);
        const int valid = (1 << lanes) - 1;
        outsideLanes.add(i, outside & valid);
        if (kLibraryBits) {
            storeF(offsets + i, f, lanes);
            storeF(cosines + i, c, lanes);
            storeF(pinchCosines + i, m, lanes);
            doubtfulOffset[i / kFloatLanes] = doubtfulC;
            doubtfulPinch[i / kFloatLanes] = doubtfulM;
            doubtfulLanes.add(i, (doubtfulC | doubtfulM) & ~outside & valid);
        }
    }
    for (int32_t k = 0; k < doubtfulLanes.count; ++k) {
        const int32_t lane = doubtfulLanes.lane[k];
        const int32_t entry = lane / 4;
        const SideConstants& side = kSideTable.bySides[b.sides[entry]];
        const float f = offsets[lane];
        const int bit = 1 << (lane % kFloatLanes);
        const float c = (doubtfulOffset[lane / kFloatLanes] & bit) ? std::cos(f) : cosines[lane];
        const float m = (doubtfulPinch[lane / kFloatLanes] & bit) ? std::cos(f * kPiF / side.sector)
                                                                  : pinchCosines[lane];
        b.radius[lane] = polygonRadiusFromCosines(c, m, b.sides[entry], b.star[entry]);
    }
    for (int32_t k = 0; k < outsideLanes.count; ++k) {
        const int32_t lane = outsideLanes.lane[k];
        b.radius[lane] = polygonRadius(b.angle[lane], b.sides[lane / 4], b.star[lane / 4]);
    }
}

// Bounds of polygonRadius for a whole batch, from the decided cosines: where a cosine is
// decided it is the library's, and the bound has no width; where it is doubtful, the
// library's value is one of the two floats around the exact one, within one ulp of the
// kernel's. Each step from the cosines to the radius is monotonic (falling in cos f,
// falling in |m| of the star pinch), so radii built from the cosines' bounds bound it.
// Lanes out of the fast remainder's range get NaN. In passes over all entries, each short,
// so that many entries are in flight at once.
void boundRadii(RadiusBatch& b) {
    const int32_t n = 4 * b.count;
    alignas(32) float cosines[4 * RadiusBatch::kCapacity];
    alignas(32) float pinches[4 * RadiusBatch::kCapacity];
    int outsideLanes[RadiusBatch::kCapacity], doubtfulC[RadiusBatch::kCapacity],
        doubtfulM[RadiusBatch::kCapacity];
    bool anyPinched = false;
    for (int32_t k = 0; k < b.count; ++k)
        anyPinched |= b.star[k] > kStarThreshold;

    for (int32_t i = 0; i < n; i += kFloatLanes) {
        const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
        const PackEntries pack = packEntries(b, i);
        const FP sector = sideLanes(pack, kSector);
        int outside = 0;
        const FP f =
            sectorRemainder(loadF(b.angle + i, lanes), sector, sideLanes(pack, kInverseSector),
                            sideLanes(pack, kSectorHigh), sideLanes(pack, kSectorLow), outside) -
            sideLanes(pack, kHalfSector);
        storeF(b.offset + i, f, lanes);
        storeF(cosines + i, cosPackDecided(f, doubtfulC[i / kFloatLanes]), lanes);
        // The star pinch's cosine argument: 0 at an edge midpoint, +-pi/2 at the vertices.
        if (anyPinched) storeF(pinches + i, f * splatF(kPiF) / sector, lanes);
        outsideLanes[i / kFloatLanes] = outside & ((1 << lanes) - 1);
    }
    if (anyPinched) {
        for (int32_t i = 0; i < n; i += kFloatLanes) {
            const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
            storeF(pinches + i,
                   abs(cosPackDecided(loadF(pinches + i, lanes), doubtfulM[i / kFloatLanes])),
                   lanes);
        }
    }
    for (int32_t i = 0; i < n; i += kFloatLanes) {
        const int32_t lanes = std::min<int32_t>(kFloatLanes, n - i);
        const PackEntries pack = packEntries(b, i);
        const FP cosHalf = sideLanes(pack, kCosHalfSector);
        auto plain = [&cosHalf](FP c) {
            return stdMin(cosHalf / stdMax(c, splatF(kContourFloor)), splatF(1.0f));
        };
        // A doubtful cosine widens by one last place each way.
        auto spread = [](FP c, int doubtful) {
            return select(asMask(laneBits(doubtful)), lastPlace(c), splatF(0.0f));
        };
        // Where no cosine is doubtful the bounds coincide; both are computed only otherwise.
        const FP c = loadF(cosines + i, lanes);
        const int packC = doubtfulC[i / kFloatLanes];
        FP low = plain(packC ? c + spread(c, packC) : c);
        FP high = packC ? plain(c - spread(c, packC)) : low;
        // The star pinch falls with |m|.
        const FP star = entryF(pack.star);
        const auto pinched = splatF(kStarThreshold) < star;
        if (anyPinched && laneMask(pinched) != 0) {
            const FP m = loadF(pinches + i, lanes);
            const int packM = doubtfulM[i / kFloatLanes];
            auto pinch = [&star](FP radius, FP cosine) {
                return stdMax((splatF(1.0f) - cosine * cosine * star * splatF(kStarPinch)) * radius,
                              splatF(0.2f));
            };
            if (packC | packM) {
                const FP dm = spread(m, packM);
                low = select(pinched, pinch(low, m + dm), low);
                high = select(pinched, pinch(high, stdMax(m - dm, splatF(0.0f))), high);
            } else {
                low = high = select(pinched, pinch(low, m), low);
            }
        }
        const int outside = outsideLanes[i / kFloatLanes];
        if (__builtin_expect(outside != 0, 0)) {
            const auto unknown = asMask(laneBits(outside));
            low = select(unknown, splatF(NAN), low);
            high = select(unknown, splatF(NAN), high);
            storeF(b.offset + i, select(unknown, splatF(NAN), loadF(b.offset + i, lanes)), lanes);
        }
        storeF(b.low + i, low, lanes);
        storeF(b.high + i, high, lanes);
    }
}

void radiiFast(RadiusBatch& b) {
    evaluateRadii<false>(b);
}
void radiiAsLibrary(RadiusBatch& b) {
    evaluateRadii<true>(b);
}

// ---- the chamber's eight lines ----
// A build whose packs are wider than the eight lines takes chamberLines from another build
// and defines LANES_CHAMBER_ELSEWHERE.
#ifndef LANES_CHAMBER_ELSEWHERE

constexpr int32_t kHalves = WaveguideChamber::kLines / kFloatLanes;

// morphedPolygonRadius of one line of one sample, from its exact edge offsets.
inline float exactRadius(const ChamberRun& run, int32_t e, int line) {
    const RadiusBatch& radii = *run.radii;
    const SideMorph& m = run.morph[e];
    const float star = run.star[e];
    auto at = [&](int32_t lane, int32_t sides) {
        // Bounds that meet are the radius itself (often one of a blend's two is).
        if (radii.low[lane] == radii.high[lane]) return radii.low[lane];
        const float offset = radii.offset[lane];
        return std::isnan(offset) ? polygonRadius(radii.angle[lane], sides, star)
                                  : polygonRadiusAtOffset(offset, sides, star);
    };
    const int32_t lane = 4 * run.firstEntry[e] + line;
    const float r0 = at(lane, m.lower);
    if (!m.blends) return r0;
    const float r1 = at(lane + 8, m.upper);
    return r0 + (r1 - r0) * m.t2 * m.curve;
}

// The new lengths of the lanes the radius bounds leave undecided, from exact radii.
inline FP exactLengths(const ChamberRun& run, int32_t e, int first, int undecided, FP current,
                       FP period, FP decided) {
    using Chamber = WaveguideChamber;
    alignas(32) float lengths[kFloatLanes], now[kFloatLanes], periods[kFloatLanes];
    storeF(lengths, decided, kFloatLanes);
    storeF(now, current, kFloatLanes);
    storeF(periods, period, kFloatLanes);
    for (int lane = 0; lane < kFloatLanes; ++lane) {
        if (!(undecided & (1 << lane))) continue;
        const float r = exactRadius(run, e, first + lane);
        const float target =
            std::clamp(periods[lane] * (r * Chamber::kRadiusStretch + Chamber::kBaseStretch),
                       Chamber::kMinLength, Chamber::kMaxLength);
        lengths[lane] = now[lane] + (target - now[lane]) * Chamber::kLengthGlide;
    }
    return loadF(lengths, kFloatLanes);
}

void chamberLines(const ChamberRun& run) {
    using Chamber = WaveguideChamber;
    Chamber& chamber = *run.chamber;
    const int32_t count = run.count;
    // The run goes in passes over all of its samples: the lengths (a short recursion of their
    // own), the reads they give (independent of each other), the damping and DC recursions;
    // chamberMix then makes the mix. Short chains with independent work beside them keep the
    // processor busy where one pass a sample would leave it waiting on each sample's reads. No read
    // reaches a position this run writes (it is shorter than the shortest line).
    alignas(32) float lengthAt[8 * ChamberRun::kMaxCount];
    alignas(32) float readAt[8 * ChamberRun::kMaxCount];
    float* lineAt = run.scratch + 8 * count;

    for (int h = 0; h < kHalves; ++h) {
        const int first = h * kFloatLanes;
        FP length = loadF(chamber.length + first, kFloatLanes);
        for (int32_t e = 0; e < count; ++e) {
            const FP period = loadF(run.period + 8 * e + first, kFloatLanes);
            const FP current = length;
            // Lengths glide, so pitch and shape changes never click.
            auto glide = [&period, &current](FP r) {
                const FP stretch =
                    r * splatF(Chamber::kRadiusStretch) + splatF(Chamber::kBaseStretch);
                const FP target = stdMin(stdMax(period * stretch, splatF(Chamber::kMinLength)),
                                         splatF(Chamber::kMaxLength));
                return current + (target - current) * splatF(Chamber::kLengthGlide);
            };
            // The radius bounds, blended between the side counts (the blend is monotonic in
            // each radius).
            const RadiusBatch& radii = *run.radii;
            const int32_t lower = 4 * run.firstEntry[e] + first;
            FP low = loadF(radii.low + lower, kFloatLanes),
               high = loadF(radii.high + lower, kFloatLanes);
            const SideMorph& m = run.morph[e];
            if (m.blends) {
                const FP t2 = splatF(m.t2), curve = splatF(m.curve);
                const FP lowerLow = low;
                low = low + (loadF(radii.low + lower + 8, kFloatLanes) - high) * t2 * curve;
                high = high + (loadF(radii.high + lower + 8, kFloatLanes) - lowerLow) * t2 * curve;
            }
            const FP fromLow = glide(low);
            const int undecided = laneMask(fromLow != glide(high));
            length = undecided == 0
                         ? fromLow
                         : exactLengths(run, e, first, undecided, current, period, fromLow);
            storeF(lengthAt + 8 * e + first, length, kFloatLanes);
        }
        storeF(chamber.length + first, length, kFloatLanes);

        IP writePos = loadI(chamber.writePos + first);
        for (int32_t e = 0; e < count; ++e) {
            // Lengths stay within 16..8184, so one wrap brings the position into the line.
            FP pos = toFloat(writePos) - loadF(lengthAt + 8 * e + first, kFloatLanes);
            pos = select(pos < splatF(0.0f), pos + splatF(float(Chamber::kLineLength)), pos);
            const IP whole = truncateToInt(pos);
            const FP frac = pos - toFloat(whole);
            storeF(readAt + 8 * e + first,
                   readLines(chamber, first, whole & splatI(Chamber::kIndexMask), frac),
                   kFloatLanes);
            writePos = (writePos + splatI(1)) & splatI(Chamber::kIndexMask);
        }
        storeI(chamber.writePos + first, writePos);

        FP damp = loadF(chamber.dampState + first, kFloatLanes);
        FP dcIn = loadF(chamber.dcIn + first, kFloatLanes);
        FP dcOut = loadF(chamber.dcOut + first, kFloatLanes);
        for (int32_t e = 0; e < count; ++e) {
            const FP read = loadF(readAt + 8 * e + first, kFloatLanes);
            damp = damp + (read - damp) * splatF(run.damping);
            const FP o = (damp - dcIn) + splatF(Chamber::kLineDcPole) * dcOut;
            dcIn = damp;
            dcOut = o;
            storeF(lineAt + 8 * e + first, o, kFloatLanes);
        }
        storeF(chamber.dampState + first, damp, kFloatLanes);
        storeF(chamber.dcIn + first, dcIn, kFloatLanes);
        storeF(chamber.dcOut + first, dcOut, kFloatLanes);
    }
}

void chamberMix(const ChamberRun& run) {
    using Chamber = WaveguideChamber;
    const int32_t count = run.count;
    const float* lineAt = run.scratch + 8 * count;
    float* feed = run.scratch;
    for (int32_t e = 0; e < count; ++e) {
        const float* lines = lineAt + 8 * e;
        FP o[kHalves];
        for (int h = 0; h < kHalves; ++h)
            o[h] = loadF(lines + h * kFloatLanes, kFloatLanes);
        FP v[kHalves];
        hadamard8(o, v);
        FP injected[kHalves];
        injection(run.inL[e], run.inR[e], injected);
        for (int h = 0; h < kHalves; ++h) {
            // The soft ceiling's argument; ceilingIntoLines follows for the whole run.
            const FP x =
                v[h] * splatF(Chamber::kHadamardScale) * splatF(run.feedback) + injected[h];
            storeF(feed + 8 * e + h * kFloatLanes, x * splatF(Chamber::kClipDrive), kFloatLanes);
        }
        // Even edges feed the left output, odd edges the right.
        run.outL[e] = (lines[0] + lines[2] + lines[4] + lines[6]) * Chamber::kPickupGain;
        run.outR[e] = (lines[1] + lines[3] + lines[5] + lines[7]) * Chamber::kPickupGain;
    }
}
#endif

// After chamberLines: the run's feed through the soft ceiling, written into the lines behind
// the positions the run has moved them to. The ceiling keeps the network bounded at any
// Decay and input level.
void ceilingIntoLines(const ChamberRun& run) {
    WaveguideChamber& chamber = *run.chamber;
    const float* feed = run.scratch;
    float* ceiling = run.scratch + 8 * run.count;
    tanhLanesArray(feed, ceiling, 8 * run.count);
#ifdef LANES_CEILING_WRITE
    // A build with sixteen lanes writes each line's run at once.
    if (writeCeilingRuns(chamber, ceiling, run.count)) return;
#endif
    for (int line = 0; line < WaveguideChamber::kLines; ++line) {
        const int32_t first = chamber.writePos[line] - run.count;
        for (int32_t e = 0; e < run.count; ++e)
            chamber.lines[line][(first + e) & WaveguideChamber::kIndexMask] =
                ceiling[8 * e + line] * WaveguideChamber::kClipCeiling;
    }
}
