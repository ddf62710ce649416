#pragma once

// A glyph outline for the multi-channel distance-field generator: closed contours of line,
// quadratic and cubic segments, each segment tagged with the channels it feeds.
#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zelvane::Msdf {

// Channel bits: red 1, green 2, blue 4.
enum EdgeColor : uint8_t
{
	Black = 0,
	Red = 1,
	Green = 2,
	Yellow = 3,
	Blue = 4,
	Magenta = 5,
	Cyan = 6,
	White = 7,
};

struct Bounds
{
	double L = 0.0, B = 0.0, R = 0.0, T = 0.0;
	bool Empty() const { return !(L < R && B < T); }
};

struct EdgeSegment
{
	enum class Kind : uint8_t { Line, Quadratic, Cubic };

	Kind Type = Kind::Line;
	uint8_t Color = White;
	glm::dvec2 P[4] = {};

	static EdgeSegment Line(glm::dvec2 a, glm::dvec2 b) { return { Kind::Line, White, { a, b } }; }
	static EdgeSegment Quadratic(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) { return { Kind::Quadratic, White, { a, b, c } }; }
	static EdgeSegment Cubic(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d) { return { Kind::Cubic, White, { a, b, c, d } }; }

	glm::dvec2 Point(double t) const;
	// Never zero where the control points allow a direction.
	glm::dvec2 Direction(double t) const;
	const glm::dvec2& Start() const { return P[0]; }
	const glm::dvec2& End() const;
	glm::dvec2& End();
	// Widens b by the segment's exact extent.
	void Bound(Bounds& b) const;
	// The parts before and after parameter t, in this segment's colour.
	void Split(double t, EdgeSegment& first, EdgeSegment& second) const;
	void SplitInThirds(EdgeSegment& first, EdgeSegment& second, EdgeSegment& third) const;
	void Reverse();
};

struct Contour
{
	std::vector<EdgeSegment> Edges;
};

struct Shape
{
	std::vector<Contour> Contours;

	Bounds GetBounds() const;
	size_t EdgeCount() const;
	// Splits single-segment contours in thirds, so that every contour can take three colours.
	void Normalize();
	// Turns every contour around when the outside of the shape comes out as inside.
	void OrientOutsideNegative();
};

}
