// The canvas on cairo.
#include "drawing/CanvasCairo.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kDegrees = M_PI / 180.0;
// Text of 12 px is inset by 2 px. drawText adds this to its x; drawTextIn takes it off both sides
// of the wrapping width.
constexpr double kTextMargin = 1.0 / 6.0; // of the em, at both ends of a line in its box

// The byte at `shift` as a fraction from 0 to 1. Callers use 24 for alpha, 16 for red, 8 for green
// and 0 for blue; a byte of 0x80 gives 128/255, about 0.502.
double channel(Argb colour, int shift) {
    return double((colour >> shift) & 0xFFu) / 255.0;
}

// The channels go to cairo unmultiplied, since cairo multiplies by alpha itself. Pixels written by
// hand into a surface, as in the path gradient, need that done first.
void setColour(cairo_t* cr, Argb colour) {
    cairo_set_source_rgba(cr, channel(colour, 16), channel(colour, 8), channel(colour, 0),
                          channel(colour, 24));
}

void addColourStop(cairo_pattern_t* pattern, double offset, Argb colour) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, channel(colour, 16), channel(colour, 8),
                                      channel(colour, 0), channel(colour, 24));
}

// The faces of the two families, found through fontconfig once per process and kept.
cairo_font_face_t* faceOf(TextFamily family, bool bold) {
    // Indexed by mono and then bold, and filled on first use. The table keeps its reference, so
    // callers must not destroy the face they are given.
    static cairo_font_face_t* faces[2][2] = {};
    cairo_font_face_t*& face = faces[family == TextFamily::Mono ? 1 : 0][bold ? 1 : 0];
    if (!face)
        face = cairo_toy_font_face_create(family == TextFamily::Mono ? "Consolas" : "Segoe UI",
                                          CAIRO_FONT_SLANT_NORMAL,
                                          bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    return face;
}

// Treats one wchar_t as one whole code point, which holds where wchar_t is 32 bits wide, as on
// Linux; there is no joining of surrogate pairs. The ellipsis U+2026 takes the three-byte branch
// and becomes E2 80 A6.
std::string utf8Of(const wchar_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const uint32_t c = uint32_t(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Measures with the font currently set on `cr`, so setFont has to run first. The advance, unlike
// the inked width, counts leading and trailing spaces.
double advanceOf(cairo_t* cr, const std::wstring& text) {
    if (text.empty()) return 0.0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8Of(text.data(), text.size()).c_str(), &extents);
    return extents.x_advance;
}

// The lines of a text in a box `width` wide: broken at line ends and, unless on one line,
// at the last space before a word that does not fit (a word wider than the box is broken
// at the last character that fits); on one line, cut with an ellipsis when too long.
std::vector<std::wstring> layoutLines(cairo_t* cr, const wchar_t* text, double width,
                                      bool oneLine) {
    std::vector<std::wstring> lines;
    const std::wstring all(text);
    if (oneLine) {
        // When there is no line end, find gives npos and substr takes the whole text.
        std::wstring line = all.substr(0, all.find(L'\n'));
        if (advanceOf(cr, line) > width) {
            // Measured again with the ellipsis attached after each character is dropped. If even
            // the ellipsis alone is too wide, the line empties and the ellipsis is still returned,
            // so the result holds exactly one line.
            while (!line.empty() && advanceOf(cr, line + L"\u2026") > width)
                line.pop_back();
            line += L"\u2026";
        }
        lines.push_back(line);
        return lines;
    }
    size_t start = 0;
    // The comparison includes the end position, so that an empty last line is kept: "a\n" gives
    // "a" and then an empty line, and an empty text gives one empty line.
    while (start <= all.size()) {
        const size_t end = std::min(all.find(L'\n', start), all.size());
        std::wstring paragraph = all.substr(start, end - start);
        while (true) {
            // An empty paragraph measures 0 and must pass here, which needs a width of zero or
            // more; drawTextIn clamps it for that reason.
            if (advanceOf(cr, paragraph) <= width) {
                lines.push_back(paragraph);
                break;
            }
            // The longest head that fits, ending at a space when there is one.
            size_t fits = 1;
            while (fits < paragraph.size() && advanceOf(cr, paragraph.substr(0, fits + 1)) <= width)
                ++fits;
            // The search includes the character just after the head, so a word that ends exactly
            // at the limit stays. In "one two three" with seven characters fitting, the space at
            // index 7 is found and the line is "one two"; with six fitting, the space at 3 gives
            // "one". A space at index 0 is ignored, as it would leave an empty line.
            const size_t space = paragraph.rfind(L' ', fits);
            const size_t cut = space != std::wstring::npos && space > 0 ? space : fits;
            lines.push_back(paragraph.substr(0, cut));
            size_t next = cut;
            // The spaces at the break belong to neither line. If nothing but spaces remained, the
            // paragraph ends here without an extra empty line.
            while (next < paragraph.size() && paragraph[next] == L' ')
                ++next;
            paragraph = paragraph.substr(next);
            if (paragraph.empty()) break;
        }
        // Steps over the line end. For the last paragraph `end` is the text's size, so `start`
        // passes it and the loop stops.
        start = end + 1;
    }
    return lines;
}

} // namespace

CanvasPixels CairoImage::pixels() const {
    // The result carries a width and height but no stride, so the rows must be packed at four
    // bytes a pixel; any other layout yields an empty result.
    if (cairo_image_surface_get_stride(surface_) != width_ * 4) return {};
    // Drawing still pending in cairo must reach memory before the pixels are read directly.
    cairo_surface_flush(surface_);
    return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)), width_, height_};
}

