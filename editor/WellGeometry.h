#pragma once
#include "drawing/PaintTiles.h"
#include "dsp/ParameterSet.h"
#include "editor/EditorGeometry.h"
#include "plugin/LiveSnapshot.h"
#include <cstdint>

// The polygon well: the round display in the left panel, drawn from the shaper's own
// contour function so that the picture and the sound share one geometry. Everything here is
// in logical pixels; angles are radians, clockwise on screen from the positive x axis.

constexpr float kWellCentreX = 375.0f;
constexpr float kWellCentreY = 292.0f;
constexpr float kWellDiscRadius = 186.0f;    // also the area that takes presses and the wheel
constexpr float kWellContourRadius = 156.0f; // base radius with no envelope swell
constexpr float kWellGridRadii[3] = {156.0f, 102.96f, 51.48f};
constexpr float kWellSpokeInner = 44.0f;
constexpr float kWellSpokeOuter = 178.0f;
constexpr int32_t kWellSpokeCount = 12;
constexpr LayoutRect kWellBezel = {187, 104, 376, 376};
constexpr LayoutRect kWellDisc = {189, 106, 372, 372};
// The bezel and two pixels around it: every contour, marker and the hub lie inside.
constexpr LayoutRect kWellContentsArea = {185, 102, 380, 380};
constexpr LayoutRect kWellHub = {329, 246, 92, 92};
constexpr LayoutRect kWellSidesText = {331, 268, 88, 26};
constexpr LayoutRect kWellVerticesText = {331, 294, 88, 14};
constexpr LayoutRect kWellNoteText = {331, 309, 88, 15};
constexpr LayoutRect kWellReadoutBox = {520, 70, 198, 24};
// The readout's text and two pixels around its box: what a new readout draws again.
constexpr LayoutRect kWellReadoutArea = {518, 68, 202, 28};
constexpr LayoutRect kWellHintText = {28, 499, 694, 18};

constexpr int32_t kWellContourPoints = 128;
constexpr int32_t kWellChamberPoints = 8;
constexpr int32_t kWellMaxMarkers = int32_t(kParameterTable[kSides].high); // one per side

// True when a logical point lies on the well's disc.
bool hitPolygonWell(float x, float y);

// Line colour and second colour of a shape mode; an unknown mode takes the smooth one's.
struct WellColours {
    uint32_t line;
    uint32_t second;
};
WellColours wellColoursForShapeMode(ShapeMode shapeMode);
// The mode a parameter set's stored value draws in: a value that is no mode draws as Smooth.
ShapeMode wellShapeMode(int32_t stored);

struct WellPoint {
    float x, y;
};

// Everything the well draws that depends on the state, computed in one pass.
struct WellGeometry {
    WellColours colours;
    float baseRadius; // the contour's radius scale, swelling with the envelope
    WellPoint main[kWellContourPoints];
    WellPoint ghost[kWellContourPoints]; // offset by the stereo width
    WellPoint scope[kWellContourPoints]; // the main contour pushed out by the output
    bool showGhost;
    bool showChamber;
    int32_t chamberAlpha;                  // 20..150
    WellPoint chamber[kWellChamberPoints]; // star tips; lines run k -> (k + 3) mod 8
    int32_t markerCount;
    WellPoint markers[kWellMaxMarkers];
};
void computeWellGeometry(const ParameterSet& params, const LiveSnapshot& snapshot,
                         WellGeometry& out);

// Adds to `key` every value the well's contents (the geometry above, the hub's texts and
// the drag glow) are drawn from, so that two paints with the same key draw the same pixels.
void addWellContentsKey(TileKey& key, const ParameterSet& params, const LiveSnapshot& snapshot,
                        bool dragging);

// The well's texts.
constexpr int32_t kWellNumberTextSize = 24;
constexpr int32_t kWellReadoutTextSize = 64;
void formatWellSides(const LiveSnapshot& snapshot, wchar_t* text); // "5.00"
void formatWellNote(const ParameterSet& params, wchar_t* text);    // "C3"; note 84 is "C6"
void formatWellReadout(const ParameterSet& params, const LiveSnapshot& snapshot,
                       wchar_t* text); // "STAR 25% \u00B7 SPIN 0.15 Hz"
extern const wchar_t* const kWellHint;
