// The canvas on cairo.
#include "drawing/CanvasCairo.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kDegrees = M_PI / 180.0;
constexpr double kTextMargin = 1.0 / 6.0; // of the em, at both ends of a line in its box

double channel(Argb colour, int shift) {
    return double((colour >> shift) & 0xFFu) / 255.0;
}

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
    static cairo_font_face_t* faces[2][2] = {};
    cairo_font_face_t*& face = faces[family == TextFamily::Mono ? 1 : 0][bold ? 1 : 0];
    if (!face)
        face = cairo_toy_font_face_create(family == TextFamily::Mono ? "Consolas" : "Segoe UI",
                                          CAIRO_FONT_SLANT_NORMAL,
                                          bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    return face;
}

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
        std::wstring line = all.substr(0, all.find(L'\n'));
        if (advanceOf(cr, line) > width) {
            while (!line.empty() && advanceOf(cr, line + L"\u2026") > width)
                line.pop_back();
            line += L"\u2026";
        }
        lines.push_back(line);
        return lines;
    }
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find(L'\n', start), all.size());
        std::wstring paragraph = all.substr(start, end - start);
        while (true) {
            if (advanceOf(cr, paragraph) <= width) {
                lines.push_back(paragraph);
                break;
            }
            // The longest head that fits, ending at a space when there is one.
            size_t fits = 1;
            while (fits < paragraph.size() && advanceOf(cr, paragraph.substr(0, fits + 1)) <= width)
                ++fits;
            const size_t space = paragraph.rfind(L' ', fits);
            const size_t cut = space != std::wstring::npos && space > 0 ? space : fits;
            lines.push_back(paragraph.substr(0, cut));
            size_t next = cut;
            while (next < paragraph.size() && paragraph[next] == L' ')
                ++next;
            paragraph = paragraph.substr(next);
            if (paragraph.empty()) break;
        }
        start = end + 1;
    }
    return lines;
}

} // namespace

CanvasPixels CairoImage::pixels() const {
    if (cairo_image_surface_get_stride(surface_) != width_ * 4) return {};
    cairo_surface_flush(surface_);
    return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)), width_, height_};
}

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

void CairoCanvas::applyTransform() {
    cairo_matrix_t withOffset = transform_;
    withOffset.x0 += offset_;
    withOffset.y0 += offset_;
    cairo_set_matrix(cr_, &withOffset);
}

void CairoCanvas::setSource(const CanvasPaint& paint) {
    if (paint.kind != CanvasPaint::Kind::Linear) {
        setColour(cr_, paint.from);
        return;
    }
    cairo_pattern_t* ramp = cairo_pattern_create_linear(paint.x1, paint.y1, paint.x2, paint.y2);
    addColourStop(ramp, 0.0, paint.from);
    addColourStop(ramp, 1.0, paint.to);
    cairo_pattern_set_extend(ramp, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr_, ramp);
    cairo_pattern_destroy(ramp);
}

