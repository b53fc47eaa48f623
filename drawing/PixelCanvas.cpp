#include "drawing/PixelCanvas.h"
#include <algorithm>
#include <climits>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Source over with `a` (the source's alpha times its coverage, 0..1), red and blue together.
[[gnu::always_inline]] inline uint32_t blendPixel(uint32_t dst, uint32_t colour, float a) {
    const uint32_t w = uint32_t(a * 256.0f + 0.5f), keep = 256u - w;
    const uint32_t rb = ((dst & 0xFF00FFu) * keep + (colour & 0xFF00FFu) * w + 0x800080u) >> 8;
    const uint32_t g = ((dst & 0xFF00u) * keep + (colour & 0xFF00u) * w + 0x8000u) >> 8;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0xFF00u);
}

#if defined(__SSE2__)
// blendPixel on four pixels at once, weights 0..256 (the same rounding).
[[gnu::always_inline]] inline __m128i blendFour(__m128i dst, __m128i colour, __m128i weight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w16 = _mm_packs_epi32(weight, weight); // w0 w1 w2 w3 w0 w1 w2 w3
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);  // w0 w0 w1 w1 w2 w2 w3 w3
    const __m128i wLo = _mm_unpacklo_epi32(pairs, pairs), wHi = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
    const __m128i s = _mm_unpacklo_epi8(colour, zero);
    auto mix = [&](__m128i d, __m128i w) {
        const __m128i sum =
            _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, w)), _mm_mullo_epi16(s, w));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(dst, zero), wLo);
    const __m128i hi = mix(_mm_unpackhi_epi8(dst, zero), wHi);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int32_t(0xFF000000u)));
}

// Weights of four source alphas times coverages (0..1), as blendPixel rounds them.
[[gnu::always_inline]] inline __m128i weightsOf(__m128 a) {
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(256.0f)), _mm_set1_ps(0.5f)));
}
#endif

// The fan of a gradient fill: per point its vector from the centre (x, y), its edge's
// gradient coefficients (kx, ky) and x / y of its ray.
constexpr int32_t kFanStride = 5;

// floor and ceil of values well inside the 32-bit range, without a library call (the
// baseline instruction set has no rounding instruction of its own).
[[gnu::always_inline]] inline float floorOf(float x) {
    const float t = float(int32_t(x));
    return t > x ? t - 1.0f : t;
}
[[gnu::always_inline]] inline float ceilOf(float x) {
    const float t = float(int32_t(x));
    return t < x ? t + 1.0f : t;
}

float alphaOf(uint32_t colour) {
    return float(colour >> 24) * (1.0f / 255.0f);
}

struct TouchedRows {
    static constexpr int32_t kPerRow = 16;
    int32_t* count;  // per row: how many ranges
    int32_t* ranges; // per row: kPerRow pairs [from, to)
    [[gnu::always_inline]] void add(int32_t row, int32_t from, int32_t to) {
        int32_t& n = count[row];
        int32_t* r = ranges + size_t(row) * kPerRow * 2;
        // Joining the last range (the edge before touched the row next to it), or, with too
        // many ranges, the last one takes in the rest.
        if (n > 0 && ((from <= r[2 * n - 1] && to >= r[2 * n - 2]) || n == kPerRow)) {
            r[2 * n - 2] = std::min(r[2 * n - 2], from);
            r[2 * n - 1] = std::max(r[2 * n - 1], to);
            return;
        }
        r[2 * n] = from;
        r[2 * n + 1] = to;
        ++n;
    }
};

