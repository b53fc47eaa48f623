// The canvas on the flat GDI+ interface.
#include "drawing/CanvasGdiplus.h"
#include <atomic>
#include <cwchar>
#include <initializer_list>
#include <mutex>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// ---- families ----
// A machine may lack the editor's families ("Segoe UI", "Consolas": a stock Wine prefix has
// neither, nor the generic families' usual fonts). A missing family falls back to one that
// exists: the generic sans serif or monospace, else the first installed of a short list.
// Each name is resolved once per process and kept, since GDI+ is never shut down; every
// lookup by name makes the font system enumerate its fonts.

GpFontFamily* installedFamily(const wchar_t* name) {
    GpFontFamily* family = nullptr;
    if (GdipCreateFontFamilyFromName(name, nullptr, &family) != Ok) family = nullptr;
    return family;
}

GpFontFamily* firstInstalled(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names)
        if (GpFontFamily* family = installedFamily(name)) return family;
    return nullptr;
}

GpFontFamily* sansSerifFallback() {
    static GpFontFamily* const family = []() -> GpFontFamily* {
        GpFontFamily* generic = nullptr;
        if (GdipGetGenericFontFamilySansSerif(&generic) == Ok && generic) return generic;
        return firstInstalled(
            {L"Tahoma", L"Arial", L"DejaVu Sans", L"Liberation Sans", L"Verdana", L"Noto Sans"});
    }();
    return family;
}

GpFontFamily* monospaceFallback() {
    static GpFontFamily* const family = []() -> GpFontFamily* {
        GpFontFamily* generic = nullptr;
        if (GdipGetGenericFontFamilyMonospace(&generic) == Ok && generic) return generic;
        if (GpFontFamily* mono = firstInstalled(
                {L"Courier New", L"DejaVu Sans Mono", L"Liberation Mono", L"Noto Sans Mono"}))
            return mono;
        return sansSerifFallback();
    }();
    return family;
}

bool monospaceName(const wchar_t* name) {
    for (const wchar_t* mono : {L"Consolas", L"Courier New", L"Lucida Console"})
        if (std::wcscmp(name, mono) == 0) return true;
    return false;
}

// The family to draw `name` with: itself when installed, else its fallback; null only
// when the machine has none of them.
struct ResolvedFamily {
    wchar_t name[32];
    GpFontFamily* family;
};
constexpr int32_t kResolvedFamilyCount = 8;
std::mutex gFamilyLock;
ResolvedFamily gResolvedFamilies[kResolvedFamilyCount];
int32_t gResolvedFamiliesUsed = 0;

GpFontFamily* familyFor(const wchar_t* name) {
    const size_t length = std::wcslen(name);
    const bool keepable = length < sizeof(ResolvedFamily::name) / sizeof(wchar_t);
    std::lock_guard<std::mutex> hold(gFamilyLock);
    for (int32_t i = 0; keepable && i < gResolvedFamiliesUsed; ++i)
        if (std::wcscmp(gResolvedFamilies[i].name, name) == 0) return gResolvedFamilies[i].family;
    GpFontFamily* family = installedFamily(name);
    if (!family) family = monospaceName(name) ? monospaceFallback() : sansSerifFallback();
    if (keepable && gResolvedFamiliesUsed < kResolvedFamilyCount) {
        ResolvedFamily& kept = gResolvedFamilies[gResolvedFamiliesUsed++];
        std::wmemcpy(kept.name, name, length + 1);
        kept.family = family;
    }
    // Past the table a name is looked up each time: the family found is then never freed
    // either, which costs a few bytes per text that only a caller outside the editor's
    // families could ask for.
    return family;
}

StringAlignment alignmentOf(TextAlign a) {
    switch (a) {
    case TextAlign::Centre:
        return StringAlignmentCenter;
    case TextAlign::Far:
        return StringAlignmentFar;
    default:
        return StringAlignmentNear;
    }
}

} // namespace

const wchar_t* gdiplusFamilyName(TextFamily family) {
    return family == TextFamily::Mono ? L"Consolas" : L"Segoe UI";
}

