#pragma once
#include "dsp/ParameterSet.h"
#include <cstdint>

// How a knob prints its value under the dial: `format` takes the plain value times the
// parameter's unit scale, as a whole number rounded half away from zero when `whole`.
struct KnobValueText {
    const wchar_t* format;
    bool whole;
};

// The editor's thirteen knobs: ten large ones in the bottom row and three small ones in
// the chassis. A knob's index here is also the value of hoverKnob and dragKnob; drawing
// and hit testing read this table. Ranges, units and the double-click reset value are the
// parameter's own (plugin/ParameterTable.h).
struct KnobLayout {
    int32_t parameter; // host parameter index
    const wchar_t* label;
    float x, y; // centre, logical pixels
    float radius;
    uint32_t accent; // ARGB
    bool bipolar;    // value arc grows from the top
    KnobValueText valueText;
};

constexpr int32_t kKnobCount = 13;
constexpr int32_t kKnobRowCount = 10; // knobs 0..9 form the bottom row
extern const KnobLayout kKnobs[kKnobCount];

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
int32_t knobForParameter(int32_t parameter);
// The normalized value a double-click on knob k sends.
float knobResetValue(int32_t k);

// The value text under a parameter's knob ("5.00", "25%", "+0.0 dB", "360\u00B0"), from
// the plain values; an index without a knob shows its normalized value in percent.
constexpr int32_t kKnobValueTextSize = 32;
void formatKnobValue(const ParameterSet& params, float normalizedValue, int32_t parameter,
                     wchar_t* text);