// Takes a reference of its own, so the caller still owns and releases the one it passed in. The
// transform has to be initialised before applyTransform reads it. With the even-odd rule, a figure
// inside another one in the same path cuts a hole.
CairoCanvas::CairoCanvas(cairo_surface_t* target)
    : target_(cairo_surface_reference(target)), cr_(cairo_create(target)) {
    cairo_matrix_init_identity(&transform_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 10.0);
    setTextHint(CanvasTextHint::Default);
    applyTransform();
}

CairoCanvas::~CairoCanvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(target_);
}

// Must follow each change to transform_ or offset_, or cairo goes on drawing with the old matrix.
// The offset is added to the finished translation, so no scale affects it: at scale 2, x = 3 lands
// at 6.5, the centre of device pixel 6.
void CairoCanvas::applyTransform() {
    cairo_matrix_t withOffset = transform_;
    withOffset.x0 += offset_;
    withOffset.y0 += offset_;
    cairo_set_matrix(cr_, &withOffset);
}

void CairoCanvas::setSource(const CanvasPaint& paint) {
    // Any kind but Linear paints flat in `from`. That includes a path gradient that arrives here
    // by way of a pen or a rectangle or ellipse fill; fillPath handles it before calling this.
    if (paint.kind != CanvasPaint::Kind::Linear) {
        setColour(cr_, paint.from);
        return;
    }
    cairo_pattern_t* ramp = cairo_pattern_create_linear(paint.x1, paint.y1, paint.x2, paint.y2);
    addColourStop(ramp, 0.0, paint.from);
    addColourStop(ramp, 1.0, paint.to);
    // Past the second point the ramp starts again from `from`, rather than holding the end colour.
    cairo_pattern_set_extend(ramp, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr_, ramp);
    // The context holds its own reference to the pattern, so this drops just the local one.
    cairo_pattern_destroy(ramp);
}