OwnedFont makeFont(const wchar_t* family, float sizePx, bool bold) {
    const INT style = bold ? FontStyleBold : FontStyleRegular;
    GpFont* font = nullptr;
    // The family (or its fallback) in the style asked for, else the sans serif fallback in
    // it, else that one plain: a family without a bold face still draws words.
    for (GpFontFamily* use : {familyFor(family), sansSerifFallback()})
        if (use && GdipCreateFont(use, sizePx, style, UnitPixel, &font) == Ok)
            return OwnedFont(font);
    if (GpFontFamily* use = sansSerifFallback();
        use && GdipCreateFont(use, sizePx, FontStyleRegular, UnitPixel, &font) == Ok)
        return OwnedFont(font);
    return OwnedFont();
}

OwnedBrush makeGdiplusBrush(const CanvasPaint& paint) {
    switch (paint.kind) {
    case CanvasPaint::Kind::Solid: {
        GpSolidFill* brush = nullptr;
        if (GdipCreateSolidFill(paint.from, &brush) != Ok) brush = nullptr;
        return OwnedBrush(brush);
    }
    case CanvasPaint::Kind::Linear: {
        const GpPointF a{paint.x1, paint.y1}, b{paint.x2, paint.y2};
        GpLineGradient* brush = nullptr;
        if (GdipCreateLineBrush(&a, &b, paint.from, paint.to, WrapModeTile, &brush) != Ok)
            brush = nullptr;
        return OwnedBrush(brush);
    }
    default:
        return OwnedBrush();
    }
}

OwnedPen makeGdiplusPen(const CanvasPen& pen) {
    GpPen* made = nullptr;
    if (pen.paint.kind == CanvasPaint::Kind::Solid) {
        if (GdipCreatePen1(pen.paint.from, pen.width, UnitWorld, &made) != Ok) return OwnedPen();
    } else {
        OwnedBrush brush = makeGdiplusBrush(pen.paint);
        if (!brush || GdipCreatePen2(brush, pen.width, UnitWorld, &made) != Ok) return OwnedPen();
    }
    if (pen.roundCaps) {
        GdipSetPenStartCap(made, LineCapRound);
        GdipSetPenEndCap(made, LineCapRound);
    }
    if (pen.dashed) GdipSetPenDashStyle(made, DashStyleDash);
    return OwnedPen(made);
}

