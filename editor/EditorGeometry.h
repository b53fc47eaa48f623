#pragma once
#include "drawing/LayoutRect.h"
#include <cstdint>

// Shared pieces of the editor's layout, in logical pixels of the 1240 x 760 space.

// Rounding of displayed numbers: half away from zero, as the readouts promise.
int32_t roundHalfAway(float v);

// Note names by pitch class, as the well, the chassis and the browser print them.
inline constexpr const wchar_t* kNoteNamesWide[12] = {L"C",  L"C#", L"D",  L"Eb", L"E",  L"F",
                                                      L"F#", L"G",  L"Ab", L"A",  L"Bb", L"B"};