void CairoCanvas::applyPen(const CanvasPen& pen) {
    setSource(pen.paint);
    cairo_set_line_width(cr_, pen.width);
    // Round caps would add half the pen's width to both ends of each dash and close the gaps: at
    // width 2 the dashes are 6 long with gaps of 2, and two caps of 1 fill a gap.
    cairo_set_line_cap(cr_,
                       pen.roundCaps && !pen.dashed ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    if (pen.dashed) {
        const double dashes[2] = {3.0 * pen.width, 1.0 * pen.width};
        cairo_set_dash(cr_, dashes, 2, 0.0);
    } else {
        // The dash pattern stays on the context between strokes, so a solid pen has to clear what
        // a dashed one left.
        cairo_set_dash(cr_, nullptr, 0, 0.0);
    }
}

// Stroking also empties the current path, so the outline has to be built again for another use.
void CairoCanvas::strokeCurrentPath(const CanvasPen& pen) {
    applyPen(pen);
    cairo_stroke(cr_);
}

namespace {

// The ellipse inscribed in the box, as a closed figure of its own.
void addEllipse(cairo_t* cr, double x, double y, double w, double h) {
    // A scale of zero would make the matrix singular and put the whole context into an error
    // state, after which it draws nothing more.
    if (w <= 0 || h <= 0) return;
    // Without a new sub-path, cairo would draw a line from the current point to the start of the
    // arc.
    cairo_new_sub_path(cr);
    // The squashed matrix is in force only while the unit circle is added. The path survives the
    // restore, and a later stroke then uses the normal matrix, so the pen keeps an even width
    // around the ellipse.
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_close_path(cr);
}

// The arc of the ellipse inscribed in the box, joined to the current point by a line.
void addArc(cairo_t* cr, double x, double y, double w, double h, double start, double sweep) {
    if (w <= 0 || h <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    // Angles grow from the x axis towards positive y, which is clockwise on the canvas.
    const double a = start * kDegrees, b = (start + sweep) * kDegrees;
    // cairo_arc raises the end angle by full turns until it passes the start, so a sweep of -90
    // would come out as 270 degrees the other way; the negative form keeps the direction.
    if (sweep >= 0)
        cairo_arc(cr, 0, 0, 1, a, b);
    else
        cairo_arc_negative(cr, 0, 0, 1, a, b);
    cairo_restore(cr);
}

// Replaces the context's current path with the elements in order. The meaning of the numbers in
// `v` depends on the kind: coordinates, a box, a box with start and sweep angles, or a range of
// points.
void addPath(cairo_t* cr, const CanvasPath& path) {
    using Kind = CanvasPath::Element::Kind;
    const std::vector<CanvasPoint>& points = path.points();
    cairo_new_path(cr);
    for (const CanvasPath::Element& e : path.elements()) {
        const float* v = e.v;
        switch (e.kind) {
        case Kind::Move:
            cairo_move_to(cr, v[0], v[1]);
            break;
        case Kind::Line:
            cairo_line_to(cr, v[0], v[1]);
            break;
        case Kind::Arc:
            addArc(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Kind::Ellipse:
            addEllipse(cr, v[0], v[1], v[2], v[3]);
            break;
        case Kind::Rectangle:
            cairo_new_sub_path(cr);
            cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
            break;
        case Kind::Polygon: {
            // A polygon stores the index of its first point and a count into the path's shared
            // point list. A range that runs past the list, or has fewer than two points, adds
            // nothing.
            const size_t first = size_t(v[0]), n = size_t(v[1]);
            if (n < 2 || first + n > points.size()) break;
            cairo_new_sub_path(cr);
            cairo_move_to(cr, points[first].x, points[first].y);
            for (size_t i = 1; i < n; ++i)
                cairo_line_to(cr, points[first + i].x, points[first + i].y);
            cairo_close_path(cr);
            break;
        }
        case Kind::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

} // namespace

namespace {

// An angle's bin in the table of outline distances, from a fast arctangent (within about
// 0.005 rad, well below a bin's width at the radii the editor draws).
constexpr int32_t kRayBins = 2048;

// Works on the ratio of the smaller to the larger side, which lies in 0 to 1, and then mirrors the
// result into the right octant. For y = 1, x = -1 the polynomial gives about 0.7852 and the x < 0
// step turns it into 2.3564, near three quarters of pi. The origin returns 0 to avoid dividing
// zero by zero.
float fastAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float small = std::min(ax, ay), large = std::max(ax, ay);
    if (large == 0.0f) return 0.0f;
    const float a = small / large, s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0) r = 3.14159274f - r;
    return y < 0 ? -r : r;
}

// Maps -pi to pi onto bins 0 to 2047; an angle of 1.5 gives 1512. An angle of exactly pi can
// compute to 2048, so the result is clamped to stay inside the table.
int32_t binOf(float angle) {
    int32_t bin = int32_t((angle + float(M_PI)) * (kRayBins / (2.0f * float(M_PI))));
    return bin < 0 ? 0 : bin >= kRayBins ? kRayBins - 1 : bin;
}

struct DevicePoint {
    double x, y;
};

} // namespace

// The path's outline, flattened into straight segments, is fanned from the centre of its
// bounding box: the centre colour at the centre, the surround colour on the outline, each
// blended linearly along the straight rays between them (in every fan triangle the blend is
// the distance from its outer edge). A pixel's blend is its distance from the centre over
// the outline's distance along the same ray, read from a table of the outline's distances
// by angle; the pixels are worked out over the path's box in device pixels, and the path,
// anti-aliased, lays them down. (A cairo mesh of those triangles draws the same, at many
// times the cost.)
void CairoCanvas::fillCurrentPathWithGradient(Argb centre, Argb surround) {
    // Extents come back in user units, so the centre is found there and then taken to device
    // pixels, where the rest of the work is done. The path itself must stay current until the fill
    // at the end.
    double ux1, uy1, ux2, uy2;
    cairo_path_extents(cr_, &ux1, &uy1, &ux2, &uy2);
    DevicePoint c{(ux1 + ux2) / 2, (uy1 + uy2) / 2};
    cairo_user_to_device(cr_, &c.x, &c.y);

    // The outline in device pixels, figure by figure, as closed runs of points.
    std::vector<std::pair<DevicePoint, DevicePoint>> edges;
    // The flat copy has its curves replaced by line segments, but still in user units; its points
    // are converted one by one below.
    cairo_path_t* flat = cairo_copy_path_flat(cr_);
    DevicePoint first{}, last{};
    bool open = false;
    // Edges without length are dropped, as they have no direction to intersect a ray with.
    auto edgeTo = [&](DevicePoint to) {
        if (to.x != last.x || to.y != last.y) edges.push_back({last, to});
        last = to;
    };
    // An entry's length counts its header and its points, so it is the step to the next header: 2
    // for a move or a line, 1 for a close.
    for (int i = 0; flat && i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t* d = &flat->data[i];
        DevicePoint p{};
        if (d->header.type == CAIRO_PATH_MOVE_TO || d->header.type == CAIRO_PATH_LINE_TO) {
            p = {d[1].point.x, d[1].point.y};
            cairo_user_to_device(cr_, &p.x, &p.y);
        }
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            // Filling closes an open figure implicitly, so the outline needs the same closing edge
            // before the next figure starts.
            if (open) edgeTo(first);
            first = last = p;
            open = true;
            break;
        case CAIRO_PATH_LINE_TO:
            edgeTo(p);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            if (open) edgeTo(first);
            // cairo places a move after a close. It opens a figure of one point, whose closing
            // edge has no length and is dropped.
            open = false;
            break;
        default:
            break;
        }
    }
    if (open) edgeTo(first);
    cairo_path_destroy(flat);

    // The outline's nearest distance from the centre in each bin's direction.
    std::vector<float> reach(kRayBins, 0.0f);
    std::vector<bool> seen(kRayBins, false);
    for (const auto& [a, b] : edges) {
        const double ax = a.x - c.x, ay = a.y - c.y, dx = b.x - a.x, dy = b.y - a.y;
        int32_t from = binOf(fastAtan2(float(ay), float(ax)));
        int32_t to = binOf(fastAtan2(float(b.y - c.y), float(b.x - c.x)));
        // The shorter way round between the two ends' directions.
        if (((to - from + kRayBins) % kRayBins) > kRayBins / 2) std::swap(from, to);
        // The modulo carries the span across the seam at pi. From bin 2040 to bin 10 the span is
        // 18, visiting 2040 to 2047 and then 0 to 10; given the other way round, the span would be
        // 2030 and the ends are swapped first.
        const int32_t span = (to - from + kRayBins) % kRayBins;
        for (int32_t k = 0; k <= span; ++k) {
            const int32_t bin = (from + k) % kRayBins;
            // The ray goes through the middle of the bin, hence the half.
            const double angle = (bin + 0.5) * (2 * M_PI / kRayBins) - M_PI;
            const double rx = std::cos(angle), ry = std::sin(angle);
            // Cross products intersect the ray with the line through the edge. For an edge from
            // (10, -5) to (10, 5) and the ray (1, 0), the denominator is 10 and the distance 100 /
            // 10 = 10. A denominator near zero means the two are parallel; a distance of zero or
            // less lies behind the centre.
            const double denominator = rx * dy - ry * dx;
            if (std::fabs(denominator) < 1e-12) continue;
            const double distance = (ax * dy - ay * dx) / denominator;
            if (distance <= 0) continue;
            if (!seen[size_t(bin)] || distance < reach[size_t(bin)])
                reach[size_t(bin)] = float(distance);
            seen[size_t(bin)] = true;
        }
    }

    // The pixels over the path's box (and its edge pixels), where the clip lets them show.
    double dx1, dy1, dx2, dy2;
    cairo_fill_extents(cr_, &dx1, &dy1, &dx2, &dy2);
    cairo_user_to_device(cr_, &dx1, &dy1);
    cairo_user_to_device(cr_, &dx2, &dy2);
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
    cairo_user_to_device(cr_, &cx1, &cy1);
    cairo_user_to_device(cr_, &cx2, &cy2);
    // Only the overlap of the path's box and the clip is computed, which saves work on large
    // shapes. The corners are sorted because a negative scale swaps them. A box from 10.3 to 20.7
    // inside the clip gives 9 to 22, so 13 pixels.
    const int32_t x0 = int32_t(std::floor(std::max(std::min(dx1, dx2), std::min(cx1, cx2)))) - 1;
    const int32_t y0 = int32_t(std::floor(std::max(std::min(dy1, dy2), std::min(cy1, cy2)))) - 1;
    const int32_t x1 = int32_t(std::ceil(std::min(std::max(dx1, dx2), std::max(cx1, cx2)))) + 1;
    const int32_t y1 = int32_t(std::ceil(std::min(std::max(dy1, dy2), std::max(cy1, cy2)))) + 1;
    const int32_t width = x1 - x0, height = y1 - y0;
    // Nothing is drawn when path and clip lie apart or the area is too large. The path is dropped
    // on this exit and the next, as the fill would have done.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        cairo_new_path(cr_);
        return;
    }
    cairo_surface_t* blend = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(blend) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(blend);
        cairo_new_path(cr_);
        return;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(blend));
    // In 32-bit words rather than bytes, to match the pointer type.
    const int32_t stride = cairo_image_surface_get_stride(blend) / 4;
    // Alpha comes first, then red, green and blue; the pixel loop relies on this order for its
    // shifts.
    const float from[4] = {float(channel(centre, 24)), float(channel(centre, 16)),
                           float(channel(centre, 8)), float(channel(centre, 0))};
    const float to[4] = {float(channel(surround, 24)), float(channel(surround, 16)),
                         float(channel(surround, 8)), float(channel(surround, 0))};
    for (int32_t y = 0; y < height; ++y) {
        // The half takes the sample at the pixel's centre.
        const float py = float(y0 + y) + 0.5f - float(c.y);
        uint32_t* row = pixels + size_t(y) * size_t(stride);
        for (int32_t x = 0; x < width; ++x) {
            const float px = float(x0 + x) + 0.5f - float(c.x);
            const float outline = reach[size_t(binOf(fastAtan2(py, px)))];
            // 0 at the centre and 1 on the outline. Pixels beyond it, such as the anti-aliased
            // rim, are held at 1 so that no channel leaves its range.
            float t = outline > 0 ? std::sqrt(px * px + py * py) / outline : 1.0f;
            t = t < 1.0f ? t : 1.0f;
            // The colours are blended unmultiplied and then multiplied by the blended alpha, as
            // the ARGB32 format requires. Half way from opaque red to transparent red, alpha and
            // red both round to 0x80 and the word is 0x80800000.
            const float alpha = from[0] + (to[0] - from[0]) * t;
            uint32_t word = uint32_t(alpha * 255.0f + 0.5f) << 24;
            for (int ch = 1; ch < 4; ++ch)
                word |= uint32_t((from[ch] + (to[ch] - from[ch]) * t) * alpha * 255.0f + 0.5f)
                        << (8 * (3 - ch));
            row[x] = word;
        }
    }
    // Tells cairo that the memory was changed behind its back, before the surface is used as a
    // source.
    cairo_surface_mark_dirty(blend);
    cairo_save(cr_);
    cairo_identity_matrix(cr_); // the path stays where it was built
    // With the identity matrix the blend's first pixel falls on device pixel (x0, y0), so the
    // computed pixels are laid down one to one.
    cairo_set_source_surface(cr_, blend, x0, y0);
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(blend);
}

// Starting a new path drops any figure still on the context; the fill at the end empties it again.
void CairoCanvas::fillRect(float x, float y, float w, float h, const CanvasPaint& paint) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    setSource(paint);
    cairo_fill(cr_);
}

