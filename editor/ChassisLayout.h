#pragma once
#include "editor/EditorGeometry.h"
#include <cstdint>

// The buttons of the right-hand chassis panel: shape modes, the chamber's root pitch
// (twelve notes, five octaves) and the three output toggles. Drawing and hit testing read
// these tables; hit tests take logical points and answer -1 when nothing is hit.

struct ChassisButton {
    const wchar_t* label;
    LayoutRect rect;
    uint32_t accent;
};

struct OutputToggle {
    const wchar_t* onLabel;
    const wchar_t* offLabel;
    LayoutRect rect;
    uint32_t accent;
    float fontPx;
    int32_t parameter;
};

constexpr int32_t kShapeModeButtonCount = kShapeModeCount; // index = ShapeMode
constexpr int32_t kNoteButtonCount = 12;
constexpr int32_t kOctaveButtonCount = 5;
constexpr int32_t kOutputToggleCount = 3;

extern const ChassisButton kShapeModeButtons[kShapeModeButtonCount];
extern const ChassisButton kNoteButtons[kNoteButtonCount];     // index = pitch class
extern const ChassisButton kOctaveButtons[kOctaveButtonCount]; // index = octave - 1
extern const OutputToggle kOutputToggles[kOutputToggleCount];

constexpr float kShapeModeFontPx = 9.2f;
constexpr float kNoteFontPx = 9.0f;
constexpr float kOctaveFontPx = 8.6f;
constexpr uint32_t kRootPitchAccent = 0xFFDA8E3A;
// The chassis panel's two headings (their texts' top-left corners), the rule under the
// second, and the root pitch's readout: the box its text is right-aligned in and the tile
// that keeps it.
constexpr float kChassisTextLeft = 762.0f;
constexpr float kRootPitchHeadingY = 166.0f, kOutputHeadingY = 282.0f;
constexpr float kOutputRuleY = 298.0f, kOutputRuleRight = 1208.0f;
constexpr LayoutRect kRootReadoutBox = {762, 165, 446, 16};
constexpr LayoutRect kRootReadoutTile = {760, 163, 450, 20};
constexpr uint32_t kOctaveAccent = 0xFFD8DCE2;

int32_t hitShapeModeButton(float x, float y);
int32_t hitNoteButton(float x, float y);
int32_t hitOctaveButton(float x, float y);
int32_t hitOutputToggle(float x, float y);

// The chamber's root as the chassis shows it: the rounded note within 24..84, its pitch
// class and the octave button that lights (1..5; the top note 84 lights C and OCT 5, as no
// sixth octave button exists), the octave its name carries, and its frequency.
struct RootPitch {
    int32_t note;
    int32_t pitchClass;
    int32_t octaveButton; // 1..5
    int32_t octaveName;   // note div 12 - 1: 84 is C6
    double hz;
};
RootPitch rootPitchFromTune(float tuneMidi);

// "C3  (130.8 Hz)": the root pitch readout.
constexpr int32_t kRootReadoutSize = 48;
void formatRootReadout(const RootPitch& root, wchar_t* text);
