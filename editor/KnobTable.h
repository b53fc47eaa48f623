#pragma once
#include "dsp/ParameterSet.h"
#include "plugin/ParameterTable.h"
#include <cstdint>
#include <iterator>

// The editor's thirteen knobs: ten large ones in the bottom row and three small ones in
// the chassis. A knob's index here is also the value of hoverKnob and dragKnob; drawing
// and hit testing read this table, and so do the tools that click the editor. Everything
// else about a knob is its parameter's (plugin/ParameterTable.h): range, value text and
// unit, whether it is bipolar, the double-click reset value.
struct KnobLayout {
    int32_t parameter; // host parameter index
    const wchar_t* label;
    float x, y; // centre, logical pixels
    float radius;
    uint32_t accent; // ARGB

    // The value arc grows from the top for a parameter either side of zero.
    constexpr bool bipolar() const { return kParameterTable[parameter].bipolar(); }
};

constexpr int32_t kKnobRowCount = 10; // the first ten knobs form the bottom row

namespace knob_accents {
constexpr uint32_t kAmber = 0xFFDA8C3A;
constexpr uint32_t kSteel = 0xFFD0D4DA;
} // namespace knob_accents

inline constexpr KnobLayout kKnobs[] = {
    {kSides, L"SIDES", 84, 644, 36, knob_accents::kAmber},
    {kStarTeeth, L"STAR", 203, 644, 28, knob_accents::kSteel},
    {kRotation, L"ROTATE", 322, 644, 28, knob_accents::kSteel},
    {kSpinHz, L"SPIN", 441, 644, 28, knob_accents::kSteel},
    {kDrive, L"DRIVE", 560, 644, 28, knob_accents::kAmber},
    {kChamber, L"CHAMBER", 679, 644, 28, knob_accents::kSteel},
    {kDecay, L"DECAY", 798, 644, 28, knob_accents::kSteel},
    {kDamp, L"DAMP", 917, 644, 28, knob_accents::kSteel},
    {kEnvMorph, L"ENV MORPH", 1036, 644, 28, knob_accents::kAmber},
    {kMix, L"MIX", 1155, 644, 28, 0xFFE2E4E8},
    {kStereo, L"STEREO", 832, 372, 24, 0xFFD4D8DE},
    {kTone, L"TONE", 985, 372, 24, 0xFFDA8E3A},
    {kOutTrim, L"OUTPUT", 1138, 372, 24, 0xFFD4D8DE},
};
constexpr int32_t kKnobCount = int32_t(std::size(kKnobs));

// Extra reach of a knob's hit circle beyond its radius.
constexpr float kKnobPressReach = 15.0f; // hover, press and double-click
constexpr float kKnobWheelReach = 16.0f;

// The first knob (in table order) whose circle of radius + reach holds the logical point,
// or -1.
int32_t hitKnob(float x, float y, float reach);
inline int32_t hitKnobPress(float x, float y) {
    return hitKnob(x, y, kKnobPressReach);
}
inline int32_t hitKnobWheel(float x, float y) {
    return hitKnob(x, y, kKnobWheelReach);
}

// The knob showing a parameter, or -1.
constexpr int32_t knobForParameter(int32_t parameter) {
    for (int32_t k = 0; k < kKnobCount; ++k)
        if (kKnobs[k].parameter == parameter) return k;
    return -1;
}
// The normalized value a double-click on knob k sends.
float knobResetValue(int32_t k);

// The value text under a parameter's knob ("5.00", "25%", "+0.0 dB", "360\u00B0"): the
// parameter's number format with its knob unit, whole numbers rounded half away from zero;
// an index without a knob shows its normalized value in percent.
constexpr int32_t kKnobValueTextSize = 32;
void formatKnobValue(const ParameterSet& params, float normalizedValue, int32_t parameter,
                     wchar_t* text);
