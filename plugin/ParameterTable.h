#pragma once
// The parameter table: one row per host parameter, the single source of every fact about a
// parameter. The conversions, the host texts, the dispatcher's index limits, the default
// set, the renderer's --set and the editor's knobs all read it; nothing else restates a
// parameter's range, default or format.
#include "dsp/ParameterSet.h"
#include "dsp/SoundConstants.h"
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t kNumParameters = 18;

// The row order is the host's parameter index and the order of the values in the state
// text that saved projects hold (plugin/StateText.cpp): new rows go at the end, and no row
// moves.

// The host's parameter index, in table order.
enum ParameterIndex : int32_t {
    kShapeMode,
    kSides,
    kStarTeeth,
    kRotation,
    kSpinHz,
    kDrive,
    kChamber,
    kTuneMidi,
    kDecay,
    kDamp,
    kEnvMorph,
    kStereo,
    kTone,
    kMix,
    kOutTrim,
    kSubLock,
    kMatch,
    kBypass,
};

enum class ParameterKind : uint8_t {
    Choice,     // whole numbers low..high, each with a name (ShapeMode)
    Continuous, // any value low..high; normalized x is low + (high - low) x
    Switch,     // off or on; on from normalized 0.5
};

enum class DisplayStyle : uint8_t {
    Number,     // printf `format` of the plain value times `unitScale`
    ChoiceName, // the name of the choice
    NoteName,   // note name and octave of the rounded value, "C4"
    OnOff,      // "ON" or "OFF"
};

constexpr float kNoReset = -1.0f; // no knob, so no reset gesture and no typed entry

inline constexpr const char* kShapeModeNames[kShapeModeCount] = {"Smooth", "StarFold", "Prism",
                                                                 "Wood"};

// Note names by pitch class: the tuning's host text, its typed values and the editor's
// note texts.
inline constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                               "F#", "G",  "Ab", "A",  "Bb", "B"};

struct ParameterRow {
    const char* name;  // the host's name
    const char* label; // the unit hosts show beside the value, "" for none
    ParameterKind kind;
    float low, high;    // plain range
    float defaultPlain; // the value of the default set (a fresh engine's)
    // The normalized value the editor's reset gesture sends; kNoReset for the parameters
    // without a knob. Only knob parameters take typed values.
    float resetNormalized;
    DisplayStyle display;
    const char* format; // DisplayStyle::Number only
    // Shown and typed in plain units times this: 100 for percent, 1 for the plain unit.
    float unitScale;
    // What the editor's knob prints after the number ("%", "\u00B0", " Hz"); "" for none.
    const wchar_t* knobUnit;
    bool typedWraps; // a typed value wraps round into the range instead of being limited
    const char* const* choiceNames; // Choice rows: the names of low..high
    // Where the plain value lives in ParameterSet: exactly one of the three is set.
    float ParameterSet::*real;
    int32_t ParameterSet::*choice;
    bool ParameterSet::*toggle;

    constexpr bool hasKnob() const { return resetNormalized >= 0.0f; }
    // A range either side of zero: its knob's value arc grows from the middle.
    constexpr bool bipolar() const { return low < 0.0f; }
};

namespace parameter_rows {
// A knob's reset gesture returns it to its default, or a knob either side of zero to its
// centre.
constexpr float knobReset(float low, float high, float defaultPlain) {
    return low < 0.0f ? 0.5f : (defaultPlain - low) / (high - low);
}
constexpr ParameterRow continuous(const char* name, const char* label, float low, float high,
                                  float defaultPlain, const char* format, float unitScale,
                                  const wchar_t* knobUnit, float ParameterSet::*field,
                                  bool wraps = false) {
    return {name,
            label,
            ParameterKind::Continuous,
            low,
            high,
            defaultPlain,
            knobReset(low, high, defaultPlain),
            DisplayStyle::Number,
            format,
            unitScale,
            knobUnit,
            wraps,
            nullptr,
            field,
            nullptr,
            nullptr};
}
constexpr ParameterRow toggle(const char* name, bool defaultOn, bool ParameterSet::*field) {
    return {name,
            "",
            ParameterKind::Switch,
            0.0f,
            1.0f,
            defaultOn ? 1.0f : 0.0f,
            kNoReset,
            DisplayStyle::OnOff,
            "",
            1.0f,
            L"",
            false,
            nullptr,
            nullptr,
            nullptr,
            field};
}
} // namespace parameter_rows

