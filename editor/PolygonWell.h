#pragma once
// Drawing the polygon well; the geometry it draws is editor/WellGeometry.h.
#include "dsp/ParameterSet.h"
#include "plugin/LiveSnapshot.h"

namespace Gdiplus {
class GpGraphics;
}

// The well's disc (bezel, disc, grid rings, spokes), which no state changes: the paint
// keeps it in its static layer.
void drawPolygonWellDisc(Gdiplus::GpGraphics* g);

// Everything of the well over its disc: body, contours, markers, hub and texts.
void drawPolygonWellContents(Gdiplus::GpGraphics* g, const ParameterSet& params,
                             const LiveSnapshot& snapshot, bool dragging);

// The whole well (disc and contents) from the current parameters and the paint's live snapshot;
// `dragging` (a polygon drag is running) brightens the main contour's glow.
void drawPolygonWell(Gdiplus::GpGraphics* g, const ParameterSet& params,
                     const LiveSnapshot& snapshot, bool dragging);
