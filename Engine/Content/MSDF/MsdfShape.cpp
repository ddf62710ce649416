/*
 * Evaluates, measures and cuts up the line, quadratic and cubic Bézier segments of a glyph
 * outline, and prepares whole shapes for distance-field generation. The segment operations switch
 * on Type, which decides how many entries of P are in use: two, three or four. Shape methods loop
 * over the contours and hand the work to the segments: bounds grow by one segment at a time, and
 * normalising replaces a lone segment with its thirds. Orientation uses those bounds to pick a
 * point outside the glyph, then asks SignedDistance for the sign there.
 */
#include "Content/MSDF/MsdfShape.h"
#include "Content/MSDF/MsdfGenerator.h"

#include <algorithm>
#include <utility>

namespace Zelvane::Msdf {

namespace {
	void Widen(Bounds& b, glm::dvec2 p)
	{
		b.L = std::min(b.L, p.x);
		b.B = std::min(b.B, p.y);
		b.R = std::max(b.R, p.x);
		b.T = std::max(b.T, p.y);
	}

	// The interval is open because Bound adds both end points separately.
	bool Inside01(double t) { return t > 0.0 && t < 1.0; }
}

glm::dvec2 EdgeSegment::Point(double t) const
{
	const double s = 1.0 - t;
	switch (Type)
	{
	case Kind::Line: return s * P[0] + t * P[1];
	case Kind::Quadratic: return s * s * P[0] + 2.0 * s * t * P[1] + t * t * P[2];
	case Kind::Cubic: return s * s * s * P[0] + 3.0 * s * s * t * P[1] + 3.0 * s * t * t * P[2] + t * t * t * P[3];
	}
	return P[0];
}

glm::dvec2 EdgeSegment::Direction(double t) const
{
	switch (Type)
	{
	case Kind::Line: return P[1] - P[0];
	case Kind::Quadratic:
	{
		// The derivative's constant factor (2 here, 3 for the cubic) is dropped, so the result
		// gives a direction but not a speed.
		const glm::dvec2 tangent = glm::mix(P[1] - P[0], P[2] - P[1], t);
		// The tangent vanishes at an end whose control point coincides with it, so the chord
		// stands in. With P = (0,0), (0,0), (4,0) and t = 0 the mix is (0,0) and (4,0) is
		// returned.
		return tangent == glm::dvec2(0.0) ? P[2] - P[0] : tangent;
	}
	case Kind::Cubic:
	{
		const glm::dvec2 tangent = glm::mix(glm::mix(P[1] - P[0], P[2] - P[1], t), glm::mix(P[2] - P[1], P[3] - P[2], t), t);
		if (tangent == glm::dvec2(0.0))
		{
			if (t == 0.0)
				return P[2] - P[0];
			if (t == 1.0)
				return P[3] - P[1];
		}
		return tangent;
	}
	}
	return {};
}

const glm::dvec2& EdgeSegment::End() const
{
	return P[Type == Kind::Line ? 1 : Type == Kind::Quadratic ? 2 : 3];
}

glm::dvec2& EdgeSegment::End()
{
	return P[Type == Kind::Line ? 1 : Type == Kind::Quadratic ? 2 : 3];
}

void EdgeSegment::Split(double t, EdgeSegment& first, EdgeSegment& second) const
{
	// De Casteljau.
	switch (Type)
	{
	case Kind::Line:
	{
		const glm::dvec2 m = glm::mix(P[0], P[1], t);
		// The first output must not be this segment: P is read again for the second part after the
		// first has been written. The other two cases depend on this as well.
		first = Line(P[0], m), second = Line(m, P[1]);
		break;
	}
	case Kind::Quadratic:
	{
		const glm::dvec2 a = glm::mix(P[0], P[1], t), b = glm::mix(P[1], P[2], t), m = glm::mix(a, b, t);
		first = Quadratic(P[0], a, m), second = Quadratic(m, b, P[2]);
		break;
	}
	case Kind::Cubic:
	{
		const glm::dvec2 a = glm::mix(P[0], P[1], t), b = glm::mix(P[1], P[2], t), c = glm::mix(P[2], P[3], t);
		const glm::dvec2 ab = glm::mix(a, b, t), bc = glm::mix(b, c, t), m = glm::mix(ab, bc, t);
		first = Cubic(P[0], a, ab, m), second = Cubic(m, bc, c, P[3]);
		break;
	}
	}
	// The factory functions set White, so the colour has to be restored after the parts are built.
	first.Color = second.Color = Color;
}

void EdgeSegment::Bound(Bounds& b) const
{
	Widen(b, P[0]);
	Widen(b, End());
	for (int axis = 0; axis < 2; axis++)
	{
		if (Type == Kind::Quadratic)
		{
			const double denominator = P[0][axis] - 2.0 * P[1][axis] + P[2][axis];
			if (denominator != 0.0)
			{
				// The derivative is zero at this t. For axis values 0, 2, 0 the denominator is -4
				// and t is -2 / -4 = 0.5, where the curve reaches 1, beyond both of its ends.
				const double t = (P[0][axis] - P[1][axis]) / denominator;
				if (Inside01(t))
					Widen(b, Point(t));
			}
		}
		else if (Type == Kind::Cubic)
		{
			// The derivative's roots: a t^2 + b t + c = 0.
			const double a = P[3][axis] - 3.0 * P[2][axis] + 3.0 * P[1][axis] - P[0][axis];
			const double bq = 2.0 * (P[2][axis] - 2.0 * P[1][axis] + P[0][axis]);
			const double c = P[1][axis] - P[0][axis];
			double roots[2];
			int count = 0;
			// A vanishing square term leaves a linear equation, and dividing by it would blow up.
			// Axis values 0, 3, 3, 0 give a = 0, bq = -6 and c = 3, so t = 0.5 and the extreme is
			// 2.25.
			if (std::abs(a) < 1e-12)
			{
				if (bq != 0.0)
					roots[count++] = -c / bq;
			}
			else if (const double d = bq * bq - 4.0 * a * c; d >= 0.0)
			{
				roots[count++] = (-bq + std::sqrt(d)) / (2.0 * a);
				roots[count++] = (-bq - std::sqrt(d)) / (2.0 * a);
			}
			for (int i = 0; i < count; i++)
				if (Inside01(roots[i]))
					Widen(b, Point(roots[i]));
		}
	}
}

void EdgeSegment::SplitInThirds(EdgeSegment& first, EdgeSegment& second, EdgeSegment& third) const
{
	const double third1 = 1.0 / 3.0, third2 = 2.0 / 3.0;
	switch (Type)
	{
	case Kind::Line:
		first = Line(P[0], Point(third1));
		second = Line(Point(third1), Point(third2));
		third = Line(Point(third2), P[1]);
		break;
	case Kind::Quadratic:
		first = Quadratic(P[0], glm::mix(P[0], P[1], third1), Point(third1));
		// The middle control point works out as 2/9 P[0] + 5/9 P[1] + 2/9 P[2], which makes this
		// piece follow the original curve exactly between 1/3 and 2/3.
		second = Quadratic(Point(third1), glm::mix(glm::mix(P[0], P[1], 5.0 / 9.0), glm::mix(P[1], P[2], 4.0 / 9.0), 0.5), Point(third2));
		third = Quadratic(Point(third2), glm::mix(P[1], P[2], third2), P[2]);
		break;
	case Kind::Cubic:
	{
		// At 1/3, then the remainder at 1/2.
		EdgeSegment rest;
		Split(third1, first, rest);
		rest.Split(0.5, second, third);
		break;
	}
	}
	first.Color = second.Color = third.Color = Color;
}

void EdgeSegment::Reverse()
{
	switch (Type)
	{
	case Kind::Line: std::swap(P[0], P[1]); break;
	case Kind::Quadratic: std::swap(P[0], P[2]); break;
	case Kind::Cubic:
		std::swap(P[0], P[3]);
		std::swap(P[1], P[2]);
		break;
	}
}

Bounds Shape::GetBounds() const
{
	constexpr double Huge = 1e240;
	// The box starts inside out so that the first point sets all four sides. With no edges it
	// stays that way, and Empty() returns true.
	Bounds b{ Huge, Huge, -Huge, -Huge };
	for (const Contour& contour : Contours)
		for (const EdgeSegment& edge : contour.Edges)
			edge.Bound(b);
	return b;
}

size_t Shape::EdgeCount() const
{
	size_t count = 0;
	for (const Contour& contour : Contours)
		count += contour.Edges.size();
	return count;
}

void Shape::Normalize()
{
	for (Contour& contour : Contours)
	{
		if (contour.Edges.size() != 1)
			continue;
		EdgeSegment parts[3];
		contour.Edges[0].SplitInThirds(parts[0], parts[1], parts[2]);
		contour.Edges.assign(parts, parts + 3);
	}
}

void Shape::OrientOutsideNegative()
{
	const Bounds b = GetBounds();
	if (b.Empty())
		return;
	// This lies one box size plus 1 beyond the lower left corner: a box from (0,0) to (10,20)
	// gives (-11,-21). The extra 1 keeps it clear of very small boxes.
	const glm::dvec2 outside(b.L - (b.R - b.L) - 1.0, b.B - (b.T - b.B) - 1.0);
	if (SignedDistance(*this, outside) <= 0.0)
		return;
	for (Contour& contour : Contours)
	{
		// Both reversals are needed: turning only the order or only the segments would break the
		// chain in which each segment ends where the next one starts.
		std::reverse(contour.Edges.begin(), contour.Edges.end());
		for (EdgeSegment& edge : contour.Edges)
			edge.Reverse();
	}
}

}