void accumulateEdge(float* acc, TouchedRows& touched, int32_t w, int32_t h, float x0, float y0,
                    float x1, float y1) {
    if (y0 == y1) return;
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    // 1 / (right - left) of a whole row's step, and of a part of one by its height.
    const float across = std::fabs(dxdy), perRow = across > 0.0f ? 1.0f / across : 0.0f;
    float x = x0;
    const int32_t yStart = std::max(0, int32_t(y0));
    const int32_t yEnd = std::min(h, int32_t(ceilOf(y1)));
    if (y0 < 0.0f) x -= y0 * dxdy;
    for (int32_t y = yStart; y < yEnd; ++y) {
        float* row = acc + size_t(y) * size_t(w);
        const float dy = std::min(float(y + 1), y1) - std::max(float(y), y0);
        const float xNext = x + dxdy * dy;
        const float d = dy * dir;
        const float left = std::min(x, xNext), right = std::max(x, xNext);
        const float leftFloor = floorOf(left);
        const int32_t li = int32_t(leftFloor);
        const float rightCeil = ceilOf(right);
        const int32_t ri = int32_t(rightCeil);
        touched.add(y, li, std::min(w, ri + 1));
        if (ri <= li + 1) {
            const float mid = 0.5f * (x + xNext) - leftFloor;
            row[li] += d - d * mid;
            row[li + 1] += d * mid;
        } else {
            const float s = dy == 1.0f ? perRow : 1.0f / (right - left);
            const float lf = left - leftFloor;
            const float a0 = 0.5f * s * (1.0f - lf) * (1.0f - lf);
            const float rf = right - rightCeil + 1.0f;
            const float am = 0.5f * s * rf * rf;
            row[li] += d * a0;
            if (ri == li + 2) {
                row[li + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - lf);
                row[li + 1] += d * (a1 - a0);
                for (int32_t xi = li + 2; xi < ri - 1; ++xi)
                    row[xi] += d * s;
                const float a2 = a1 + float(ri - li - 3) * s;
                row[ri - 1] += d * (1.0f - a2 - am);
            }
            row[ri] += d * am;
        }
        x = xNext;
    }
}

} // namespace

void PixelCanvas::bind(uint32_t* bits, int32_t width, int32_t height, float scale,
                       DeviceRect clip) {
    bits_ = bits;
    width_ = width;
    height_ = height;
    scale_ = scale;
    clip_ = {std::max(0, clip.x0), std::max(0, clip.y0), std::min(width, clip.x1),
             std::min(height, clip.y1)};
    if (!bits || clip_.empty()) {
        clip_ = {0, 0, 0, 0};
        return;
    }
}

// ---- polygons by signed area ----