void CairoCanvas::strokeRect(float x, float y, float w, float h, const CanvasPen& pen) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    strokeCurrentPath(pen);
}

void CairoCanvas::fillEllipse(float x, float y, float w, float h, const CanvasPaint& paint) {
    cairo_new_path(cr_);
    addEllipse(cr_, x, y, w, h);
    setSource(paint);
    cairo_fill(cr_);
}

void CairoCanvas::strokeEllipse(float x, float y, float w, float h, const CanvasPen& pen) {
    cairo_new_path(cr_);
    addEllipse(cr_, x, y, w, h);
    strokeCurrentPath(pen);
}

// An open curve: no chord joins its ends. A negative sweep runs anticlockwise.
void CairoCanvas::strokeArc(float x, float y, float w, float h, float startDegrees,
                            float sweepDegrees, const CanvasPen& pen) {
    cairo_new_path(cr_);
    addArc(cr_, x, y, w, h, startDegrees, sweepDegrees);
    strokeCurrentPath(pen);
}

void CairoCanvas::strokeLine(float x1, float y1, float x2, float y2, const CanvasPen& pen) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    strokeCurrentPath(pen);
}

// Joins the last point back to the first. Null points or fewer than two draw nothing.
void CairoCanvas::strokePolygon(const CanvasPoint* points, int32_t n, const CanvasPen& pen) {
    if (!points || n < 2) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (int32_t i = 1; i < n; ++i)
        cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_close_path(cr_);
    strokeCurrentPath(pen);
}