void CairoCanvas::applyPen(const CanvasPen& pen) {
    setSource(pen.paint);
    cairo_set_line_width(cr_, pen.width);
    cairo_set_line_cap(cr_,
                       pen.roundCaps && !pen.dashed ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    if (pen.dashed) {
        const double dashes[2] = {3.0 * pen.width, 1.0 * pen.width};
        cairo_set_dash(cr_, dashes, 2, 0.0);
    } else {
        cairo_set_dash(cr_, nullptr, 0, 0.0);
    }
}

void CairoCanvas::strokeCurrentPath(const CanvasPen& pen) {
    applyPen(pen);
    cairo_stroke(cr_);
}

namespace {

// The ellipse inscribed in the box, as a closed figure of its own.
void addEllipse(cairo_t* cr, double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    cairo_new_sub_path(cr);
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
    const double a = start * kDegrees, b = (start + sweep) * kDegrees;
    if (sweep >= 0)
        cairo_arc(cr, 0, 0, 1, a, b);
    else
        cairo_arc_negative(cr, 0, 0, 1, a, b);
    cairo_restore(cr);
}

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

// The path's outline, flattened into straight segments, is fanned from the centre of its
// bounding box: one triangle a segment, the centre colour at the centre and the surround
// colour along the outline, blended linearly along the rays between them. Along such a ray
// the blend is the triangle's distance from its outer edge, so each triangle is a linear
// ramp across that edge (what a mesh pattern of these triangles draws, for a small part of
// its cost). The triangles are drawn without anti-aliasing into a group, where they tile
// without seams, with the outline stroked in the surround colour so that the edge pixels
// have it too; the path itself, anti-aliased, then lays the group down.
void CairoCanvas::fillCurrentPathWithGradient(Argb centre, Argb surround) {
    double x1, y1, x2, y2;
    cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    cairo_path_t* outline = cairo_copy_path(cr_);
    cairo_path_t* flat = cairo_copy_path_flat(cr_);
    cairo_save(cr_);
    // The group is as large as the clip: only the path's box (and its edge pixels).
    double pad = 2.0, unused = 0.0;
    cairo_device_to_user_distance(cr_, &pad, &unused);
    pad = std::fabs(pad);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x1 - pad, y1 - pad, x2 - x1 + 2 * pad, y2 - y1 + 2 * pad);
    cairo_clip(cr_);
    cairo_push_group(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    auto triangle = [&](double ax, double ay, double bx, double by) {
        const double ex = bx - ax, ey = by - ay, length2 = ex * ex + ey * ey;
        if (length2 <= 1e-12) return;
        // The foot of the centre on the edge's line: the ramp runs from the centre to it.
        const double along = ((cx - ax) * ex + (cy - ay) * ey) / length2;
        const double fx = ax + along * ex, fy = ay + along * ey;
        if ((fx - cx) * (fx - cx) + (fy - cy) * (fy - cy) <= 1e-12) return;
        cairo_pattern_t* ramp = cairo_pattern_create_linear(cx, cy, fx, fy);
        addColourStop(ramp, 0.0, centre);
        addColourStop(ramp, 1.0, surround);
        cairo_pattern_set_extend(ramp, CAIRO_EXTEND_PAD);
        cairo_new_path(cr_);
        cairo_move_to(cr_, cx, cy);
        cairo_line_to(cr_, ax, ay);
        cairo_line_to(cr_, bx, by);
        cairo_close_path(cr_);
        cairo_set_source(cr_, ramp);
        cairo_fill(cr_);
        cairo_pattern_destroy(ramp);
    };
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    bool open = false;
    for (int i = 0; flat && i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t* d = &flat->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            if (open) triangle(lastX, lastY, firstX, firstY);
            firstX = lastX = d[1].point.x;
            firstY = lastY = d[1].point.y;
            open = true;
            break;
        case CAIRO_PATH_LINE_TO:
            triangle(lastX, lastY, d[1].point.x, d[1].point.y);
            lastX = d[1].point.x;
            lastY = d[1].point.y;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            if (open) triangle(lastX, lastY, firstX, firstY);
            lastX = firstX;
            lastY = firstY;
            open = false;
            break;
        default:
            break;
        }
    }
    if (open) triangle(lastX, lastY, firstX, firstY);
    cairo_new_path(cr_);
    cairo_append_path(cr_, outline);
    setColour(cr_, surround);
    cairo_set_line_width(cr_, pad);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
    cairo_stroke(cr_);
    cairo_pattern_t* fan = cairo_pop_group(cr_);
    cairo_restore(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, outline);
    cairo_set_source(cr_, fan);
    cairo_fill(cr_);
    cairo_pattern_destroy(fan);
    cairo_path_destroy(flat);
    cairo_path_destroy(outline);
}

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

void CairoCanvas::clear(Argb colour) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    setColour(cr_, colour);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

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
    const double block = double(lines.size()) * font.height;
    double top = y;
    if (box.vertical == TextAlign::Centre) top = y + (h - block) / 2;
    if (box.vertical == TextAlign::Far) top = y + h - block;
    cairo_save(cr_);
    if (!box.oneLine) {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_clip(cr_);
    }
    for (const std::wstring& line : lines) {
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
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_stride(surface) != w * 4) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoImage>(surface, w, h);
}

std::unique_ptr<CanvasImage> CairoCanvas::makeImage(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<CairoImage>(surface, w, h);
}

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
    cairo_set_matrix(cr_, &transform_);
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, double(w) / source.width(), double(h) / source.height());
    cairo_set_source_surface(cr_, source.surface(), 0, 0);
    cairo_matrix_t toDevice;
    cairo_get_matrix(cr_, &toDevice);
    const bool oneToOne = std::fabs(toDevice.xx - 1) < 1e-6 && std::fabs(toDevice.yy - 1) < 1e-6 &&
                          toDevice.xy == 0 && toDevice.yx == 0 &&
                          std::fabs(toDevice.x0 - std::round(toDevice.x0)) < 1e-3 &&
                          std::fabs(toDevice.y0 - std::round(toDevice.y0)) < 1e-3;
    cairo_pattern_set_filter(cairo_get_source(cr_), oneToOne ? CAIRO_FILTER_NEAREST : imageFilter_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0, 0, source.width(), source.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoCanvas::setSmoothing(CanvasSmoothing smoothing) {
    cairo_set_antialias(cr_, smoothing == CanvasSmoothing::None ? CAIRO_ANTIALIAS_NONE
                                                                : CAIRO_ANTIALIAS_GRAY);
}

void CairoCanvas::setPixelOffset(CanvasPixelOffset offset) {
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
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

void CairoCanvas::scale(float sx, float sy) {
    cairo_matrix_scale(&transform_, sx, sy);
    applyTransform();
}

void CairoCanvas::translate(float dx, float dy) {
    cairo_matrix_translate(&transform_, dx, dy);
    applyTransform();
}

float CairoCanvas::deviceScale() const {
    const double s = transform_.xx;
    return s > 0.05 && s < 20.0 ? float(s) : 1.0f;
}

// The clip holds the pixels whose centres lie inside the rectangle, sharp at its edges.
void CairoCanvas::setClip(float x, float y, float w, float h) {
    cairo_reset_clip(cr_);
    const cairo_antialias_t antialias = cairo_get_antialias(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_set_antialias(cr_, antialias);
}

void CairoCanvas::resetClip() {
    cairo_reset_clip(cr_);
}

void CairoCanvas::flush() {
    cairo_surface_flush(target_);
}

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
