#pragma once
// Drawing the polygon well; the geometry it draws is editor/WellGeometry.h.
#include "dsp/ParameterSet.h"
#include "plugin/LiveSnapshot.h"

struct WellGeometry;

class Canvas;

// What of the well no state changes (bezel, disc, grid rings, spokes, the readout's box,
// the hint under the disc): the paint keeps it in its static layer. No contour reaches the
// box or the hint (the scope's radius stops at 180), so drawing them first changes nothing.
void drawPolygonWellFixedParts(Canvas& c);

// Everything of the well over its fixed parts: body, contours, markers, hub and texts, and the
// readout above the disc. They are drawn into the pixels of the paint's tiles
// (paintTilesInUse) through a pixel canvas; `c` only makes the texts' masks, so a canvas that
// draws nothing will do. Without tiles nothing is drawn.
// `geometry`, when given, is computeWellGeometry's for these values, made already.
void drawPolygonWellContents(Canvas& c, const ParameterSet& params, const LiveSnapshot& snapshot,
                             bool dragging, const WellGeometry* geometry = nullptr);

// The whole well (disc and contents) from the current parameters and the paint's live snapshot;
// `dragging` (a polygon drag is running) brightens the main contour's glow.
void drawPolygonWell(Canvas& c, const ParameterSet& params, const LiveSnapshot& snapshot,
                     bool dragging);
