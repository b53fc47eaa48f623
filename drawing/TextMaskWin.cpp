// Rendering a text's coverage mask with the kit's own text drawing, and drawing a text through
// its mask (drawing/TextMasks.h).
#include "drawing/DrawingKit.h"
#include "drawing/PixelCanvas.h"
#include "drawing/TextMasks.h"
#include <cmath>

using namespace Gdiplus::DllExports;

namespace {

// White on black in a graphics set up as the paint's (smoothing, text hint, scale), with the
// box at the same device position as in the paint, so the glyphs fall on the same pixels.
bool renderMask(TextMask& mask, const TextStyle& style) {
    const TextMaskKey& k = mask.key;
    mask.x = int32_t(std::floor(k.x * k.scale)) - 1;
    mask.y = int32_t(std::floor(k.y * k.scale)) - 1;
    mask.w = int32_t(std::ceil((k.x + k.w) * k.scale)) + 2 - mask.x;
    mask.h = int32_t(std::ceil((k.y + k.h) * k.scale)) + 2 - mask.y;
    mask.coverage.assign(size_t(mask.w) * size_t(mask.h), 0u);
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(mask.w, mask.h, mask.w * 4, PixelFormat32bppRGB,
                                  reinterpret_cast<BYTE*>(mask.coverage.data()),
                                  &bitmap) != Gdiplus::Ok)
        return false;
    OwnedImage image(bitmap);
    GpGraphics* raw = nullptr;
    if (GdipGetImageGraphicsContext(bitmap, &raw) != Gdiplus::Ok) return false;
    OwnedGraphics g(raw);
    GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
    GdipSetTextRenderingHint(g, Gdiplus::TextRenderingHintClearTypeGridFit);
    GdipGraphicsClear(g, 0xFF000000u);
    GdipTranslateWorldTransform(g, -float(mask.x), -float(mask.y), Gdiplus::MatrixOrderPrepend);
    if (std::fabs(k.scale - 1.0f) > 0.01f)
        GdipScaleWorldTransform(g, k.scale, k.scale, Gdiplus::MatrixOrderPrepend);
    const TextStyle white = {style.family, style.sizePx, style.bold, 0xFFFFFFFFu};
    drawTextCentred(g, k.text.c_str(), white, k.x, k.y, k.w, k.h);
    GdipFlush(g, Gdiplus::FlushIntentionSync);
    for (uint32_t& p : mask.coverage)
        p &= 0x00FFFFFFu;
    return true;
}

thread_local TextMaskCache tMasks;

} // namespace

void drawTextCentredThroughMask(PixelCanvas& canvas, float scale, const wchar_t* text,
                                const TextStyle& style, float x, float y, float w, float h) {
    if (!text || !*text) return;
    const TextMaskKey key = {text, style.family, style.sizePx, style.bold, x, y, w, h, scale};
    TextMask* mask = tMasks.find(key);
    if (!mask) {
        mask = &tMasks.make(key);
        if (!renderMask(*mask, style)) {
            mask->coverage.clear();
            mask->w = mask->h = 0;
        }
    }
    if (mask->w > 0)
        canvas.blendMask(mask->x, mask->y, mask->w, mask->h, mask->coverage.data(), style.colour);
}
