#include "editor/KnobTable.h"
#include "editor/EditorGeometry.h"
#include "plugin/ParameterTable.h"
#include <cwchar>

namespace {
constexpr uint32_t kAmber = 0xFFDA8C3A;
constexpr uint32_t kSteel = 0xFFD0D4DA;
constexpr KnobValueText kFixed2 = {L"%.2f", false};
constexpr KnobValueText kPercent = {L"%d%%", true};
constexpr KnobValueText kSignedPercent = {L"%+d%%", true};
} // namespace

const KnobLayout kKnobs[kKnobCount] = {
    {kSides, L"SIDES", 84, 644, 36, kAmber, false, kFixed2},
    {kStarTeeth, L"STAR", 203, 644, 28, kSteel, false, kPercent},
    {kRotation, L"ROTATE", 322, 644, 28, kSteel, false, {L"%d\u00B0", true}},
    {kSpinHz, L"SPIN", 441, 644, 28, kSteel, false, {L"%.2f Hz", false}},
    {kDrive, L"DRIVE", 560, 644, 28, kAmber, false, kPercent},
    {kChamber, L"CHAMBER", 679, 644, 28, kSteel, false, kPercent},
    {kDecay, L"DECAY", 798, 644, 28, kSteel, false, kPercent},
    {kDamp, L"DAMP", 917, 644, 28, kSteel, false, kPercent},
    {kEnvMorph, L"ENV MORPH", 1036, 644, 28, kAmber, true, kSignedPercent},
    {kMix, L"MIX", 1155, 644, 28, 0xFFE2E4E8, false, kPercent},
    {kStereo, L"STEREO", 832, 372, 24, 0xFFD4D8DE, false, kPercent},
    {kTone, L"TONE", 985, 372, 24, 0xFFDA8E3A, true, kSignedPercent},
    {kOutTrim, L"OUTPUT", 1138, 372, 24, 0xFFD4D8DE, true, {L"%+.1f dB", false}},
};

int32_t hitKnob(float x, float y, float reach) {
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const float dx = x - kKnobs[k].x, dy = y - kKnobs[k].y;
        const float r = kKnobs[k].radius + reach;
        if (dx * dx + dy * dy <= r * r) return k;
    }
    return -1;
}

int32_t knobForParameter(int32_t parameter) {
    for (int32_t k = 0; k < kKnobCount; ++k)
        if (kKnobs[k].parameter == parameter) return k;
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
    const int32_t k = knobForParameter(parameter);
    if (!row || k < 0) {
        std::swprintf(text, kKnobValueTextSize, L"%.0f%%",
                      row ? double(normalizedValue) * 100.0 : 0.0);
        return;
    }
    const KnobValueText& style = kKnobs[k].valueText;
    const float shown = plainValue(params, *row) * row->unitScale;
    if (style.whole)
        std::swprintf(text, kKnobValueTextSize, style.format, roundHalfAway(shown));
    else
        std::swprintf(text, kKnobValueTextSize, style.format, double(shown));
}
