#pragma once
#include "SoundConstants.h"
#include <cstdint>

// Radius of the star-pinched regular polygon (vertices on the unit circle) in the
// direction `angle`, for a whole side count 3..12; the result lies within 0.2..1.
float polygonRadius(float angle, int32_t sides, float star);

// The steps of polygonRadius: the angle from the middle of the current edge
// (-sector/2..+sector/2); the radius at that offset; and the radius from the two cosines it
// takes, cos(offset) and, for a star, cos(offset * pi / sector) (ignored otherwise).
float polygonEdgeOffset(float angle, int32_t sides);
float polygonRadiusAtOffset(float offset, int32_t sides, float star);
float polygonRadiusFromCosines(float cosOffset, float cosPinch, int32_t sides, float star);

// The same for a fractional side count: a smoothstep blend of the two neighbouring
// whole counts, so the shape morphs without jumps.
float morphedPolygonRadius(float angle, float sides, float star);