// Walks each row of the outline's coverage: `fill(y, from, to, cov, flat)` gets the columns
// [from, to) of row y within the clip, at the coverages cov[0 .. to - from) or, where cov is
// null, all at `flat` (the runs between the cells the edges touched).
template <class Fill> void PixelCanvas::rasterise(const Outline& outline, Fill&& fill) {
    if (outline.points.size() < 3 || clip_.empty()) return;
    float x0 = outline.points[0].x, y0 = outline.points[0].y, x1 = x0, y1 = y0;
    for (const CanvasPoint& p : outline.points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Pixel centres on whole coordinates: the rasteriser's pixel i covers [i, i + 1), so the
    // outline moves by half a pixel into its frame, with a pixel of margin for its spill.
    const int32_t bx = int32_t(floorOf(x0 + 0.5f)) - 1;
    const int32_t by = int32_t(floorOf(y0 + 0.5f)) - 1;
    const int32_t bw = int32_t(ceilOf(x1 + 0.5f)) - bx + 3;
    const int32_t bh = int32_t(ceilOf(y1 + 0.5f)) - by + 2;
    // The rows go in bands of kBandRows: a band's cells stay in the caches while its edges
    // are laid and its rows swept, where the whole outline's would spread over hundreds of
    // pages. The buffer is all zero between bands: each row's cells are cleared as they are
    // read.
    constexpr int32_t kBandRows = 32;
    if (accumulation_.size() < size_t(bw) * kBandRows + 1)
        accumulation_.resize(size_t(bw) * kBandRows + 1, 0.0f);
    if (touchedRanges_.size() < size_t(kBandRows) * TouchedRows::kPerRow * 2)
        touchedRanges_.resize(size_t(kBandRows) * TouchedRows::kPerRow * 2);
    rowCoverage_.resize(size_t(bw));
    for (int32_t band = 0; band < bh; band += kBandRows) {
        const int32_t rows = std::min(kBandRows, bh - band);
        const float top = float(by + band) - 0.5f, bottom = top + float(rows);
        touchedCount_.assign(size_t(rows), 0);
        TouchedRows touched{touchedCount_.data(), touchedRanges_.data()};
        size_t start = 0;
        for (int32_t end : outline.ends) {
            for (size_t i = start; i < size_t(end); ++i) {
                const CanvasPoint& a = outline.points[i];
                const CanvasPoint& b = outline.points[i + 1 < size_t(end) ? i + 1 : start];
                if (std::max(a.y, b.y) < top || std::min(a.y, b.y) >= bottom) continue;
                accumulateEdge(accumulation_.data(), touched, bw, rows, a.x + 0.5f - float(bx),
                               a.y - top, b.x + 0.5f - float(bx), b.y - top);
            }
            start = size_t(end);
        }
        sweepBand(&touched, band, rows, bx, by, bw, fill);
    }
}

template <class Fill>
void PixelCanvas::sweepBand(TouchedRowsRef touchedRef, int32_t band, int32_t rows, int32_t bx,
                            int32_t by, int32_t bw, Fill& fill) {
    const TouchedRows& touched = *static_cast<const TouchedRows*>(touchedRef);
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t count = touched.count[row];
        if (count == 0) continue;
        const int32_t y = by + band + row;
        const bool shown = y >= clip_.y0 && y < clip_.y1;
        float* line = accumulation_.data() + size_t(row) * size_t(bw);
        int32_t* ranges = touched.ranges + size_t(row) * TouchedRows::kPerRow * 2;
        for (int32_t i = 1; i < count; ++i) // in order of column
            for (int32_t k = i; k > 0 && ranges[2 * k] < ranges[2 * k - 2]; --k) {
                std::swap(ranges[2 * k], ranges[2 * k - 2]);
                std::swap(ranges[2 * k + 1], ranges[2 * k - 1]);
            }
        auto emit = [&](int32_t from, int32_t to, const float* cov, float flat) {
            const int32_t a = std::max(from + bx, clip_.x0), b = std::min(to + bx, clip_.x1);
            if (shown && a < b) fill(y, a, b, cov ? cov + (a - bx - from) : nullptr, flat);
        };
        float sum = 0.0f;
        int32_t at = ranges[0];
        for (int32_t i = 0; i < count; ++i) {
            const int32_t from = std::max(ranges[2 * i], at);
            int32_t to = ranges[2 * i + 1];
            while (i + 1 < count && ranges[2 * i + 2] <= to) // overlapping ranges as one
                to = std::max(to, ranges[2 * ++i + 1]);
            if (to <= from) continue;
            const float between = std::min(std::fabs(sum), 1.0f);
            if (from > at && between > 1e-4f) emit(at, from, nullptr, between);
            for (int32_t col = from; col < to; ++col) {
                sum += line[col];
                line[col] = 0.0f;
                rowCoverage_[size_t(col)] = std::min(std::fabs(sum), 1.0f);
            }
            emit(from, to, rowCoverage_.data() + from, 0.0f);
            at = to;
        }
    }
}

