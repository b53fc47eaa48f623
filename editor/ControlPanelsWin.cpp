/*
 * Draws the chassis panel and the bottom knob row from a ControlPanelState, so the drawing itself
 * never asks the instance for a value. Knobs, buttons, toggles and the root readout go through
 * numbered tiles; the two headings and their rule are drawn directly. Typed-value popups are drawn
 * outside the tiles, since they may reach past a knob's own area. The overloads that take an
 * EditorState build a fresh state for each call and pass on the instance's knob face cache.
 */
#include "drawing/DrawingKit.h"
#include "editor/ChassisLayout.h"
#include "editor/ControlPanels.h"
#include "editor/EditorState.h"
#include "editor/KnobRenderer.h"
#include "editor/KnobTable.h"

namespace {
constexpr Argb kLabelGrey = 0xFF90949A;

// An entry that is not to be marked has paramIndex -1, set by controlPanelStateOf, and so matches
// no knob.
bool isEntryTarget(const ControlPanelState& state, const KnobLayout& knob) {
    return state.entry.paramIndex == knob.parameter;
}

// The index k does three jobs: it picks the row in kKnobs, it is the number that hover.knob and
// dragKnob are compared with, and it is the knob's offset in the tile slots. The row's parameter,
// a different number, picks the value.
void drawKnobFromTable(GpGraphics* g, KnobFaceCache& faces, const ControlPanelState& state,
                       int32_t k) {
    const KnobLayout& knob = kKnobs[k];
    wchar_t valueText[kKnobValueTextSize];
    const float value = state.normalized[knob.parameter];
    formatKnobValue(state.params, value, knob.parameter, valueText);
    const bool hovered = state.hover.knob == k, entry = isEntryTarget(state, knob),
               dragging = state.dragKnob == k;
    auto draw = [&] {
        drawKnob(g, faces, knob.x, knob.y, knob.radius, value, knob.label, valueText,
                 knob.bipolar(), hovered, entry, dragging, knob.accent);
    };
    // A typed value's popup may reach over a neighbour's area: while one shows, every knob
    // is drawn.
    if (!state.entry.text.empty()) {
        draw();
        return;
    }
    // The key must hold whatever can change the knob's picture. Label, place, radius and accent
    // are left out because they come from row k, which has a slot to itself. A new input to
    // drawKnob that can vary has to be added here as well.
    TileKey key;
    key.add(faces.generation()); // the body it shows
    key.addFloat(value);
    // One bit for each flag keeps the combinations apart: hovered and dragging without an entry
    // gives 1 + 4 = 5.
    key.add((hovered ? 1u : 0u) | (entry ? 2u : 0u) | (dragging ? 4u : 0u));
    key.addText(valueText);
    drawThroughTile(g, kKnobTileSlot + k, key, knobTileArea(knob.x, knob.y, knob.radius), draw);
}

void drawEntryPopupOf(GpGraphics* g, const ControlPanelState& state, int32_t k) {
    const KnobLayout& knob = kKnobs[k];
    if (isEntryTarget(state, knob) && !state.entry.text.empty())
        drawValueEntryPopup(g, knob.x, knob.y, knob.radius, state.entry.text);
}

bool toggleIsOn(const ParameterSet& params, const OutputToggle& toggle) {
    // A parameter without a table row counts as off, so the toggle shows its offLabel.
    const ParameterRow* row = parameterRow(toggle.parameter);
    return row && plainValue(params, *row) >= 0.5f;
}

void drawButtonOf(GpGraphics* g, int32_t slot, const ChassisButton& b, bool active, bool hover,
                  Argb accent, float fontPx) {
    drawButtonThroughTile(g, kChassisButtonTileSlot + slot, b.rect.x, b.rect.y, b.rect.w, b.rect.h,
                          b.label, active, hover, accent, fontPx);
}
} // namespace

void drawChassisFixedParts(GpGraphics* g) {
    if (!g) return;
    const TextStyle label = {kUiFamily, 8.6f, true, kLabelGrey};
    drawTextAt(g, L"CHAMBER ROOT PITCH", label, kChassisTextLeft, kRootPitchHeadingY);
    drawTextAt(g, L"SPACE & OUTPUT CHASSIS", label, kChassisTextLeft, kOutputHeadingY);
    // The colour's alpha is 0x5F, 95 of 255, so the rule lets the panel behind it show through.
    drawLine(g, kChassisTextLeft, kOutputRuleY, kOutputRuleRight, kOutputRuleY, 0x5F3A3C42, 1.0f);
}