void CairoCanvas::fillPath(const CanvasPath& path, const CanvasPaint& paint) {
    addPath(cr_, path);
    // The gradient needs the finished path for its outline, so it is handled after addPath and
    // does its own fill.
    if (paint.kind == CanvasPaint::Kind::PathGradient) {
        fillCurrentPathWithGradient(paint.from, paint.to);
        return;
    }
    setSource(paint);
    cairo_fill(cr_);
}

void CairoCanvas::strokePath(const CanvasPath& path, const CanvasPen& pen) {
    addPath(cr_, path);
    strokeCurrentPath(pen);
}

// Covers the whole surface, whatever the clip and transform, and the restore brings both back. The
// source operator replaces pixels instead of blending, so a transparent colour really erases.
void CairoCanvas::clear(Argb colour) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    setColour(cr_, colour);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

// Leaves face, size and colour set on the context, so it comes before any measuring or showing of
// text. The size is in user units and grows with the canvas's scale.
void CairoCanvas::setFont(const TextStyle& style) {
    cairo_set_font_face(cr_, faceOf(style.family, style.bold));
    cairo_set_font_size(cr_, style.sizePx);
    setColour(cr_, style.colour);
}

void CairoCanvas::drawText(const wchar_t* text, const TextStyle& style, float x, float y) {
    if (!text || !*text) return;
    setFont(style);
    cairo_font_extents_t font;
    cairo_font_extents(cr_, &font);
    const std::wstring line(text);
    cairo_new_path(cr_);
    // `y` is the top of the line, while cairo places text by its baseline, hence the ascent.
    cairo_move_to(cr_, x + kTextMargin * style.sizePx, y + font.ascent);
    cairo_show_text(cr_, utf8Of(line.data(), line.size()).c_str());
}

