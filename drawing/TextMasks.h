#pragma once
// Texts kept as coverage masks: a text that is drawn again and again over pixels that change
// under it (the well's hub while audio plays) is rendered once, white on black, into a mask of
// per-channel coverage, and blended in its colour from then on (drawing/PixelCanvas.h). Kept by
// everything that shapes the glyphs: the text, the font, the box and the device scale; the
// colour is the blend's.
#include "drawing/Canvas.h"
#include <cstdint>
#include <string>
#include <vector>

class PixelCanvas;

struct TextMaskKey {
    std::wstring text;
    TextFamily family;
    float sizePx;
    bool bold;
    float x, y, w, h; // the layout box, logical pixels
    float scale;
    bool operator==(const TextMaskKey& other) const;
};

struct TextMask {
    TextMaskKey key;
    int32_t x = 0, y = 0, w = 0, h = 0; // device pixels
    std::vector<uint32_t> coverage;     // 0x00RRGGBB per pixel, rows top down
    uint64_t lastUse = 0;
};

// The masks of one thread's paints: the most recently used ones, up to kCapacity.
class TextMaskCache {
  public:
    static constexpr size_t kCapacity = 96;
    // The kept mask of `key`, or null.
    TextMask* find(const TextMaskKey& key);
    // A slot for `key`'s new mask (the least recently used one once full), its key set.
    TextMask& make(const TextMaskKey& key);
    size_t size() const { return masks_.size(); }

  private:
    std::vector<TextMask> masks_;
    uint64_t clock_ = 0;
};

// Centred text blended into the pixel canvas from its coverage mask, rendered with `maker`
// (drawTextCentred on a mask image, as the paint draws text) once per text, font, box and
// scale and kept: the same glyphs over pixels that change under them, at the cost of a copy.
void drawTextCentredThroughMask(Canvas& maker, PixelCanvas& canvas, float scale,
                                const wchar_t* text, const TextStyle& style, float x, float y,
                                float w, float h);
