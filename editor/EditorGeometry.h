#pragma once
#include "drawing/LayoutRect.h"
#include "plugin/ParameterTable.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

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

// Note names by pitch class (the parameter table's), widened for the editor's texts.
namespace note_names {
struct Wide {
    wchar_t text[4];
};
constexpr std::array<Wide, 12> widen() {
    std::array<Wide, 12> out{};
    for (size_t k = 0; k < 12; ++k)
        for (size_t i = 0; i < 3 && kNoteNames[k][i]; ++i)
            out[k].text[i] = wchar_t(kNoteNames[k][i]);
    return out;
}
inline constexpr std::array<Wide, 12> kWide = widen();
template <size_t... K>
constexpr std::array<const wchar_t*, 12> pointers(std::index_sequence<K...>) {
    return {kWide[K].text...};
}
} // namespace note_names
inline constexpr std::array<const wchar_t*, 12> kNoteNamesWide =
    note_names::pointers(std::make_index_sequence<12>());