void PixelCanvas::fillOutline(const Outline& outline, uint32_t colour) {
    const float alpha = alphaOf(colour);
    rasterise(outline, [&](int32_t y, int32_t from, int32_t to, const float* cov, float flat) {
        uint32_t* pixels = bits_ + size_t(y) * size_t(width_);
        int32_t x = from;
#if defined(__SSE2__)
        const __m128i vcolour = _mm_set1_epi32(int32_t(colour));
        const __m128 valpha = _mm_set1_ps(alpha), vflat = _mm_set1_ps(flat * alpha);
        for (; x + 4 <= to; x += 4) {
            const __m128 a = cov ? _mm_mul_ps(_mm_loadu_ps(cov + (x - from)), valpha) : vflat;
            __m128i* p = reinterpret_cast<__m128i*>(pixels + x);
            _mm_storeu_si128(p, blendFour(_mm_loadu_si128(p), vcolour, weightsOf(a)));
        }
#endif
        for (; x < to; ++x)
            pixels[x] = blendPixel(pixels[x], colour, (cov ? cov[x - from] : flat) * alpha);
    });
}

void PixelCanvas::addStroke(const CanvasPoint* points, int32_t n, bool closed, float half) {
    // Device points without repeats (a zero-length edge has no direction).
    std::vector<CanvasPoint>& q = scratch_;
    q.clear();
    for (int32_t i = 0; i < n; ++i) {
        const CanvasPoint p = {points[i].x * scale_, points[i].y * scale_};
        if (q.empty() || std::fabs(p.x - q.back().x) + std::fabs(p.y - q.back().y) > 1e-4f)
            q.push_back(p);
    }
    if (closed && q.size() > 1 &&
        std::fabs(q[0].x - q.back().x) + std::fabs(q[0].y - q.back().y) <= 1e-4f)
        q.pop_back();
    const int32_t m = int32_t(q.size());
    if (m < 2) return;
    const int32_t edges = closed ? m : m - 1;
    auto normal = [&](int32_t e) { // unit normal of edge e (from point e to e + 1)
        const CanvasPoint& a = q[size_t(e)];
        const CanvasPoint& b = q[size_t(e + 1 < m ? e + 1 : 0)];
        const float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
        return CanvasPoint{-dy / l, dx / l};
    };
    // The offset of point i: along the mitre of its two edges (the edge's own normal at an
    // open end), no longer than four half widths at a sharp corner.
    auto offset = [&](int32_t i) {
        const bool first = i == 0 && !closed, last = i == m - 1 && !closed;
        const CanvasPoint in = first ? normal(0) : normal(i == 0 ? edges - 1 : i - 1);
        const CanvasPoint out = last ? normal(edges - 1) : normal(i);
        CanvasPoint mitre = {in.x + out.x, in.y + out.y};
        const float l = std::sqrt(mitre.x * mitre.x + mitre.y * mitre.y);
        if (l < 1e-3f) return CanvasPoint{out.x * half, out.y * half};
        mitre = {mitre.x / l, mitre.y / l};
        const float along = std::max(mitre.x * out.x + mitre.y * out.y, 0.25f);
        return CanvasPoint{mitre.x * half / along, mitre.y * half / along};
    };
    const size_t begin = outline_.points.size();
    for (int32_t i = 0; i < m; ++i) {
        const CanvasPoint o = offset(i);
        outline_.points.push_back({q[size_t(i)].x + o.x, q[size_t(i)].y + o.y});
    }
    if (closed) { // the inner side as a contour of its own, the other way round
        outline_.close();
        for (int32_t i = m - 1; i >= 0; --i) {
            const CanvasPoint& o = outline_.points[begin + size_t(i)];
            outline_.points.push_back({2 * q[size_t(i)].x - o.x, 2 * q[size_t(i)].y - o.y});
        }
    } else { // back along the other side: one contour with flat ends
        for (int32_t i = m - 1; i >= 0; --i) {
            const CanvasPoint& o = outline_.points[begin + size_t(i)];
            outline_.points.push_back({2 * q[size_t(i)].x - o.x, 2 * q[size_t(i)].y - o.y});
        }
    }
    outline_.close();
}

void PixelCanvas::strokeClosed(const CanvasPoint* points, int32_t n, float width, uint32_t colour) {
    outline_.clear();
    addStroke(points, n, true, 0.5f * width * scale_);
    fillOutline(outline_, colour);
}

