// The drawing kit on the flat GDI+ interface. A failed GDI+ call leaves a null object or
// a failure status that is not looked at: the paint goes on with the next call.
#include "drawing/DrawingKit.h"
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

OwnedBrush makeSolidBrush(Argb colour) {
    GpSolidFill* brush = nullptr;
    if (GdipCreateSolidFill(colour, &brush) != Ok) brush = nullptr;
    return OwnedBrush(brush);
}

OwnedBrush makeLinearBrush(float x1, float y1, float x2, float y2, Argb from, Argb to) {
    const GpPointF a{x1, y1}, b{x2, y2};
    GpLineGradient* brush = nullptr;
    if (GdipCreateLineBrush(&a, &b, from, to, WrapModeTile, &brush) != Ok) brush = nullptr;
    return OwnedBrush(brush);
}

OwnedPen makePen(Argb colour, float width, bool roundCaps) {
    GpPen* pen = nullptr;
    if (GdipCreatePen1(colour, width, UnitWorld, &pen) != Ok) return OwnedPen();
    if (roundCaps) {
        GdipSetPenStartCap(pen, LineCapRound);
        GdipSetPenEndCap(pen, LineCapRound);
    }
    return OwnedPen(pen);
}

OwnedPen makeBrushPen(GpBrush* brush, float width) {
    GpPen* pen = nullptr;
    if (!brush || GdipCreatePen2(brush, width, UnitWorld, &pen) != Ok) pen = nullptr;
    return OwnedPen(pen);
}

void fillRect(GpGraphics* g, float x, float y, float w, float h, Argb colour) {
    if (OwnedBrush b = makeSolidBrush(colour)) GdipFillRectangle(g, b, x, y, w, h);
}

void fillEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour) {
    if (OwnedBrush b = makeSolidBrush(colour)) GdipFillEllipse(g, b, x, y, w, h);
}

void strokeEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour, float width) {
    if (OwnedPen p = makePen(colour, width)) GdipDrawEllipse(g, p, x, y, w, h);
}

void drawLine(GpGraphics* g, float x1, float y1, float x2, float y2, Argb colour, float width) {
    if (OwnedPen p = makePen(colour, width)) GdipDrawLine(g, p, x1, y1, x2, y2);
}

