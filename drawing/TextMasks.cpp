#include "drawing/TextMasks.h"
#include <cwchar>

bool TextMaskKey::operator==(const TextMaskKey& o) const {
    return text == o.text && std::wcscmp(family, o.family) == 0 && sizePx == o.sizePx &&
           bold == o.bold && x == o.x && y == o.y && w == o.w && h == o.h && scale == o.scale;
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
        slot = &masks_[0];
        for (TextMask& m : masks_)
            if (m.lastUse < slot->lastUse) slot = &m;
    }
    slot->key = key;
    slot->lastUse = ++clock_;
    return *slot;
}