void PixelCanvas::strokeClosedDashed(const CanvasPoint* points, int32_t n, float width, float dash,
                                     float gap, uint32_t colour) {
    outline_.clear();
    std::vector<CanvasPoint> run; // the dash being laid, logical pixels
    bool on = true;
    float left = dash; // of the current dash or gap
    for (int32_t i = 0; i < n; ++i) {
        CanvasPoint a = points[i];
        const CanvasPoint& b = points[i + 1 < n ? i + 1 : 0];
        float length = std::hypot(b.x - a.x, b.y - a.y);
        if (on && run.empty()) run.push_back(a);
        while (length > 0.0f) {
            const float step = std::min(left, length);
            const float f = step / length;
            const CanvasPoint m = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            length -= step;
            left -= step;
            a = m;
            if (left > 0.0f) break; // the dash or gap goes on past this point
            if (on) {
                run.push_back(m);
                addStroke(run.data(), int32_t(run.size()), false, 0.5f * width * scale_);
                run.clear();
            } else {
                run.push_back(m);
            }
            on = !on;
            left = on ? dash : gap;
        }
        if (on && !run.empty()) run.push_back(b);
    }
    if (on && run.size() > 1)
        addStroke(run.data(), int32_t(run.size()), false, 0.5f * width * scale_);
    fillOutline(outline_, colour);
}

void PixelCanvas::strokeLine(CanvasPoint a, CanvasPoint b, float width, uint32_t colour) {
    outline_.clear();
    const CanvasPoint ends[2] = {a, b};
    addStroke(ends, 2, false, 0.5f * width * scale_);
    fillOutline(outline_, colour);
}

// The fan shading of fillStarGradient along one row: the pixels' angles only grow (above the
// centre) or only shrink (below it) from left to right, so the fan triangles follow in order,
// each over the columns up to where the row crosses its far side. A pixel put into a
// neighbour's triangle at a boundary gets the same fraction to within rounding, as both agree
// on their ray.
class PixelCanvas::Shade {
  public:
    Shade(const std::vector<float>& fan, int32_t n, float dcx, float dcy)
        : fan_(fan), n_(n), dcx_(dcx), dcy_(dcy), firstAngle_(std::atan2(fan[1], fan[0])) {}

    // The triangle of column x on row y, for a row met from the left: by its angle on the
    // first row, then from the last row's first triangle, stepped by the sides' tests (the
    // rows' first pixels lie at neighbouring angles).
    void startRow(int32_t y, int32_t x) {
        y_ = y;
        py_ = float(y) - dcy_;
        above_ = py_ < 0.0f;
        const float px = float(x) - dcx_;
        if (rowStart_ < 0) {
            const float a = std::atan2(py_, px) - firstAngle_;
            rowStart_ =
                std::min(n_ - 1, int32_t((a / 6.2831855f - floorOf(a / 6.2831855f)) * float(n_)));
        }
        int32_t j = rowStart_;
        if (px != 0.0f || py_ != 0.0f)
            for (int32_t guard = 0; guard < n_; ++guard) {
                if (!past(j, px))
                    j = j == 0 ? n_ - 1 : j - 1;
                else if (past(j + 1, px))
                    j = j == n_ - 1 ? 0 : j + 1;
                else
                    break;
            }
        rowStart_ = j_ = j;
        findBoundary();
    }
    int32_t row() const { return y_; }
    // Moves on to the triangle of column x; the last column of that triangle's run.
    int32_t seek(int32_t x) {
        for (int32_t guard = 0; x > boundary_ && guard < n_; ++guard) {
            j_ = above_ ? (j_ == n_ - 1 ? 0 : j_ + 1) : (j_ == 0 ? n_ - 1 : j_ - 1);
            findBoundary();
        }
        return boundary_;
    }
    const float* triangle() const { return fan_.data() + size_t(kFanStride * j_); }
    float py() const { return py_; }