void drawChassisLiveParts(GpGraphics* g, KnobFaceCache& faces, const ControlPanelState& state) {
    if (!g) return;
    const ParameterSet& p = state.params;
    for (int32_t i = 0; i < kShapeModeButtonCount; ++i)
        drawButtonOf(g, i, kShapeModeButtons[i], p.ShapeMode == i, state.hover.shapeMode == i,
                     kShapeModeButtons[i].accent, kShapeModeFontPx);

    const RootPitch root = rootPitchFromTune(p.TuneMidi);
    wchar_t readout[kRootReadoutSize];
    formatRootReadout(root, readout);
    TileKey readoutKey;
    // The text alone is enough as a key, because font, colour and box are constants.
    readoutKey.addText(readout);
    drawThroughTile(g, kRootReadoutTileSlot, readoutKey, kRootReadoutTile, [&] {
        const LayoutRect& box = kRootReadoutBox;
        // Far alignment ends the text at x = 762 + 446 = 1208, where the output rule ends too. The
        // tile spans 760 to 1210 and so leaves 2 pixels on either side of the box.
        drawTextIn(g, readout, {kMonoFamily, 9.0f, false, 0xFFDA8E3A}, box.x, box.y, box.w, box.h,
                   {TextAlign::Far, TextAlign::Near, false});
    });
    // Slots continue after the shape modes. With S shape modes, the notes take S to S + 11, the
    // octaves S + 12 to S + 16 and the toggles S + 17 to S + 19, so no two buttons share a tile.
    for (int32_t k = 0; k < kNoteButtonCount; ++k)
        drawButtonOf(g, kShapeModeButtonCount + k, kNoteButtons[k], root.pitchClass == k,
                     state.hover.note == k, kNoteButtons[k].accent, kNoteFontPx);
    // octaveButton counts from 1 while hover.octave is an index from 0, hence the + 1 in only one
    // of the comparisons.
    for (int32_t i = 0; i < kOctaveButtonCount; ++i)
        drawButtonOf(g, kShapeModeButtonCount + kNoteButtonCount + i, kOctaveButtons[i],
                     root.octaveButton == i + 1, state.hover.octave == i, kOctaveButtons[i].accent,
                     kOctaveFontPx);

    // kKnobs lists the bottom row first; the rows from kKnobRowCount on are the chassis panel's
    // small knobs.
    for (int32_t k = kKnobRowCount; k < kKnobCount; ++k)
        drawKnobFromTable(g, faces, state, k);

    for (int32_t i = 0; i < kOutputToggleCount; ++i) {
        const OutputToggle& t = kOutputToggles[i];
        const bool on = toggleIsOn(p, t);
        drawButtonThroughTile(g,
                              kChassisButtonTileSlot + kShapeModeButtonCount + kNoteButtonCount +
                                  kOctaveButtonCount + i,
                              t.rect.x, t.rect.y, t.rect.w, t.rect.h, on ? t.onLabel : t.offLabel,
                              on, state.hover.toggle == i, t.accent, t.fontPx);
    }
}

// Leaves out the typed-value popup, which drawChassisEntryPopup draws on its own so that it can
// come after all the live parts.
void drawChassisPanel(GpGraphics* g, KnobFaceCache& faces, const ControlPanelState& state) {
    drawChassisFixedParts(g);
    drawChassisLiveParts(g, faces, state);
}

void drawChassisEntryPopup(GpGraphics* g, const ControlPanelState& state) {
    if (!g) return;
    for (int32_t k = kKnobRowCount; k < kKnobCount; ++k)
        drawEntryPopupOf(g, state, k);
}

void drawKnobRow(GpGraphics* g, KnobFaceCache& faces, const ControlPanelState& state) {
    if (!g) return;
    for (int32_t k = 0; k < kKnobRowCount; ++k) {
        drawKnobFromTable(g, faces, state, k);
        drawEntryPopupOf(g, state, k);
    }
}

void drawChassisLiveParts(GpGraphics* g, EditorState& editor) {
    drawChassisLiveParts(g, editor.knobFaceCache, controlPanelStateOf(editor));
}

void drawChassisEntryPopup(GpGraphics* g, const EditorState& editor) {
    drawChassisEntryPopup(g, controlPanelStateOf(editor));
}

void drawKnobRow(GpGraphics* g, EditorState& editor) {
    drawKnobRow(g, editor.knobFaceCache, controlPanelStateOf(editor));
}
