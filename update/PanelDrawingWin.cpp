/*
 * Draws the update panel's shapes and text through GDI+'s flat C functions. Each call builds the
 * pen, brush, font or format it needs, uses it once and keeps nothing for the next call. An object
 * that cannot be created makes the call draw nothing instead of failing. The drawing functions do
 * not start GDI+ themselves, so ensureGdiplus must have run before them.
 */
#include "update/PanelDrawing.h"
#include <atomic>

namespace OrvaneUpdateShield {

namespace gp = Gdiplus::DllExports;

void ensureGdiplus() {
    static std::atomic<bool> started{false};
    bool expected = false;
    // Only the first caller gets past this exchange, so GdiplusStartup runs once.
    if (!started.compare_exchange_strong(expected, true)) return;
    Gdiplus::GdiplusStartupInput input;
    // The token serves only GdiplusShutdown, which is never called, so it is not kept.
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
}

OwnedPen makePen(Argb colour, float width) {
    GpPen* pen = nullptr;
    gp::GdipCreatePen1(colour, width, Gdiplus::UnitPixel, &pen);
    // Stays null when GDI+ refuses the pen; drawLine tests for that.
    return OwnedPen(pen);
}

namespace {

OwnedBrush solid(Argb colour) {
    Gdiplus::GpSolidFill* brush = nullptr;
    gp::GdipCreateSolidFill(colour, &brush);
    return OwnedBrush(brush);
}

OwnedFont fontFor(const TextStyle& style) {
    Gdiplus::GpFontFamily* family = nullptr;
    // A family that is not installed falls back to the generic sans serif, so the text still
    // appears in another face.
    if (gp::GdipCreateFontFamilyFromName(style.family, nullptr, &family) != Gdiplus::Ok)
        gp::GdipGetGenericFontFamilySansSerif(&family);
    GpFont* font = nullptr;
    if (family) {
        gp::GdipCreateFont(family, style.sizePx,
                           style.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                           Gdiplus::UnitPixel, &font);
        // The created font does not need the family object any more, so it is released here
        // whether or not the font succeeded.
        gp::GdipDeleteFontFamily(family);
    }
    return OwnedFont(font);
}

// Serves both directions: Far means right when used horizontally and bottom when used vertically.
Gdiplus::StringAlignment alignmentOf(TextAlign align) {
    switch (align) {
    case TextAlign::Centre:
        return Gdiplus::StringAlignmentCenter;
    case TextAlign::Far:
        return Gdiplus::StringAlignmentFar;
    default:
        return Gdiplus::StringAlignmentNear;
    }
}

} // namespace

void fillRect(GpGraphics* g, float x, float y, float w, float h, Argb colour) {
    OwnedBrush brush = solid(colour);
    if (brush) gp::GdipFillRectangle(g, brush, x, y, w, h);
}

void fillEllipse(GpGraphics* g, float x, float y, float w, float h, Argb colour) {
    OwnedBrush brush = solid(colour);
    if (brush) gp::GdipFillEllipse(g, brush, x, y, w, h);
}

void drawLine(GpGraphics* g, float x1, float y1, float x2, float y2, Argb colour, float width) {
    OwnedPen pen = makePen(colour, width);
    if (pen) gp::GdipDrawLine(g, pen, x1, y1, x2, y2);
}

void drawPanelText(GpGraphics* g, const wchar_t* text, const TextStyle& style, float x, float y,
                   float w, float h, TextBox box) {
    OwnedFont font = fontFor(style);
    OwnedBrush brush = solid(style.colour);
    GpStringFormat* raw = nullptr;
    gp::GdipCreateStringFormat(0, LANG_NEUTRAL, &raw);
    OwnedFormat format(raw);
    // Tested only after all three have their owners, so leaving early does not leak the ones that
    // were created.
    if (!font || !brush || !format) return;
    gp::GdipSetStringFormatAlign(format, alignmentOf(box.horizontal));
    gp::GdipSetStringFormatLineAlign(format, alignmentOf(box.vertical));
    // Without oneLine the text wraps inside the box; with it, text that is too wide ends in an
    // ellipsis.
    if (box.oneLine) {
        gp::GdipSetStringFormatFlags(format, Gdiplus::StringFormatFlagsNoWrap);
        gp::GdipSetStringFormatTrimming(format, Gdiplus::StringTrimmingEllipsisCharacter);
    }
    const Gdiplus::RectF layout(x, y, w, h);
    // The length -1 tells GDI+ that the text ends at its null character.
    gp::GdipDrawString(g, text, -1, font, &layout, format, brush);
}

} // namespace OrvaneUpdateShield
