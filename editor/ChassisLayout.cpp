/*
 * Keeps the chassis buttons as tables of labels, rectangles and colours, and finds the table index
 * under a point. The tuning takes a second path: rootPitchFromTune breaks it into note, pitch
 * class, octave and frequency, and formatRootReadout turns that into text.
 */
#include "editor/ChassisLayout.h"
#include "plugin/ParameterTable.h"
#include <algorithm>
#include <cmath>
#include <cwchar>

const ChassisButton kShapeModeButtons[kShapeModeButtonCount] = {
    {L"SMOOTH POLY", {762, 92, 218, 28}, 0xFFD8DCE2},
    {L"STAR FOLD", {990, 92, 218, 28}, 0xFFE08A38},
    {L"GLASS PRISM", {762, 127, 218, 28}, 0xFFA6B6C6},
    {L"WOOD BODY", {990, 127, 218, 28}, 0xFFCC844A},
};

namespace {
// Two rows of six notes, 75.2 px apart, 29 px between the rows.
constexpr ChassisButton noteButton(int32_t k) {
    // The remainder picks the column and the quotient the row: k = 7 lands at x = 762 + 75.2 =
    // 837.2 and y = 186 + 29 = 215.
    return {kNoteNamesWide[k],
            {762 + float(k % 6) * 75.2f, 186 + float(k / 6) * 29, 70, 24},
            kRootPitchAccent};
}
constexpr ChassisButton octaveButton(int32_t i, const wchar_t* label) {
    // The fifth button ends at 762 + 4 * 90.5 + 84 = 1208, the same right edge as the shape
    // buttons and the toggles.
    return {label, {762 + float(i) * 90.5f, 246, 84, 22}, kOctaveAccent};
}
} // namespace

const ChassisButton kNoteButtons[kNoteButtonCount] = {
    noteButton(0), noteButton(1), noteButton(2), noteButton(3), noteButton(4),  noteButton(5),
    noteButton(6), noteButton(7), noteButton(8), noteButton(9), noteButton(10), noteButton(11),
};

const ChassisButton kOctaveButtons[kOctaveButtonCount] = {
    octaveButton(0, L"OCT 1"), octaveButton(1, L"OCT 2"), octaveButton(2, L"OCT 3"),
    octaveButton(3, L"OCT 4"), octaveButton(4, L"OCT 5"),
};

const OutputToggle kOutputToggles[kOutputToggleCount] = {
    {L"SUB LOCK <120Hz", L"SUB: FULL BAND", {762, 466, 144, 32}, 0xFFDA8E3A, 8.6f, kSubLock},
    {L"BS.1770 MATCH", L"MATCH: OFF", {913, 466, 144, 32}, 0xFF72A67C, 8.6f, kMatch},
    {L"BYPASSED", L"ACTIVE", {1064, 466, 144, 32}, 0xFFC64C42, 8.8f, kBypass},
};

namespace {
template <typename Button, int32_t N>
int32_t hitButtons(const Button (&buttons)[N], float x, float y) {
    // The first match in table order wins, and its index is the answer, so reordering a table
    // changes what its hit test returns.
    for (int32_t i = 0; i < N; ++i)
        if (rectContains(buttons[i].rect, x, y)) return i;
    return -1;
}
} // namespace

int32_t hitShapeModeButton(float x, float y) {
    return hitButtons(kShapeModeButtons, x, y);
}
int32_t hitNoteButton(float x, float y) {
    return hitButtons(kNoteButtons, x, y);
}
int32_t hitOctaveButton(float x, float y) {
    return hitButtons(kOctaveButtons, x, y);
}
int32_t hitOutputToggle(float x, float y) {
    return hitButtons(kOutputToggles, x, y);
}

RootPitch rootPitchFromTune(float tuneMidi) {
    RootPitch root{};
    const int32_t n = rootNote(tuneMidi);
    root.note = n;
    root.pitchClass = n % 12;
    // Note 84 gives 84 / 12 - 1 = 6, which is held at 5; note 24, the lowest, gives 1.
    root.octaveButton = std::min(std::max(n / 12 - 1, 1), kOctaveButtonCount);
    root.octaveName = n / 12 - 1;
    // Equal temperament around note 69 at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.6 Hz.
    root.hz = std::pow(2.0, (n - 69) / 12.0) * 440.0;
    return root;
}

// The buffer must hold kRootReadoutSize wide characters; a null one is left alone.
void formatRootReadout(const RootPitch& root, wchar_t* text) {
    if (!text) return;
    std::swprintf(text, kRootReadoutSize, L"%ls%d  (%.1f Hz)", kNoteNamesWide[root.pitchClass],
                  root.octaveName, root.hz);
}