namespace {

// Looking a family up by name makes the font system enumerate its fonts, which costs more
// than drawing the text: each thread keeps the few fonts the editor uses (GDI+ is never
// shut down, so they stay valid) and uses them for every text it draws.
struct KeptFont {
    wchar_t family[32]; // a copy: the style's name may live in a caller's buffer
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
        if (k.sizePx == style.sizePx && k.bold == style.bold &&
            std::wcscmp(k.family, style.family) == 0)
            return k.font;
    }
    OwnedFont made = makeFont(style.family, style.sizePx, style.bold);
    if (!made) return nullptr; // tried again on the next text
    const size_t nameLength = std::wcslen(style.family);
    if (tKeptFontsUsed == kKeptFontCount ||
        nameLength >= sizeof(KeptFont::family) / sizeof(wchar_t)) {
        spare = std::move(made);
        return spare.get();
    }
    KeptFont& kept = tKeptFonts[tKeptFontsUsed];
    std::wmemcpy(kept.family, style.family, nameLength + 1);
    kept.sizePx = style.sizePx;
    kept.bold = style.bold;
    kept.font = made.release();
    ++tKeptFontsUsed;
    return kept.font;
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

void drawTextAt(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y) {
    if (!text || !*text) return;
    OwnedFont spare;
    GpFont* font = fontFor(style, spare);
    OwnedBrush brush = makeSolidBrush(style.colour);
    if (!font || !brush) return;
    // A layout box of no size: the text starts at the point and is never wrapped.
    const RectF at{x, y, 0.0f, 0.0f};
    GdipDrawString(g, text, -1, font, &at, nullptr, brush);
}

void drawTextIn(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y,
                float w, float h, TextBox box) {
    if (!text || !*text) return;
    OwnedFont spare;
    GpFont* font = fontFor(style, spare);
    OwnedBrush brush = makeSolidBrush(style.colour);
    GpStringFormat* format = formatFor(box);
    if (!font || !brush || !format) return;
    const RectF layout{x, y, w, h};
    GdipDrawString(g, text, -1, font, &layout, format, brush);
}

void drawRoundedRect(GpGraphics* g, float x, float y, float w, float h, float radius, GpBrush* fill,
                     GpPen* outline) {
    GpPath* raw = nullptr;
    if (GdipCreatePath(FillModeAlternate, &raw) != Ok) return;
    OwnedPath path(raw);
    const float d = std::min(std::min(2.0f * radius, w), h);
    if (d <= 0.5f) {
        GdipAddPathRectangle(path, x, y, w, h);
    } else {
        GdipAddPathArc(path, x, y, d, d, 180, 90);
        GdipAddPathArc(path, x + w - d, y, d, d, 270, 90);
        GdipAddPathArc(path, x + w - d, y + h - d, d, d, 0, 90);
        GdipAddPathArc(path, x, y + h - d, d, d, 90, 90);
        GdipClosePathFigure(path);
    }
    if (fill) GdipFillPath(g, fill, path);
    if (outline) GdipDrawPath(g, outline, path);
}

void drawButton(GpGraphics* g, float x, float y, float w, float h, const wchar_t* label,
                bool active, bool hover, Argb accent, float fontSizePx) {
    const Argb faceTop = active ? 0xFF27292Eu : hover ? 0xFF24262Au : 0xFF18191Du;
    const Argb faceBottom = active ? 0xFF1A1C20u : hover ? 0xFF1B1D21u : 0xFF111215u;
    OwnedBrush face = makeLinearBrush(x, y, x, y + h, faceTop, faceBottom);
    OwnedPen outline = active  ? makePen(withAlpha(accent, 0xE1), 1.2f)
                       : hover ? makePen(0xB9767A82u, 1.0f)
                               : makePen(0xC8383B40u, 1.0f);
    drawRoundedRect(g, x, y, w, h, 3.8f, face, outline);

    if (active)
        fillRect(g, x + 4, y + 1.5f, std::max(w - 8, 4.0f), 1.8f, accent);
    else
        drawLine(g, x + 3, y + 1, x + w - 3, y + 1, 0x20E8EBF0u, 1.0f);

    if (label && *label) {
        const Argb colour = active ? accent : hover ? 0xFFE8EAEEu : 0xFF989CA4u;
        // The label sinks by one pixel while the button is pressed.
        drawTextIn(g, label, {kUiFamily, fontSizePx, active, colour}, x + 2, y + (active ? 1 : 0),
                   w - 4, h, {TextAlign::Centre, TextAlign::Centre, true});
    }
}

void drawButtonThroughTile(GpGraphics* g, int32_t slot, float x, float y, float w, float h,
                           const wchar_t* label, bool active, bool hover, Argb accent,
                           float fontSizePx) {
    TileKey key;
    for (float f : {x, y, w, h, fontSizePx})
        key.addFloat(f);
    key.add(accent);
    key.add((active ? 1u : 0u) | (hover ? 2u : 0u));
    key.addText(label);
    drawThroughTile(g, slot, key, {x - 2, y - 2, w + 4, h + 4},
                    [&] { drawButton(g, x, y, w, h, label, active, hover, accent, fontSizePx); });
}

void drawScrew(GpGraphics* g, float cx, float cy) {
    fillEllipse(g, cx - 4.2f, cy - 4.2f, 8.4f, 8.4f, 0xEB040506u);
    if (OwnedBrush head = makeLinearBrush(cx - 3, cy - 3, cx + 3, cy + 3, 0xFF484B52u, 0xFF18191Cu))
        GdipFillEllipse(g, head, cx - 3, cy - 3, 6, 6);
    strokeEllipse(g, cx - 3, cy - 3, 6, 6, 0xA55C6068u, 0.7f);
    drawLine(g, cx - 1.8f, cy - 1.2f, cx + 1.8f, cy + 1.2f, 0xD70A0B0Du, 1.0f);
}

void drawSectionPanel(GpGraphics* g, float x, float y, float w, float h, const wchar_t* title) {
    OwnedBrush shadow = makeSolidBrush(0xEB050607u);
    drawRoundedRect(g, x - 1.5f, y - 1.5f, w + 3, h + 3, 8.5f, shadow, nullptr);
    OwnedBrush body = makeLinearBrush(x, y, x, y + h, 0xFF1B1C1Fu, 0xFF131417u);
    OwnedPen rim = makePen(0xD234363Bu, 1.0f);
    drawRoundedRect(g, x, y, w, h, 7.0f, body, rim);
    drawLine(g, x + 9, y + 1, x + w - 9, y + 1, 0x34E2E4E8u, 1.0f);
    drawLine(g, x + 9, y + h - 1, x + w - 9, y + h - 1, 0xA5040506u, 1.0f);
    // The top-left corner has no screw: the title sits there.
    drawScrew(g, x + w - 10, y + 11);
    drawScrew(g, x + 10, y + h - 10);
    drawScrew(g, x + w - 10, y + h - 10);
    if (title && *title) {
        fillRect(g, x + 12, y + 11, 2.5f, 10, 0xFFDA8E3Au);
        drawTextAt(g, title, {kUiFamily, 9.5f, true, 0xFFD4D8DEu}, x + 20, y + 9);
    }
}

void drawValueEntryPopup(GpGraphics* g, float cx, float cy, float r, const std::string& typed) {
    if (typed.empty()) return;
    // "KEY: " + the typed characters (each one UTF-16 unit) + a cursor.
    wchar_t shown[32] = L"KEY: ";
    size_t n = wcslen(shown);
    for (char c : typed) {
        if (n + 2 >= sizeof shown / sizeof shown[0]) break;
        shown[n++] = wchar_t(static_cast<unsigned char>(c));
    }
    shown[n++] = L'_';
    shown[n] = L'\0';

    float top = cy - r - 30;
    if (top < 4) top = cy + r + 22; // no room above: below the knob
    OwnedBrush fill = makeSolidBrush(0xF60C0D0Fu);
    OwnedPen rim = makePen(0xFFEEAE5Cu, 1.35f);
    drawRoundedRect(g, cx - 44, top, 88, 21, 4, fill, rim);
    drawTextCentred(g, shown, {kUiFamily, 10.0f, true, 0xFFEEAE5Cu}, cx - 44, top, 88, 21);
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