  private:
    // Whether (px, py_) lies at or past fan point i's angle (clockwise on screen).
    bool past(int32_t i, float px) const {
        const float* v = fan_.data() + size_t(kFanStride * i);
        return v[0] * py_ - v[1] * px >= 0.0f;
    }
    void findBoundary() {
        const float* v = fan_.data() + size_t(kFanStride * (above_ ? j_ + 1 : j_));
        boundary_ = INT32_MAX;
        if (py_ != 0.0f && (above_ ? v[1] < 0.0f : v[1] > 0.0f)) {
            const float x = v[4] * py_ + dcx_;
            boundary_ = int32_t(x) - (x < float(int32_t(x)) ? 1 : 0); // floor
        }
    }
    const std::vector<float>& fan_;
    int32_t n_;
    float dcx_, dcy_, firstAngle_, py_ = 0.0f;
    int32_t y_ = INT32_MIN, j_ = 0, boundary_ = 0, rowStart_ = -1;
    bool above_ = false;
};

void PixelCanvas::fillStarGradient(const CanvasPoint* points, int32_t n, float cx, float cy,
                                   uint32_t centre, uint32_t edge) {
    if (n < 3 || clip_.empty()) return;
    outline_.clear();
    for (int32_t i = 0; i < n; ++i)
        outline_.points.push_back({points[i].x * scale_, points[i].y * scale_});
    outline_.close();
    // Within the fan triangle of the centre and outline points j, j + 1 the gradient's
    // fraction is linear: 0 at the centre, 1 on the outline's edge j .. j + 1. The fan takes
    // every fourth point of a finely sampled outline: the fraction then strays by a fraction
    // of a per cent (the chord's sag over the radius), and each row's runs are four times as
    // long.
    const int32_t stride = n >= 64 && n % 4 == 0 ? 4 : 1;
    const int32_t fanSize = n / stride;
    const float dcx = cx * scale_, dcy = cy * scale_;
    std::vector<float>& fan = fan_; // per fan point: vector from the centre, the edge's k, x/y
    fan.resize(size_t(fanSize + 1) * kFanStride);
    for (int32_t i = 0; i <= fanSize; ++i) {
        const int32_t at = (i % fanSize) * stride, next = ((i + 1) % fanSize) * stride;
        const float vx = points[at].x * scale_ - dcx, vy = points[at].y * scale_ - dcy;
        const float wx = points[next].x * scale_ - dcx, wy = points[next].y * scale_ - dcy;
        const float nx = -(wy - vy), ny = wx - vx; // normal of the edge
        const float along = nx * vx + ny * vy;
        const float k = std::fabs(along) > 1e-6f ? 1.0f / along : 0.0f;
        float* f = fan.data() + size_t(kFanStride * i);
        f[0] = vx;
        f[1] = vy;
        f[2] = nx * k;
        f[3] = ny * k;
        f[4] = vy != 0.0f ? vx / vy : 0.0f;
    }
    const float ac = alphaOf(centre), ae = alphaOf(edge);
    Shade shade(fan, fanSize, dcx, dcy);
    rasterise(outline_, [&](int32_t y, int32_t from, int32_t to, const float* cov, float flat) {
        if (shade.row() != y) shade.startRow(y, from);
        uint32_t* pixels = bits_ + size_t(y) * size_t(width_);
        int32_t x = from;
        while (x < to) {
            const int32_t boundary = shade.seek(x);
            const int32_t end = boundary >= to - 1 || boundary < x ? to : boundary + 1;
            const float* f = shade.triangle();
            const float kx = f[2], base = f[3] * shade.py();
#if defined(__SSE2__)
            const __m128 step = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
            const __m128 vkx = _mm_set1_ps(kx), vbase = _mm_set1_ps(base);
            const __m128 vac = _mm_set1_ps(ac), vspan = _mm_set1_ps(ae - ac);
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
            const __m128 vflat = _mm_set1_ps(flat);
            const __m128i colour = _mm_set1_epi32(int32_t(centre));
            for (; x + 4 <= end; x += 4) {
                const __m128 px = _mm_add_ps(_mm_set1_ps(float(x) - dcx), step);
                const __m128 t =
                    _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(vkx, px), vbase), zero), one);
                const __m128 c = cov ? _mm_loadu_ps(cov + (x - from)) : vflat;
                const __m128 a = _mm_mul_ps(c, _mm_add_ps(vac, _mm_mul_ps(vspan, t)));
                __m128i* p = reinterpret_cast<__m128i*>(pixels + x);
                _mm_storeu_si128(p, blendFour(_mm_loadu_si128(p), colour, weightsOf(a)));
            }
#endif
            for (; x < end; ++x) {
                const float c = cov ? cov[x - from] : flat;
                const float t = std::clamp(kx * (float(x) - dcx) + base, 0.0f, 1.0f);
                pixels[x] = blendPixel(pixels[x], centre, c * (ac + (ae - ac) * t));
            }
        }
    });
}