namespace {

// The GDI+ path of a canvas path. A run of moveTo and lineTo points becomes one line strip.
OwnedPath makeGdiplusPath(const CanvasPath& path) {
    GpPath* raw = nullptr;
    if (GdipCreatePath(FillModeAlternate, &raw) != Ok) return OwnedPath();
    OwnedPath made(raw);
    using Kind = CanvasPath::Element::Kind;
    const std::vector<CanvasPoint>& points = path.points();
    std::vector<GpPointF> strip;
    auto endStrip = [&] {
        if (strip.size() >= 2) GdipAddPathLine2(made, strip.data(), INT(strip.size()));
        strip.clear();
    };
    for (const CanvasPath::Element& e : path.elements()) {
        const float* v = e.v;
        if (e.kind != Kind::Line) endStrip();
        switch (e.kind) {
        case Kind::Move:
            GdipStartPathFigure(made);
            strip.push_back({v[0], v[1]});
            break;
        case Kind::Line:
            if (strip.empty()) {
                GpPointF last{};
                INT count = 0;
                if (GdipGetPointCount(made, &count) == Ok && count > 0 &&
                    GdipGetPathLastPoint(made, &last) == Ok)
                    strip.push_back(last);
            }
            strip.push_back({v[0], v[1]});
            break;
        case Kind::Arc:
            GdipAddPathArc(made, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Kind::Ellipse:
            GdipAddPathEllipse(made, v[0], v[1], v[2], v[3]);
            break;
        case Kind::Rectangle:
            GdipAddPathRectangle(made, v[0], v[1], v[2], v[3]);
            break;
        case Kind::Polygon: {
            const size_t first = size_t(v[0]), n = size_t(v[1]);
            if (n < 2 || first + n > points.size()) break;
            std::vector<GpPointF> polygon(n);
            for (size_t i = 0; i < n; ++i)
                polygon[i] = {points[first + i].x, points[first + i].y};
            GdipAddPathPolygon(made, polygon.data(), INT(n));
            break;
        }
        case Kind::Close:
            GdipClosePathFigure(made);
            break;
        }
    }
    endStrip();
    return made;
}

// Looking a family up by name makes the font system enumerate its fonts, which costs more
// than drawing the text: each thread keeps the few fonts the editor uses (GDI+ is never
// shut down, so they stay valid) and uses them for every text it draws.
struct KeptFont {
    TextFamily family;
    float sizePx;
    bool bold;
    GpFont* font;
};
constexpr int32_t kKeptFontCount = 32;
thread_local KeptFont tKeptFonts[kKeptFontCount];
thread_local int32_t tKeptFontsUsed = 0;

// The font of a style: a kept one, or, once the table is full, one owned by `spare`.
GpFont* fontFor(const TextStyle& style, OwnedFont& spare) {
    for (int32_t i = 0; i < tKeptFontsUsed; ++i) {
        const KeptFont& k = tKeptFonts[i];
        if (k.sizePx == style.sizePx && k.bold == style.bold && k.family == style.family)
            return k.font;
    }
    OwnedFont made = makeFont(gdiplusFamilyName(style.family), style.sizePx, style.bold);
    if (!made) return nullptr; // tried again on the next text
    if (tKeptFontsUsed == kKeptFontCount) {
        spare = std::move(made);
        return spare.get();
    }
    tKeptFonts[tKeptFontsUsed++] = {style.family, style.sizePx, style.bold, made.release()};
    return tKeptFonts[tKeptFontsUsed - 1].font;
}

// The string format of each kind of text box, made once per thread and kept like the fonts.
thread_local GpStringFormat* tKeptFormats[3][3][2];

GpStringFormat* formatFor(const TextBox& box) {
    GpStringFormat*& kept =
        tKeptFormats[int32_t(box.horizontal)][int32_t(box.vertical)][box.oneLine ? 1 : 0];
    if (kept) return kept;
    GpStringFormat* raw = nullptr;
    if (GdipCreateStringFormat(0, LANG_NEUTRAL, &raw) != Ok) return nullptr;
    GdipSetStringFormatAlign(raw, alignmentOf(box.horizontal));
    GdipSetStringFormatLineAlign(raw, alignmentOf(box.vertical));
    if (box.oneLine) {
        GdipSetStringFormatFlags(raw, StringFormatFlagsNoWrap);
        GdipSetStringFormatTrimming(raw, StringTrimmingEllipsisCharacter);
    }
    kept = raw;
    return kept;
}

} // namespace

void GdiplusCanvas::fillRect(float x, float y, float w, float h, const CanvasPaint& paint) {
    if (OwnedBrush b = makeGdiplusBrush(paint)) GdipFillRectangle(g_, b, x, y, w, h);
}

void GdiplusCanvas::strokeRect(float x, float y, float w, float h, const CanvasPen& pen) {
    if (OwnedPen p = makeGdiplusPen(pen)) GdipDrawRectangle(g_, p, x, y, w, h);
}

void GdiplusCanvas::fillEllipse(float x, float y, float w, float h, const CanvasPaint& paint) {
    if (OwnedBrush b = makeGdiplusBrush(paint)) GdipFillEllipse(g_, b, x, y, w, h);
}

void GdiplusCanvas::strokeEllipse(float x, float y, float w, float h, const CanvasPen& pen) {
    if (OwnedPen p = makeGdiplusPen(pen)) GdipDrawEllipse(g_, p, x, y, w, h);
}

void GdiplusCanvas::strokeArc(float x, float y, float w, float h, float startDegrees,
                              float sweepDegrees, const CanvasPen& pen) {
    if (OwnedPen p = makeGdiplusPen(pen))
        GdipDrawArc(g_, p, x, y, w, h, startDegrees, sweepDegrees);
}

void GdiplusCanvas::strokeLine(float x1, float y1, float x2, float y2, const CanvasPen& pen) {
    if (OwnedPen p = makeGdiplusPen(pen)) GdipDrawLine(g_, p, x1, y1, x2, y2);
}

void GdiplusCanvas::strokePolygon(const CanvasPoint* points, int32_t n, const CanvasPen& pen) {
    if (!points || n < 2) return;
    OwnedPen p = makeGdiplusPen(pen);
    if (!p) return;
    // CanvasPoint and GpPointF are both two floats, x then y.
    static_assert(sizeof(CanvasPoint) == sizeof(GpPointF));
    GdipDrawPolygon(g_, p, reinterpret_cast<const GpPointF*>(points), n);
}

void GdiplusCanvas::fillPath(const CanvasPath& path, const CanvasPaint& paint) {
    OwnedPath p = makeGdiplusPath(path);
    if (!p) return;
    if (paint.kind != CanvasPaint::Kind::PathGradient) {
        if (OwnedBrush b = makeGdiplusBrush(paint)) GdipFillPath(g_, b, p);
        return;
    }
    GpPathGradient* raw = nullptr;
    if (GdipCreatePathGradientFromPath(p, &raw) != Ok) return;
    OwnedBrush brush(raw);
    GdipSetPathGradientCenterColor(raw, paint.from);
    ARGB surround = paint.to;
    INT count = 1;
    GdipSetPathGradientSurroundColorsWithCount(raw, &surround, &count);
    GdipFillPath(g_, brush, p);
}

void GdiplusCanvas::strokePath(const CanvasPath& path, const CanvasPen& pen) {
    OwnedPen p = makeGdiplusPen(pen);
    if (!p) return;
    if (OwnedPath gp = makeGdiplusPath(path)) GdipDrawPath(g_, p, gp);
}

void GdiplusCanvas::clear(Argb colour) {
    GdipGraphicsClear(g_, colour);
}

void GdiplusCanvas::drawText(const wchar_t* text, const TextStyle& style, float x, float y) {
    if (!text || !*text) return;
    OwnedFont spare;
    GpFont* font = fontFor(style, spare);
    OwnedBrush brush = makeGdiplusBrush(CanvasPaint::solid(style.colour));
    if (!font || !brush) return;
    // A layout box of no size: the text starts at the point and is never wrapped.
    const RectF at{x, y, 0.0f, 0.0f};
    GdipDrawString(g_, text, -1, font, &at, nullptr, brush);
}

void GdiplusCanvas::drawTextIn(const wchar_t* text, const TextStyle& style, float x, float y,
                               float w, float h, const TextBox& box) {
    if (!text || !*text) return;
    OwnedFont spare;
    GpFont* font = fontFor(style, spare);
    OwnedBrush brush = makeGdiplusBrush(CanvasPaint::solid(style.colour));
    GpStringFormat* format = formatFor(box);
    if (!font || !brush || !format) return;
    const RectF layout{x, y, w, h};
    GdipDrawString(g_, text, -1, font, &layout, format, brush);
}

std::unique_ptr<CanvasImage> GdiplusCanvas::makeImage(int32_t w, int32_t h) {
    GpBitmap* bitmap = nullptr;
    if (w <= 0 || h <= 0 ||
        GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppPARGB, nullptr, &bitmap) != Ok)
        return nullptr;
    return std::make_unique<GdiplusImage>(bitmap, w, h);
}