// clang-format off
inline constexpr ParameterRow kParameterTable[kNumParameters] = {
    {"ShapeMode", "", ParameterKind::Choice, 0.0f, float(kShapeModeCount - 1), 0.0f, kNoReset, DisplayStyle::ChoiceName,
     "", 1.0f, L"", false, kShapeModeNames, nullptr, &ParameterSet::ShapeMode, nullptr},
    //                        name         label  low    high   default format   unit  knob unit
    parameter_rows::continuous("Sides",     "gon",  float(kFewestSides), float(kMostSides),  5.0f, "%.2f", 1.0f, L"", &ParameterSet::Sides),
    parameter_rows::continuous("StarTeeth", "%",    0.0f,   1.0f,  0.25f, "%.0f", 100.0f, L"%", &ParameterSet::StarTeeth),
    parameter_rows::continuous("Rotation",  "deg",  0.0f, 360.0f,  0.0f,  "%.0f", 1.0f, L"\u00B0", &ParameterSet::Rotation, true),
    parameter_rows::continuous("SpinHz",    "Hz",   0.0f, kFastestSpinHz, 0.15f, "%.2f", 1.0f, L" Hz", &ParameterSet::SpinHz),
    parameter_rows::continuous("Drive",     "%",    0.0f,   1.0f,  0.38f, "%.0f", 100.0f, L"%", &ParameterSet::Drive),
    parameter_rows::continuous("Chamber",   "%",    0.0f,   1.0f,  0.42f, "%.0f", 100.0f, L"%", &ParameterSet::Chamber),
    {"TuneMidi", "", ParameterKind::Continuous, kLowestTuneNote, kHighestTuneNote, 48.0f, kNoReset,
     DisplayStyle::NoteName, "", 1.0f, L"", false, nullptr, &ParameterSet::TuneMidi, nullptr, nullptr},
    parameter_rows::continuous("Decay",     "%",    0.0f,   1.0f,  0.55f, "%.0f", 100.0f, L"%", &ParameterSet::Decay),
    parameter_rows::continuous("Damp",      "%",    0.0f,   1.0f,  0.35f, "%.0f", 100.0f, L"%", &ParameterSet::Damp),
    parameter_rows::continuous("EnvMorph",  "%",   -1.0f,   1.0f,  0.2f,  "%+.0f", 100.0f, L"%", &ParameterSet::EnvMorph),
    parameter_rows::continuous("Stereo",    "%",    0.0f,   1.0f,  0.4f,  "%.0f", 100.0f, L"%", &ParameterSet::Stereo),
    parameter_rows::continuous("Tone",      "%",   -1.0f,   1.0f,  0.0f,  "%+.0f", 100.0f, L"%", &ParameterSet::Tone),
    parameter_rows::continuous("Mix",       "%",    0.0f,   1.0f,  0.85f, "%.0f", 100.0f, L"%", &ParameterSet::Mix),
    parameter_rows::continuous("OutTrim",   "dB", -kTrimRangeDb, kTrimRangeDb, 0.0f, "%+.1f", 1.0f, L" dB", &ParameterSet::OutTrim),
    parameter_rows::toggle("SubLock", true,  &ParameterSet::SubLock),
    parameter_rows::toggle("Match",   true,  &ParameterSet::Match),
    parameter_rows::toggle("Bypass",  false, &ParameterSet::Bypass),
};
// clang-format on

// The row of a host index, or null outside 0..17: the one index check of the shell.
constexpr const ParameterRow* parameterRow(int32_t index) {
    return uint32_t(index) < uint32_t(kNumParameters) ? &kParameterTable[index] : nullptr;
}

// The plain value of a parameter in a set, as a float (choices and switches as 0, 1, ...).
constexpr float plainValue(const ParameterSet& set, const ParameterRow& row) {
    if (row.real) return set.*row.real;
    if (row.choice) return float(set.*row.choice);
    return set.*row.toggle ? 1.0f : 0.0f;
}

// The digits a row's number format prints after the point ("%+.1f" prints 1, "%.0f" none).
constexpr int32_t shownDecimals(const ParameterRow& row) {
    for (const char* c = row.format; c && *c; ++c)
        if (*c == '.') return c[1] >= '0' && c[1] <= '9' ? c[1] - '0' : 0;
    return 0;
}

// Writes a plain value into its field as it is: a choice takes its whole part, a switch is
// on from 0.5. No limiting.
constexpr void setPlainValue(ParameterSet& set, const ParameterRow& row, float plain) {
    if (row.real)
        set.*row.real = plain;
    else if (row.choice)
        set.*row.choice = int32_t(plain);
    else
        set.*row.toggle = plain >= 0.5f;
}

constexpr ParameterSet defaultParameterSet() {
    ParameterSet set{};
    for (const ParameterRow& row : kParameterTable)
        setPlainValue(set, row, row.defaultPlain);
    return set;
}

// The default set: a fresh engine's parameters before program 0 loads, and what a test
// starts from when it wants "the usual" values.
inline constexpr ParameterSet kDefaultParameters = defaultParameterSet();

// The host names and labels by index, columns of the table.
template <class Column> constexpr std::array<const char*, kNumParameters> tableColumn(Column c) {
    std::array<const char*, kNumParameters> column{};
    for (int32_t i = 0; i < kNumParameters; ++i)
        column[std::size_t(i)] = kParameterTable[i].*c;
    return column;
}
inline constexpr std::array<const char*, kNumParameters> kParameterNames =
    tableColumn(&ParameterRow::name);