// ---- circles ----

// A circle as a polygon of device points close enough that none of it is an eighth of a pixel
// off (a chord's sag is r (1 - cos(pi / n))).
void PixelCanvas::addCircle(float cx, float cy, float radius, bool reversed) {
    const float r = radius * scale_;
    const int32_t n = std::clamp(int32_t(ceilOf(3.1415927f * std::sqrt(r / 0.25f))), 12, 256);
    // The unit circle of n points, kept: the hub and the markers come back every frame.
    UnitCircle* circle = nullptr;
    for (UnitCircle& c : circles_)
        if (c.n == n) circle = &c;
    if (!circle) {
        circle = &circles_.emplace_back();
        circle->n = n;
        for (int32_t i = 0; i < n; ++i) {
            const float a = 6.2831855f * float(i) / float(n);
            circle->points.push_back({std::cos(a), std::sin(a)});
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const CanvasPoint& u = circle->points[size_t(reversed ? (n - i) % n : i)];
        outline_.points.push_back({cx * scale_ + r * u.x, cy * scale_ + r * u.y});
    }
    outline_.close();
}

void PixelCanvas::fillCircle(float cx, float cy, float radius, uint32_t colour) {
    outline_.clear();
    addCircle(cx, cy, radius, false);
    fillOutline(outline_, colour);
}

void PixelCanvas::strokeCircle(float cx, float cy, float radius, float width, uint32_t colour) {
    outline_.clear();
    addCircle(cx, cy, radius + 0.5f * width, false);
    addCircle(cx, cy, std::max(0.0f, radius - 0.5f * width), true);
    fillOutline(outline_, colour);
}

void PixelCanvas::blendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* mask,
                            uint32_t colour) {
    // Per channel (source x m + destination x (255 - m)) / 255, cut to whole numbers, as GDI+
    // blends a text's coverage: the same pixels as the text drawn there directly.
    const uint32_t alpha = colour >> 24;
    for (int32_t row = 0; row < h; ++row) {
        const int32_t py = y + row;
        if (py < clip_.y0 || py >= clip_.y1) continue;
        uint32_t* pixels = bits_ + size_t(py) * size_t(width_);
        const uint32_t* m = mask + size_t(row) * size_t(w);
        for (int32_t col = 0; col < w; ++col) {
            const int32_t px = x + col;
            if (px < clip_.x0 || px >= clip_.x1 || !(m[col] & 0xFFFFFFu)) continue;
            const uint32_t d = pixels[px];
            uint32_t out = 0xFF000000u;
            for (int32_t shift : {16, 8, 0}) {
                uint32_t k = (m[col] >> shift) & 0xFFu;
                if (alpha != 0xFFu) k = k * alpha / 255u;
                const uint32_t dc = (d >> shift) & 0xFFu, sc = (colour >> shift) & 0xFFu;
                out |= ((sc * k + dc * (255u - k)) / 255u) << shift;
            }
            pixels[px] = out;
        }
    }
}