std::unique_ptr<CanvasImage> GdiplusCanvas::makeMaskImage(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return nullptr;
    auto memory = std::make_unique<uint32_t[]>(size_t(w) * size_t(h));
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppRGB,
                                  reinterpret_cast<BYTE*>(memory.get()), &bitmap) != Ok)
        return nullptr;
    return std::make_unique<GdiplusImage>(bitmap, w, h, std::move(memory));
}

std::unique_ptr<Canvas> GdiplusCanvas::drawInto(CanvasImage& image) {
    GpGraphics* raw = nullptr;
    if (GdipGetImageGraphicsContext(static_cast<GdiplusImage&>(image).bitmap(), &raw) != Ok)
        return nullptr;
    return std::make_unique<GdiplusCanvas>(OwnedGraphics(raw), CanvasPixels{});
}

void GdiplusCanvas::drawImage(const CanvasImage& image, float x, float y, float w, float h) {
    GdipDrawImageRect(g_, static_cast<const GdiplusImage&>(image).bitmap(), x, y, w, h);
}

void GdiplusCanvas::setSmoothing(CanvasSmoothing smoothing) {
    const SmoothingMode mode = smoothing == CanvasSmoothing::HighQuality ? SmoothingModeHighQuality
                               : smoothing == CanvasSmoothing::AntiAlias ? SmoothingModeAntiAlias
                                                                         : SmoothingModeNone;
    GdipSetSmoothingMode(g_, mode);
}

