#pragma once
#include "drawing/LayoutRect.h"
#include "plugin/ParameterTable.h"
#include <cstdint>

// Shared pieces of the editor's layout, in logical pixels (editor/EditorLayout.h).

// Rounding of displayed numbers: half away from zero, as the readouts promise.
int32_t roundHalfAway(float v);

// The tuning's range in whole notes, the parameter's own.
constexpr int32_t kLowestNote = int32_t(kParameterTable[kTuneMidi].low);
constexpr int32_t kHighestNote = int32_t(kParameterTable[kTuneMidi].high);
constexpr int32_t clampNote(int32_t note) {
    return note < kLowestNote ? kLowestNote : note > kHighestNote ? kHighestNote : note;
}
// The root note the editor names for a tuning: rounded, within the range.
int32_t rootNote(float tuneMidi);

// Note names by pitch class, as the well, the chassis and the browser print them.
inline constexpr const wchar_t* kNoteNamesWide[12] = {L"C",  L"C#", L"D",  L"Eb", L"E",  L"F",
                                                      L"F#", L"G",  L"Ab", L"A",  L"Bb", L"B"};
