/*
 * Turns points, scroll offsets and presets into what the browser overlay needs: row and button
 * numbers, a scroll position within range, and display text. The functions keep no state, so the
 * caller passes in the scroll, count and hovered row and stores whatever comes back. Hit tests
 * return row numbers on screen; the scroll offset still has to be added to find a list entry. The
 * formatters leave a null buffer alone and otherwise write into the caller's array, which must
 * have the matching size constant from the header.
 */
#include "editor/BrowserLayout.h"
#include "editor/ChassisLayout.h"
#include "plugin/FactoryPresets.h"
#include <algorithm>
#include <cwchar>

namespace {
bool inCategoryColumn(float x, float y) {
    // Has no lower bound on the panel's side; the row count in the hit test cuts off presses below
    // the last row.
    return x >= kBrowserCategoryX && x <= kBrowserCategoryX + kBrowserCategoryW &&
           y >= kBrowserCategoryTop;
}
bool inListColumn(float x, float y) {
    return x >= kBrowserListX && x <= kBrowserListX + kBrowserListW && y >= kBrowserListTop;
}
} // namespace

bool hitBrowserClose(float x, float y) {
    return rectContains(kBrowserClose, x, y);
}

int32_t hitBrowserButton(float x, float y, bool deleteShown) {
    if (rectContains(kBrowserSave, x, y)) return 0;
    return deleteShown && rectContains(kBrowserDelete, x, y) ? 1 : -1;
}

// Rows are hit by their pitch, gaps included, so a press never falls between two rows.
int32_t hitBrowserCategory(float x, float y) {
    // The column test has to come first: the cast truncates toward zero, so a point just above the
    // first row would otherwise count as row 0. At y = 180, 74 / 35 truncates to row 2, which is
    // category 1.
    if (!inCategoryColumn(x, y)) return -2;
    const int32_t r = int32_t((y - kBrowserCategoryTop) / kBrowserCategoryPitch);
    return r < kBrowserCategoryRows ? r - 1 : -2;
}

int32_t hitBrowserRow(float x, float y) {
    if (!inListColumn(x, y)) return -1;
    const int32_t l = int32_t((y - kBrowserListTop) / kBrowserListPitch);
    return l < kBrowserVisibleRows ? l : -1;
}

bool browserPressClosesPanel(float x, float y) {
    // Presses in the top bar leave the browser open, and the panel's own edges count as inside.
    if (y < kTopBarHeight) return false;
    const LayoutRect& p = kBrowserPanel;
    return x < p.x || x > p.x + p.w || y < p.y || y > p.y + p.h;
}

int32_t browserMaxScroll(int32_t count) {
    return std::max(count - kBrowserVisibleRows, 0);
}

int32_t clampBrowserScroll(int32_t scroll, int32_t count) {
    // The limit is itself never negative, so applying it last still leaves a result of at least 0,
    // even for an empty list.
    return std::min(std::max(scroll, 0), browserMaxScroll(count));
}

int32_t browserScrollAfterWheel(int32_t scroll, int32_t count, bool up) {
    // With 25 entries the limit is 15, so a step down from 14 reaches 16 and is pulled back to 15.
    return clampBrowserScroll(up ? scroll - kBrowserScrollStep : scroll + kBrowserScrollStep,
                              count);
}

int32_t browserNotePreset(const int32_t* list, int32_t count, int32_t scroll, int32_t hoverRow,
                          int32_t currentProgram) {
    int32_t m = currentProgram;
    if (list && hoverRow >= 0) {
        const int32_t k = scroll + hoverRow;
        // A hovered row past the end of the list keeps the current program. The clamp below makes
        // the result a valid program index whatever was passed in.
        if (k >= 0 && k < count) m = list[k];
    }
    return std::min(std::max(m, 0), kNumPrograms - 1);
}

void widenText(const char* source, wchar_t* text, int32_t size) {
    if (!text || size <= 0) return;
    int32_t n = 0;
    if (source)
        for (; source[n] && n < size - 1; ++n)
            text[n] = wchar_t(static_cast<unsigned char>(source[n]));
    text[n] = L'\0';
}

void formatBrowserCount(int32_t count, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kBrowserCountTextSize,
                  L"%d FACTORY PRESETS \u00B7 SHOWING %d \u00B7 ESC TO CLOSE", kNumPrograms, count);
}

void formatUserBrowserCount(int32_t count, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kBrowserCountTextSize,
                  L"%d USER PRESETS \u00B7 SAVE ADDS ONE \u00B7 ESC TO CLOSE", count);
}

void formatBrowserCategory(int32_t category, wchar_t* text) {
    if (!text) return;
    // Any number outside the factory categories gets the text for all presets, which also keeps
    // the table lookup below in range.
    if (category < 0 || category >= kNumPresetCategories) {
        std::swprintf(text, kBrowserCategoryTextSize, L"ALL PRESETS (%d)", kNumPrograms);
        return;
    }
    wchar_t name[kBrowserCategoryTextSize];
    widenText(kPresetCategories[category], name, kBrowserCategoryTextSize);
    // %ls names a wide string on every platform, while the meaning of %s in wide formats varies.
    std::swprintf(text, kBrowserCategoryTextSize, L"%ls (%d)", name, kPresetsPerCategory);
}

void formatBrowserNumber(int32_t preset, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kBrowserNumberTextSize, L"%02d", preset + 1);
}

void formatBrowserDetails(const FactoryPreset& preset, wchar_t* text) {
    if (!text) return;
    const int32_t mode = shapeModeIndex(shapeModeOf(preset.values.ShapeMode));
    const int32_t n = rootNote(preset.values.TuneMidi);
    // Note 60 picks name 0 and octave 60 / 12 - 1 = 4.
    std::swprintf(text, kBrowserDetailTextSize, L"%.1f-GON \u00B7 %ls \u00B7 %ls%d",
                  double(preset.values.Sides), kShapeModeButtons[mode].label,
                  kNoteNamesWide[n % 12], n / 12 - 1);
}

void formatBrowserAmounts(const FactoryPreset& preset, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kBrowserAmountTextSize, L"CHB %d%% \u00B7 MIX %d%%",
                  roundHalfAway(preset.values.Chamber * 100.0f),
                  roundHalfAway(preset.values.Mix * 100.0f));
}

void formatBrowserNote(const FactoryPreset& preset, wchar_t* text, int32_t size) {
    if (!text || size <= 0) return;
    static const wchar_t kPrefix[] = L"ENGINEER'S NOTE:  ";
    const int32_t prefix = int32_t(std::wcslen(kPrefix));
    // The prefix is 18 characters. With size 100 the description gets the remaining 82, terminator
    // included; with size 10 only 9 characters of the prefix fit and the description is skipped.
    const int32_t head = std::min(prefix, size - 1);
    std::wmemcpy(text, kPrefix, size_t(head));
    text[head] = L'\0';
    if (head < size - 1) widenText(preset.description, text + head, size - head);
}
