#include "drawing/PixelCanvas.h"
#include <algorithm>
#include <cmath>

namespace {

// Source over with `a` (the source's alpha times its coverage, 0..1), red and blue together.
[[gnu::always_inline]] inline uint32_t blendPixel(uint32_t dst, uint32_t colour, float a) {
    const uint32_t w = uint32_t(a * 256.0f + 0.5f), keep = 256u - w;
    const uint32_t rb = ((dst & 0xFF00FFu) * keep + (colour & 0xFF00FFu) * w + 0x800080u) >> 8;
    const uint32_t g = ((dst & 0xFF00u) * keep + (colour & 0xFF00u) * w + 0x8000u) >> 8;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0xFF00u);
}

float alphaOf(uint32_t colour) {
    return float(colour >> 24) * (1.0f / 255.0f);
}

// The signed-area accumulation of one polygon edge (device pixels, pixel (i, j) covering
// [i, i + 1) x [j, j + 1)) into `acc`, a w-wide buffer whose rows' running sums are then the
// polygon's coverage. Every point must lie inside the buffer.
void accumulateEdge(std::vector<float>& acc, int32_t w, int32_t h, float x0, float y0, float x1,
                    float y1) {
    if (y0 == y1) return;
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    float x = x0;
    const int32_t yStart = std::max(0, int32_t(y0));
    const int32_t yEnd = std::min(h, int32_t(std::ceil(y1)));
    if (y0 < 0.0f) x -= y0 * dxdy;
    for (int32_t y = yStart; y < yEnd; ++y) {
        float* row = acc.data() + size_t(y) * size_t(w);
        const float dy = std::min(float(y + 1), y1) - std::max(float(y), y0);
        const float xNext = x + dxdy * dy;
        const float d = dy * dir;
        const float left = std::min(x, xNext), right = std::max(x, xNext);
        const float leftFloor = std::floor(left);
        const int32_t li = int32_t(leftFloor);
        const float rightCeil = std::ceil(right);
        const int32_t ri = int32_t(rightCeil);
        if (ri <= li + 1) {
            const float mid = 0.5f * (x + xNext) - leftFloor;
            row[li] += d - d * mid;
            row[li + 1] += d * mid;
        } else {
            const float s = 1.0f / (right - left);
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
    // Each shape clears the part it stamps before it stamps it.
    const size_t size = size_t(clip_.x1 - clip_.x0) * size_t(clip_.y1 - clip_.y0);
    if (coverage_.size() < size) coverage_.resize(size);
}

PixelCanvas::Span PixelCanvas::spanOf(float x0, float y0, float x1, float y1) const {
    // Device pixels whose centres (whole coordinates) lie within the logical box.
    Span s{int32_t(std::floor(x0 * scale_)), int32_t(std::floor(y0 * scale_)),
           int32_t(std::ceil(x1 * scale_)) + 1, int32_t(std::ceil(y1 * scale_)) + 1};
    s.x0 = std::max(s.x0, clip_.x0);
    s.y0 = std::max(s.y0, clip_.y0);
    s.x1 = std::min(s.x1, clip_.x1);
    s.y1 = std::min(s.y1, clip_.y1);
    return s;
}

// Blends every stamped pixel once and clears its coverage again: the coverage buffer is all
// zero between shapes, so a shape touches only the pixels near it.
void PixelCanvas::blendAndClear(uint32_t colour) {
    const int32_t cw = clip_.x1 - clip_.x0;
    const float alpha = alphaOf(colour);
    for (const Span& s : spans_)
        for (int32_t y = s.y0; y < s.y1; ++y) {
            float* cov = coverage_.data() + size_t(y - clip_.y0) * size_t(cw) - clip_.x0;
            uint32_t* row = bits_ + size_t(y) * size_t(width_);
            for (int32_t x = s.x0; x < s.x1; ++x) {
                const float c = cov[x];
                if (c <= 0.0f) continue;
                row[x] = blendPixel(row[x], colour, std::min(c, 1.0f) * alpha);
                cov[x] = 0.0f;
            }
        }
    spans_.clear();
}

// Stamps the segment's nearness into the coverage buffer as reach - distance (device pixels,
// positive within `reach` of it), the largest at each pixel: a pen of any width up to reach - 1
// then reads its coverage from it. Ends are round unless flat.
void PixelCanvas::stampSegment(const Segment& seg, float reach) {
    const float logicalReach = reach / scale_;
    const Span s =
        spanOf(std::min(seg.ax, seg.bx) - logicalReach, std::min(seg.ay, seg.by) - logicalReach,
               std::max(seg.ax, seg.bx) + logicalReach, std::max(seg.ay, seg.by) + logicalReach);
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return;
    spans_.push_back(s);
    const float ax = seg.ax * scale_, ay = seg.ay * scale_;
    const float dx = seg.bx * scale_ - ax, dy = seg.by * scale_ - ay;
    const float lengthSq = dx * dx + dy * dy;
    const float length = std::sqrt(lengthSq);
    const float inv = lengthSq > 0.0f ? 1.0f / lengthSq : 0.0f;
    // A flat end caps the nearness at half a pixel's blur past it; a round one not at all.
    const float lo = seg.flatStart ? -1e30f : 0.0f, hi = seg.flatEnd ? 1e30f : 1.0f;
    const float startCap = seg.flatStart ? reach - 0.5f : 1e30f;
    const float startSlope = seg.flatStart ? length : 0.0f;
    const float endCap = seg.flatEnd ? reach - 0.5f + length : 1e30f;
    const float endSlope = seg.flatEnd ? length : 0.0f;
    const int32_t cw = clip_.x1 - clip_.x0;
    for (int32_t y = s.y0; y < s.y1; ++y) {
        float* cov = coverage_.data() + size_t(y - clip_.y0) * size_t(cw) - clip_.x0;
        const float py = float(y) - ay;
        const float ty = py * dy;
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const float px = float(x) - ax;
            const float t = (px * dx + ty) * inv;
            const float u = std::min(std::max(t, lo), hi);
            const float ex = px - u * dx, ey = py - u * dy;
            float near = reach - std::sqrt(ex * ex + ey * ey);
            near = std::min(near, startCap + t * startSlope);
            near = std::min(near, endCap - t * endSlope);
            cov[x] = std::max(cov[x], near);
        }
    }
}

// One pen or two (a glow under its line) over the stamped nearness, each pixel blended once.
void PixelCanvas::blendPens(float reach, const Pen* pens, int32_t count) {
    const int32_t cw = clip_.x1 - clip_.x0;
    for (const Span& s : spans_)
        for (int32_t y = s.y0; y < s.y1; ++y) {
            float* cov = coverage_.data() + size_t(y - clip_.y0) * size_t(cw) - clip_.x0;
            uint32_t* row = bits_ + size_t(y) * size_t(width_);
            for (int32_t x = s.x0; x < s.x1; ++x) {
                const float near = cov[x];
                if (near <= 0.0f) continue;
                cov[x] = 0.0f;
                const float d = reach - near; // distance to the path
                uint32_t pixel = row[x];
                for (int32_t i = 0; i < count; ++i) {
                    const float c = std::clamp(pens[i].half + 0.5f - d, 0.0f, 1.0f) * pens[i].thin;
                    if (c > 0.0f) pixel = blendPixel(pixel, pens[i].colour, c * pens[i].alpha);
                }
                row[x] = pixel;
            }
        }
    spans_.clear();
}

void PixelCanvas::stroke(const std::vector<Segment>& segments, const float* widths,
                         const uint32_t* colours, int32_t count) {
    if (clip_.empty() || count < 1) return;
    Pen pens[2];
    float reach = 0.0f;
    for (int32_t i = 0; i < count && i < 2; ++i) {
        const float half = 0.5f * widths[i] * scale_;
        // Pens thinner than a pixel lower their coverage instead of their width.
        pens[i] = {std::max(half, 0.5f), std::min(2.0f * half, 1.0f), colours[i],
                   alphaOf(colours[i])};
        reach = std::max(reach, pens[i].half + 1.0f);
    }
    // Long segments go in short pieces, so that each piece's box holds little but its pen.
    const float piece = std::max(3.0f, 2.0f * reach) / scale_;
    for (const Segment& s : segments) {
        const float length = std::hypot(s.bx - s.ax, s.by - s.ay);
        const int32_t pieces = std::max(1, int32_t(std::ceil(length / piece)));
        for (int32_t i = 0; i < pieces; ++i) {
            const float f0 = float(i) / float(pieces), f1 = float(i + 1) / float(pieces);
            stampSegment({s.ax + (s.bx - s.ax) * f0, s.ay + (s.by - s.ay) * f0,
                          s.ax + (s.bx - s.ax) * f1, s.ay + (s.by - s.ay) * f1,
                          s.flatStart && i == 0, s.flatEnd && i == pieces - 1},
                         reach);
        }
    }
    blendPens(reach, pens, std::min(count, 2));
}

void PixelCanvas::stroke(const std::vector<Segment>& segments, float width, uint32_t colour) {
    stroke(segments, &width, &colour, 1);
}

void PixelCanvas::strokeClosedTwice(const CanvasPoint* points, int32_t n, float underWidth,
                                    uint32_t under, float overWidth, uint32_t over) {
    segments_.clear();
    for (int32_t i = 0; i < n; ++i) {
        const CanvasPoint& a = points[i];
        const CanvasPoint& b = points[i + 1 < n ? i + 1 : 0];
        segments_.push_back({a.x, a.y, b.x, b.y, false, false});
    }
    const float widths[2] = {underWidth, overWidth};
    const uint32_t colours[2] = {under, over};
    stroke(segments_, widths, colours, 2);
}

void PixelCanvas::strokeClosed(const CanvasPoint* points, int32_t n, float width, uint32_t colour) {
    segments_.clear();
    for (int32_t i = 0; i < n; ++i) {
        const CanvasPoint& a = points[i];
        const CanvasPoint& b = points[i + 1 < n ? i + 1 : 0];
        segments_.push_back({a.x, a.y, b.x, b.y, false, false});
    }
    stroke(segments_, width, colour);
}

void PixelCanvas::strokeClosedDashed(const CanvasPoint* points, int32_t n, float width, float dash,
                                     float gap, uint32_t colour) {
    segments_.clear();
    bool on = true;
    float left = dash; // of the current dash or gap
    for (int32_t i = 0; i < n; ++i) {
        CanvasPoint a = points[i];
        const CanvasPoint& b = points[(i + 1) % n];
        float length = std::hypot(b.x - a.x, b.y - a.y);
        bool starts = on && left == dash; // a dash starts at a
        while (length > 0.0f) {
            const float step = std::min(left, length);
            const float f = step / length;
            const CanvasPoint m = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            length -= step;
            left -= step;
            const bool ends = left <= 0.0f;
            if (on) segments_.push_back({a.x, a.y, m.x, m.y, starts, ends});
            a = m;
            if (ends) {
                on = !on;
                left = on ? dash : gap;
                starts = on;
            } else {
                starts = false;
            }
            if (step <= 0.0f) break;
        }
    }
    stroke(segments_, width, colour);
}

void PixelCanvas::strokeLine(CanvasPoint a, CanvasPoint b, float width, uint32_t colour) {
    segments_.clear();
    segments_.push_back({a.x, a.y, b.x, b.y, true, true});
    stroke(segments_, width, colour);
}

void PixelCanvas::stampCircle(float cx, float cy, float radius, float halfWidth, bool filled) {
    const float reach = radius + halfWidth + 1.0f / scale_;
    const Span s = spanOf(cx - reach, cy - reach, cx + reach, cy + reach);
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return;
    spans_.push_back(s);
    const float dcx = cx * scale_, dcy = cy * scale_, r = radius * scale_;
    const float pen = std::max(halfWidth * scale_, 0.5f);
    const float thin = filled ? 1.0f : std::min(2.0f * halfWidth * scale_, 1.0f);
    const int32_t cw = clip_.x1 - clip_.x0;
    for (int32_t y = s.y0; y < s.y1; ++y) {
        float* cov = coverage_.data() + size_t(y - clip_.y0) * size_t(cw) - clip_.x0;
        const float py = float(y) - dcy;
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const float px = float(x) - dcx;
            const float d = std::sqrt(px * px + py * py);
            const float c = filled ? std::clamp(r + 0.5f - d, 0.0f, 1.0f)
                                   : std::clamp(pen + 0.5f - std::fabs(d - r), 0.0f, 1.0f) * thin;
            if (c > cov[x]) cov[x] = c;
        }
    }
}

