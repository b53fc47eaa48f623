/*
 * Draws centred text by rendering it once into a per-pixel coverage mask and blending that mask on
 * later calls. A lookup in the thread's cache comes first; a miss claims a slot, renders into it
 * and keeps it, even when rendering failed. Colour is not part of the key, since masks are
 * rendered in white and tinted at the blend.
 */
#include "drawing/TextMasks.h"
#include "drawing/DrawingKit.h"
#include "drawing/PixelCanvas.h"
#include <cmath>

// Floats compare exactly, so text that moves by a fraction of a pixel gets a new mask.
bool TextMaskKey::operator==(const TextMaskKey& o) const {
    return text == o.text && family == o.family && sizePx == o.sizePx && bold == o.bold &&
           x == o.x && y == o.y && w == o.w && h == o.h && scale == o.scale;
}

TextMask* TextMaskCache::find(const TextMaskKey& key) {
    for (TextMask& m : masks_)
        if (m.key == key) {
            m.lastUse = ++clock_;
            return &m;
        }
    return nullptr;
}

TextMask& TextMaskCache::make(const TextMaskKey& key) {
    TextMask* slot = nullptr;
    if (masks_.size() < kCapacity) {
        slot = &masks_.emplace_back();
    } else {
        // When full, the least recently used slot is recycled: with stamps 5, 2 and 9, the one
        // stamped 2 goes.
        slot = &masks_[0];
        for (TextMask& m : masks_)
            if (m.lastUse < slot->lastUse) slot = &m;
    }
    // A recycled slot still holds its old coverage, which the caller must replace.
    slot->key = key;
    slot->lastUse = ++clock_;
    return *slot;
}

namespace {

// White on black on a mask image set up as the paint is (smoothing, text hint, scale), with
// the box at the same device position as in the paint, so the glyphs fall on the same pixels.
bool renderMask(Canvas& maker, TextMask& mask, const TextStyle& style) {
    const TextMaskKey& k = mask.key;
    // Device box with a margin: x 10.4, w 20 at scale 1.5 spans 15.6 to 45.6, giving mask.x 14 and
    // mask.w 34.
    mask.x = int32_t(std::floor(k.x * k.scale)) - 1;
    mask.y = int32_t(std::floor(k.y * k.scale)) - 1;
    mask.w = int32_t(std::ceil((k.x + k.w) * k.scale)) + 2 - mask.x;
    mask.h = int32_t(std::ceil((k.y + k.h) * k.scale)) + 2 - mask.y;
    const std::unique_ptr<CanvasImage> image = maker.makeMaskImage(mask.w, mask.h);
    if (!image) return false;
    {
        const std::unique_ptr<Canvas> c = maker.drawInto(*image);
        if (!c) return false;
        c->setSmoothing(CanvasSmoothing::AntiAlias);
        c->setTextHint(CanvasTextHint::Hinted);
        c->clear(0xFF000000u);
        c->translate(-float(mask.x), -float(mask.y));
        if (std::fabs(k.scale - 1.0f) > 0.01f) c->scale(k.scale, k.scale);
        const TextStyle white = {style.family, style.sizePx, style.bold, 0xFFFFFFFFu};
        drawTextCentred(*c, k.text.c_str(), white, k.x, k.y, k.w, k.h);
        c->flush();
    }
    const CanvasPixels pixels = image->pixels();
    // The copy below reads w * h pixels, so the sizes must match exactly.
    if (!pixels.bits || pixels.width != mask.w || pixels.height != mask.h) return false;
    mask.coverage.assign(pixels.bits, pixels.bits + size_t(mask.w) * size_t(mask.h));
    for (uint32_t& p : mask.coverage)
        p &= 0x00FFFFFFu;
    return true;
}

thread_local TextMaskCache tMasks;

} // namespace

void drawTextCentredThroughMask(Canvas& maker, PixelCanvas& canvas, float scale,
                                const wchar_t* text, const TextStyle& style, float x, float y,
                                float w, float h) {
    if (!text || !*text) return;
    const TextMaskKey key = {text, style.family, style.sizePx, style.bold, x, y, w, h, scale};
    TextMask* mask = tMasks.find(key);
    if (!mask) {
        mask = &tMasks.make(key);
        if (!renderMask(maker, *mask, style)) {
            // An empty mask stays cached, so a failed render is not retried on every draw.
            mask->coverage.clear();
            mask->w = mask->h = 0;
        }
    }
    if (mask->w > 0)
        canvas.blendMask(mask->x, mask->y, mask->w, mask->h, mask->coverage.data(), style.colour);
}
