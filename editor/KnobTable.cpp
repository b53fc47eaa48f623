#include "editor/KnobTable.h"
#include "editor/EditorGeometry.h"
#include "plugin/PluginInstance.h"
#include <cwchar>

namespace {
constexpr uint32_t kAmber = 0xFFDA8C3A;
constexpr uint32_t kSteel = 0xFFD0D4DA;
} // namespace

const KnobSpec kKnobs[kKnobCount] = {
    {kSides, L"SIDES", 84, 644, 36, kAmber, false, 0.22222222f},
    {kStarTeeth, L"STAR", 203, 644, 28, kSteel, false, 0.25f},
    {kRotation, L"ROTATE", 322, 644, 28, kSteel, false, 0.0f},
    {kSpinHz, L"SPIN", 441, 644, 28, kSteel, false, 0.025f},
    {kDrive, L"DRIVE", 560, 644, 28, kAmber, false, 0.38f},
    {kChamber, L"CHAMBER", 679, 644, 28, kSteel, false, 0.42f},
    {kDecay, L"DECAY", 798, 644, 28, kSteel, false, 0.55f},
    {kDamp, L"DAMP", 917, 644, 28, kSteel, false, 0.35f},
    {kEnvMorph, L"ENV MORPH", 1036, 644, 28, kAmber, true, 0.5f},
    {kMix, L"MIX", 1155, 644, 28, 0xFFE2E4E8, false, 0.85f},
    {kStereo, L"STEREO", 832, 372, 24, 0xFFD4D8DE, false, 0.4f},
    {kTone, L"TONE", 985, 372, 24, 0xFFDA8E3A, true, 0.5f},
    {kOutTrim, L"OUTPUT", 1138, 372, 24, 0xFFD4D8DE, true, 0.5f},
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

void formatKnobValue(const ParameterSet& p, float normalizedValue, int32_t parameter,
                     wchar_t* text) {
    if (!text) return;
    constexpr size_t n = kKnobValueTextSize;
    auto percent = [&](float v) { std::swprintf(text, n, L"%d%%", roundHalfAway(v * 100.0f)); };
    auto signedPercent = [&](float v) {
        std::swprintf(text, n, L"%+d%%", roundHalfAway(v * 100.0f));
    };
    switch (parameter) {
    case kSides:
        std::swprintf(text, n, L"%.2f", double(p.Sides));
        break;
    case kStarTeeth:
        percent(p.StarTeeth);
        break;
    case kRotation:
        std::swprintf(text, n, L"%d\u00B0", roundHalfAway(p.Rotation));
        break;
    case kSpinHz:
        std::swprintf(text, n, L"%.2f Hz", double(p.SpinHz));
        break;
    case kDrive:
        percent(p.Drive);
        break;
    case kChamber:
        percent(p.Chamber);
        break;
    case kDecay:
        percent(p.Decay);
        break;
    case kDamp:
        percent(p.Damp);
        break;
    case kStereo:
        percent(p.Stereo);
        break;
    case kMix:
        percent(p.Mix);
        break;
    case kEnvMorph:
        signedPercent(p.EnvMorph);
        break;
    case kTone:
        signedPercent(p.Tone);
        break;
    case kOutTrim:
        std::swprintf(text, n, L"%+.1f dB", double(p.OutTrim));
        break;
    default: {
        const bool known = parameter >= 0 && parameter < kNumParameters;
        std::swprintf(text, n, L"%.0f%%", known ? double(normalizedValue) * 100.0 : 0.0);
        break;
    }
    }
}