void PixelCanvas::fillCircle(float cx, float cy, float radius, uint32_t colour) {
    if (clip_.empty()) return;
    stampCircle(cx, cy, radius, 0.0f, true);
    blendAndClear(colour);
}

void PixelCanvas::strokeCircle(float cx, float cy, float radius, float width, uint32_t colour) {
    if (clip_.empty()) return;
    stampCircle(cx, cy, radius, 0.5f * width, false);
    blendAndClear(colour);
}

void PixelCanvas::fillStarGradient(const CanvasPoint* points, int32_t n, float cx, float cy,
                                   uint32_t centre, uint32_t edge) {
    if (n < 3 || clip_.empty()) return;
    // Bounding box in device pixels, one pixel of margin for the accumulation's spill.
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (int32_t i = 1; i < n; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    // Pixel centres on whole coordinates: the area rasteriser's pixel i covers [i, i + 1), so
    // the outline moves by half a pixel into its frame.
    const int32_t bx = int32_t(std::floor(x0 * scale_ + 0.5f)) - 1;
    const int32_t by = int32_t(std::floor(y0 * scale_ + 0.5f)) - 1;
    const int32_t bw = int32_t(std::ceil(x1 * scale_ + 0.5f)) - bx + 3;
    const int32_t bh = int32_t(std::ceil(y1 * scale_ + 0.5f)) - by + 2;
    std::vector<float>& acc = accumulation_;
    acc.assign(size_t(bw) * size_t(bh) + 1, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        const CanvasPoint& a = points[i];
        const CanvasPoint& b = points[(i + 1) % n];
        accumulateEdge(acc, bw, bh, a.x * scale_ + 0.5f - float(bx),
                       a.y * scale_ + 0.5f - float(by), b.x * scale_ + 0.5f - float(bx),
                       b.y * scale_ + 0.5f - float(by));
    }
    // Within the fan triangle of the centre and outline points j, j + 1 the gradient's
    // fraction is linear: 0 at the centre, 1 on the outline's edge j .. j + 1 (the fraction
    // along the ray from the centre, as a path gradient blends it).
    const float dcx = cx * scale_, dcy = cy * scale_;
    std::vector<float>& fan = fan_; // per point: its vector from the centre, then the edge's k
    fan.resize(size_t(n + 1) * 4);
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t at = i % n, next = (i + 1) % n;
        const float vx = points[at].x * scale_ - dcx, vy = points[at].y * scale_ - dcy;
        const float wx = points[next].x * scale_ - dcx, wy = points[next].y * scale_ - dcy;
        const float nx = -(wy - vy), ny = wx - vx; // normal of the edge
        const float along = nx * vx + ny * vy;
        const float k = std::fabs(along) > 1e-6f ? 1.0f / along : 0.0f;
        float* f = fan.data() + size_t(4 * i);
        f[0] = vx;
        f[1] = vy;
        f[2] = nx * k;
        f[3] = ny * k;
    }
    const float ac = alphaOf(centre), ae = alphaOf(edge);
    std::vector<float>& rowCoverage = rowCoverage_;
    rowCoverage.resize(size_t(bw));
    for (int32_t row = 0; row < bh; ++row) {
        const int32_t y = by + row;
        if (y < clip_.y0 || y >= clip_.y1) continue;
        const float* line = acc.data() + size_t(row) * size_t(bw);
        float sum = 0.0f;
        int32_t first = -1, last = -1;
        for (int32_t col = 0; col < bw; ++col) {
            sum += line[col];
            const float c = std::min(std::fabs(sum), 1.0f);
            rowCoverage[size_t(col)] = c;
            if (c > 1e-4f) {
                if (first < 0) first = col;
                last = col;
            }
        }
        first = std::max(first, clip_.x0 - bx);
        last = std::min(last, clip_.x1 - 1 - bx);
        if (first < 0 || last < first) continue;
        uint32_t* pixels = bits_ + size_t(y) * size_t(width_) + bx;
        const float py = float(y) - dcy;
        // Along the row the pixels' angles only grow (above the centre) or only shrink
        // (below it): the fan triangles follow in order, each over a run of pixels found from
        // where the row crosses its far side. A pixel put into a neighbour's triangle at a
        // boundary gets the same fraction to within rounding, as both agree on their ray.
        const bool above = py < 0.0f;
        const float a = std::atan2(py, float(bx + first) - dcx) - std::atan2(fan[1], fan[0]);
        int32_t j =
            std::min(n - 1, int32_t((a / 6.2831855f - std::floor(a / 6.2831855f)) * float(n)));
        int32_t col = first;
        for (int32_t guard = 0; col <= last && guard <= n + 1; ++guard) {
            // The ray that ends triangle j in the row's direction, and where the row meets it.
            const float* v = fan.data() + size_t(4 * (above ? j + 1 : j));
            int32_t runEnd = last;
            if (py != 0.0f && (above ? v[1] < 0.0f : v[1] > 0.0f)) {
                const float cross = v[0] * py / v[1] + dcx - float(bx); // device column
                runEnd = std::min(last, int32_t(std::floor(cross)));
            }
            const float* f = fan.data() + size_t(4 * j);
            const float kx = f[2], base = f[3] * py;
            for (; col <= runEnd; ++col) { // no test: a pixel of no coverage stays as it is
                const float c = rowCoverage[size_t(col)];
                const float t = std::clamp(kx * (float(bx + col) - dcx) + base, 0.0f, 1.0f);
                pixels[col] = blendPixel(pixels[col], centre, c * (ac + (ae - ac) * t));
            }
            j = above ? (j == n - 1 ? 0 : j + 1) : (j == 0 ? n - 1 : j - 1);
        }
        // A row the guard stopped (the centre's own row) ends in its last triangle.
        for (; col <= last; ++col) {
            const float c = rowCoverage[size_t(col)];
            if (c <= 1e-4f) continue;
            const float* f = fan.data() + size_t(4 * j);
            const float t = std::clamp(f[2] * (float(bx + col) - dcx) + f[3] * py, 0.0f, 1.0f);
            pixels[col] = blendPixel(pixels[col], centre, c * (ac + (ae - ac) * t));
        }
    }
}

void PixelCanvas::blendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* mask,
                            uint32_t colour) {
    const float alpha = alphaOf(colour);
    for (int32_t row = 0; row < h; ++row) {
        const int32_t py = y + row;
        if (py < clip_.y0 || py >= clip_.y1) continue;
        uint32_t* pixels = bits_ + size_t(py) * size_t(width_);
        const uint32_t* m = mask + size_t(row) * size_t(w);
        for (int32_t col = 0; col < w; ++col) {
            const int32_t px = x + col;
            if (px < clip_.x0 || px >= clip_.x1 || !(m[col] & 0xFFFFFFu)) continue;
            uint32_t d = pixels[px];
            uint32_t out = 0xFF000000u;
            for (int32_t shift : {16, 8, 0}) {
                const float a = float((m[col] >> shift) & 0xFF) * (1.0f / 255.0f) * alpha;
                const int32_t w8 = int32_t(a * 256.0f + 0.5f);
                const int32_t dc = int32_t((d >> shift) & 0xFF);
                const int32_t sc = int32_t((colour >> shift) & 0xFF);
                out |= uint32_t(dc + (((sc - dc) * w8 + 128) >> 8)) << shift;
            }
            pixels[px] = out;
        }
    }
}