void CairoCanvas::drawTextIn(const wchar_t* text, const TextStyle& style, float x, float y, float w,
                             float h, const TextBox& box) {
    if (!text || !*text) return;
    setFont(style);
    cairo_font_extents_t font;
    cairo_font_extents(cr_, &font);
    const double margin = kTextMargin * style.sizePx;
    const std::vector<std::wstring> lines =
        layoutLines(cr_, text, std::max(0.0, double(w) - 2 * margin), box.oneLine);
    // Three lines of height 14 make a block of 42. In a box at y = 10 with height 60, centred text
    // starts at 19 and far-aligned text at 28.
    const double block = double(lines.size()) * font.height;
    double top = y;
    if (box.vertical == TextAlign::Centre) top = y + (h - block) / 2;
    if (box.vertical == TextAlign::Far) top = y + h - block;
    cairo_save(cr_);
    // Wrapped text may have more lines than the box holds, so it is clipped to the box, within any
    // clip already set; the restore lifts this again. A single line is left unclipped.
    if (!box.oneLine) {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_clip(cr_);
    }
    for (const std::wstring& line : lines) {
        // Measured line by line, so each one is aligned by its own width. Centring uses the full
        // box, as equal margins cancel out; far alignment keeps the margin on the right.
        const double width = advanceOf(cr_, line);
        double left = x + margin;
        if (box.horizontal == TextAlign::Centre) left = x + (w - width) / 2;
        if (box.horizontal == TextAlign::Far) left = x + w - margin - width;
        cairo_new_path(cr_);
        cairo_move_to(cr_, left, top + font.ascent);
        cairo_show_text(cr_, utf8Of(line.data(), line.size()).c_str());
        top += font.height;
    }
    cairo_restore(cr_);
}