void GdiplusCanvas::setPixelOffset(CanvasPixelOffset offset) {
    GdipSetPixelOffsetMode(g_, offset == CanvasPixelOffset::Half ? PixelOffsetModeHighQuality
                                                                 : PixelOffsetModeDefault);
}

void GdiplusCanvas::setImageScaling(CanvasImageScaling scaling) {
    GdipSetInterpolationMode(g_, scaling == CanvasImageScaling::HighQualityBicubic
                                     ? InterpolationModeHighQualityBicubic
                                     : InterpolationModeDefault);
}

void GdiplusCanvas::setTextHint(CanvasTextHint hint) {
    GdipSetTextRenderingHint(g_, hint == CanvasTextHint::Hinted ? TextRenderingHintClearTypeGridFit
                                                                : TextRenderingHintSystemDefault);
}

void GdiplusCanvas::scale(float sx, float sy) {
    GdipScaleWorldTransform(g_, sx, sy, MatrixOrderPrepend);
}

void GdiplusCanvas::translate(float dx, float dy) {
    GdipTranslateWorldTransform(g_, dx, dy, MatrixOrderPrepend);
}

float GdiplusCanvas::deviceScale() const {
    GpMatrix* matrix = nullptr;
    if (!g_ || GdipCreateMatrix(&matrix) != Ok) return 1.0f;
    REAL m[6] = {1, 0, 0, 1, 0, 0};
    if (GdipGetWorldTransform(g_, matrix) == Ok) GdipGetMatrixElements(matrix, m);
    GdipDeleteMatrix(matrix);
    return m[0] > 0.05f && m[0] < 20.0f ? m[0] : 1.0f;
}

void GdiplusCanvas::setClip(float x, float y, float w, float h) {
    GdipSetClipRect(g_, x, y, w, h, CombineModeReplace);
}

void GdiplusCanvas::resetClip() {
    GdipResetClip(g_);
}

void GdiplusCanvas::flush() {
    if (g_) GdipFlush(g_, FlushIntentionSync);
}

namespace {
// Process-wide: GDI+ is started once, by whichever window needs it first (an editor or
// the update panel), and never shut down.
std::atomic<uint8_t> gGdiplusStarted{0};
std::atomic<bool> gGdiplusReady{false};
ULONG_PTR gGdiplusToken = 0;
} // namespace

bool startGdiplusOnce() {
    uint8_t expected = 0;
    if (gGdiplusStarted.compare_exchange_strong(expected, 1)) {
        // GDI+ keeps a thread and hooks of its own once started and is never shut down
        // here: the module stays loaded for the rest of the process, so nothing GDI+ holds
        // can point into an unloaded copy.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&startGdiplusOnce), &pinned);
        Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
        const Gdiplus::Status status = Gdiplus::GdiplusStartup(&gGdiplusToken, &input, nullptr);
        gGdiplusReady.store(status == Gdiplus::Ok);
    }
    return gGdiplusReady.load();
}
