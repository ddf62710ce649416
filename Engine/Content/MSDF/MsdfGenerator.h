#pragma once

// Multi-channel signed distance fields of glyph outlines: outline in, RGB8 field out. The three
// channels hold distances to differently coloured edges, so that the median of the channels
// keeps corners sharp where a single distance would round them.
#include "Content/MSDF/MsdfShape.h"

#include <cstddef>
#include <cstdint>

namespace Zelvane::Msdf {

// Gives each segment its colour so that the segments meeting at a corner (a turn sharper than
// angleThreshold radians) never share two channels. In contours with more than three corners, a
// corner whose neighbouring edges are both longer than its own (an ink trap) is minor and takes
// the colours of its neighbours apart.
void ColorEdgesInkTrap(Shape& shape, double angleThreshold, uint64_t seed);

// Replaces the outline by the outline of what it fills (non-zero rule): where contours overlap,
// or one crosses itself, the parts of segments that run inside the filled region are dropped
// and the rest are chained into closed contours, each with the filled side on its right. An
// outline without such parts is left as it is, and so is one whose parts do not close up.
void ResolveOverlaps(Shape& shape);

struct FieldSettings
{
	double Range = 1.0;                 // distance span of the field, in outline units (0 to 1 of a channel)
	glm::dvec2 Scale = glm::dvec2(1.0); // texels per outline unit
	glm::dvec2 Translate = glm::dvec2(0.0);
	bool ScanlinePass = true;     // fixes the sign of every texel by the outline's non-zero fill
	bool ErrorCorrection = true;  // flattens texels whose channels would clash under interpolation
};

// Texel (x, y), row 0 at the bottom, samples the outline at (x + 0.5, y + 0.5) / Scale - Translate;
// each channel is distance / Range + 0.5, positive inside. Overlapping contours give the field of
// their union: a segment that runs inside another filled contour is no edge.
void GenerateMsdf(const Shape& shape, const FieldSettings& settings, uint8_t* rgb, int width, int height, size_t rowStride);

// The distance to the nearest segment, positive on its inner side for an oriented shape (where
// contours overlap, a segment inside another contour counts too).
double SignedDistance(const Shape& shape, glm::dvec2 point);
// Whether the point lies inside the outline by the non-zero fill rule.
bool IsInside(const Shape& shape, glm::dvec2 point);

}