std::unique_ptr<CanvasImage> CairoCanvas::makeMaskImage(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // A mask's pixels are meant to be read, so a surface with padded rows is refused here instead
    // of giving an image whose pixels() is empty.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_stride(surface) != w * 4) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoImage>(surface, w, h);
}

std::unique_ptr<CanvasImage> CairoCanvas::makeImage(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return nullptr;
    // cairo clears a new image surface, so the image starts fully transparent.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoImage>(surface, w, h);
}

// The image must come from this back end, as the cast is not checked. The new canvas holds its own
// reference to the surface and starts with an identity transform, not this canvas's.
std::unique_ptr<Canvas> CairoCanvas::drawInto(CanvasImage& image) {
    auto canvas = std::make_unique<CairoCanvas>(static_cast<CairoImage&>(image).surface());
    canvas->setSmoothing(CanvasSmoothing::None);
    return canvas;
}

// An image's pixels cover its box exactly: drawn one to one at whole device pixels, they
// are copied as they are.
void CairoCanvas::drawImage(const CanvasImage& image, float x, float y, float w, float h) {
    const auto& source = static_cast<const CairoImage&>(image);
    if (w <= 0 || h <= 0 || source.width() <= 0 || source.height() <= 0) return;
    cairo_save(cr_);
    // Uses the transform without the pixel offset, which would shift the picture by half a pixel.
    cairo_set_matrix(cr_, &transform_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, double(w) / source.width(), double(h) / source.height());
    cairo_set_source_surface(cr_, source.surface(), 0, 0);
    cairo_matrix_t toDevice;
    cairo_get_matrix(cr_, &toDevice);
    // Tested on the final matrix, so the canvas's scale counts: a 32-pixel image drawn 16 wide at
    // scale 2 is one to one. At x = 10.5 and scale 1 it is not, and the chosen filter applies. The
    // tolerances absorb rounding.
    const bool oneToOne = std::fabs(toDevice.xx - 1) < 1e-6 && std::fabs(toDevice.yy - 1) < 1e-6 &&
                          toDevice.xy == 0 && toDevice.yx == 0 &&
                          std::fabs(toDevice.x0 - std::round(toDevice.x0)) < 1e-3 &&
                          std::fabs(toDevice.y0 - std::round(toDevice.y0)) < 1e-3;
    // The filter belongs to the source pattern, not the context, so it has to be set after the
    // source surface.
    cairo_pattern_set_filter(cairo_get_source(cr_), oneToOne ? CAIRO_FILTER_NEAREST : imageFilter_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, source.width(), source.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Affects shapes; text takes its smoothing from the font options in setTextHint.
void CairoCanvas::setSmoothing(CanvasSmoothing smoothing) {
    cairo_set_antialias(cr_, smoothing == CanvasSmoothing::None ? CAIRO_ANTIALIAS_NONE
                                                                : CAIRO_ANTIALIAS_GRAY);
}

void CairoCanvas::setPixelOffset(CanvasPixelOffset offset) {
    // With 0.5, a line of width 1 along y = 3 at scale 1 covers 3 to 4, exactly one row. With
    // Half, whole coordinates are pixel edges, and the same line straddles rows 2 and 3.
    offset_ = offset == CanvasPixelOffset::Half ? 0.0 : 0.5;
    applyTransform();
}

void CairoCanvas::setImageScaling(CanvasImageScaling scaling) {
    imageFilter_ = scaling == CanvasImageScaling::HighQualityBicubic ? CAIRO_FILTER_BEST
                                                                     : CAIRO_FILTER_BILINEAR;
}

// Hinted text is fitted to the pixel grid. Its smoothing stays grey, not per colour
// channel: the order of a screen's sub-pixels is not known here, and grey coverage reads the
// same in every channel of a mask.
void CairoCanvas::setTextHint(CanvasTextHint hint) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(
        options, hint == CanvasTextHint::Hinted ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
    // Metrics are not rounded to whole pixels, so measured widths follow the font size smoothly.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // The context copies the options, so they can be destroyed right after.
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

void CairoCanvas::scale(float sx, float sy) {
    cairo_matrix_scale(&transform_, sx, sy);
    applyTransform();
}

// Moves in the units already in force: after scale(2, 2), translate(5, 0) shifts by 10 device
// pixels.
void CairoCanvas::translate(float dx, float dy) {
    cairo_matrix_translate(&transform_, dx, dy);
    applyTransform();
}

// Reads the horizontal scale alone. Values outside 0.05 to 20, including negative ones, report 1.
float CairoCanvas::deviceScale() const {
    const double s = transform_.xx;
    return s > 0.05 && s < 20.0 ? float(s) : 1.0f;
}

// The clip holds the pixels whose centres lie inside the rectangle, sharp at its edges.
void CairoCanvas::setClip(float x, float y, float w, float h) {
    // Clips in cairo only ever shrink, so the old one is removed first and the new rectangle
    // replaces it.
    cairo_reset_clip(cr_);
    const cairo_antialias_t antialias = cairo_get_antialias(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    // Puts back the smoothing chosen through setSmoothing, which later shapes still rely on.
    cairo_set_antialias(cr_, antialias);
}

void CairoCanvas::resetClip() {
    cairo_reset_clip(cr_);
}

void CairoCanvas::flush() {
    cairo_surface_flush(target_);
}

// Gives direct access to the target's memory without flushing, so flush() comes before it and
// pixelsWritten() after any change. The result is empty for a target that is not an image surface
// or has padded rows.
CanvasPixels CairoCanvas::pixels() {
    if (cairo_surface_get_type(target_) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    const int32_t width = cairo_image_surface_get_width(target_);
    if (cairo_image_surface_get_stride(target_) != width * 4) return {};
    return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target_)), width,
            cairo_image_surface_get_height(target_)};
}

void CairoCanvas::pixelsWritten() {
    cairo_surface_mark_dirty(target_);
}
