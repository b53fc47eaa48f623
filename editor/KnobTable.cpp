/*
 * Hit testing scans kKnobs directly, while reset values and value texts come from the knob's
 * parameter row; a text's format string is assembled first, then the number is printed through it.
 */
#include "editor/KnobTable.h"
#include "editor/EditorGeometry.h"
#include "plugin/ParameterTable.h"
#include <cwchar>

int32_t hitKnob(float x, float y, float reach) {
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const float dx = x - kKnobs[k].x, dy = y - kKnobs[k].y;
        const float r = kKnobs[k].radius + reach;
        // Comparing squares avoids a square root; a point exactly on the edge counts as a hit.
        if (dx * dx + dy * dy <= r * r) return k;
    }
    return -1;
}

float knobResetValue(int32_t k) {
    if (k < 0 || k >= kKnobCount) return 0.0f;
    return parameterRow(kKnobs[k].parameter)->resetNormalized;
}

void formatKnobValue(const ParameterSet& params, float normalizedValue, int32_t parameter,
                     wchar_t* text) {
    if (!text) return;
    const ParameterRow* row = parameterRow(parameter);
    // normalizedValue is used only in this branch; the knob texts below take their number from
    // params. A missing row prints 0%.
    if (!row || knobForParameter(parameter) < 0) {
        std::swprintf(text, kKnobValueTextSize, L"%.0f%%",
                      row ? double(normalizedValue) * 100.0 : 0.0);
        return;
    }
    // The row's narrow format, widened, with the knob's unit after it ("%" written "%%").
    wchar_t format[kKnobValueTextSize];
    int32_t n = 0;
    for (const char* c = row->format; *c && n < kKnobValueTextSize - 1; ++c)
        format[n++] = wchar_t(static_cast<unsigned char>(*c));
    // Stopping two short leaves room for a doubled percent sign and the terminator.
    for (const wchar_t* u = row->knobUnit; *u && n < kKnobValueTextSize - 2; ++u) {
        if (*u == L'%') format[n++] = L'%';
        format[n++] = *u;
    }
    format[n] = L'\0';
    const float shown = plainValue(params, *row) * row->unitScale;
    // Whole numbers round half away from zero, as every readout of the editor does.
    const double value = shownDecimals(*row) == 0 ? double(roundHalfAway(shown)) : double(shown);
    std::swprintf(text, kKnobValueTextSize, format, value);
}
