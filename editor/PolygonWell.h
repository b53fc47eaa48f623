#pragma once
// Drawing the polygon well; the geometry it draws is editor/WellGeometry.h.
#include "dsp/ParameterSet.h"
#include "editor/LiveSnapshot.h"

namespace Gdiplus {
class GpGraphics;
}

// The well from the current parameters and the paint's live snapshot; `dragging` (a
// polygon drag is running) brightens the main contour's glow.
void drawPolygonWell(Gdiplus::GpGraphics* g, const ParameterSet& params,
                     const LiveSnapshot& snapshot, bool dragging);
