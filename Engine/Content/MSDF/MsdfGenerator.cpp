/*
 * Turns a vector outline into a three-channel distance image, and offers the outline repairs and
 * point queries that go with it. GenerateMsdf measures each texel against the segments contour by
 * contour, merges the contours into one field, optionally corrects signs and clashing channels,
 * then writes bytes. A segment feeds the channels set in its Color, so ColorEdgesInkTrap has to
 * run before GenerateMsdf. ResolveOverlaps belongs before the colouring, because cutting and
 * rejoining segments creates new corners. Positive distance means right of a segment's direction
 * throughout, which is the inside of a clockwise contour. No state is kept between calls.
 */
#include "Content/MSDF/MsdfGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Zelvane::Msdf {

namespace {
	double Cross(glm::dvec2 a, glm::dvec2 b) { return a.x * b.y - a.y * b.x; }
	// Zero maps to -1 rather than 0, so a point exactly in line with a segment keeps its distance
	// when the sign is multiplied in.
	double NonZeroSign(double v) { return v > 0.0 ? 1.0 : -1.0; }
	glm::dvec2 Normalized(glm::dvec2 v)
	{
		// The fallback covers a zero vector, as when the sample point sits exactly on a segment's
		// end; dividing would give NaN and spoil the later comparisons.
		const double length = glm::length(v);
		return length > 0.0 ? v / length : glm::dvec2(0.0, 1.0);
	}

	// A distance and, for ties, how much the segment runs along the direction to the point
	// (0 when the nearest point lies inside the segment).
	struct Distance
	{
		// The magnitude is larger than real distances, so the first measured segment replaces it.
		// Being negative, it reads as far outside where no segment was found.
		double Value = -1e240;
		double Dot = 1.0;
		bool operator<(const Distance& other) const
		{
			// Compares magnitudes and ignores the sign. Two segments sharing an end give equal
			// lengths for points beyond the corner; the smaller Dot then wins, so 0.2 beats 0.9
			// and the segment lying more across the view to the point supplies the sign.
			const double a = std::abs(Value), b = std::abs(other.Value);
			return a < b || (a == b && Dot < other.Dot);
		}
	};

	// Solves a x^2 + b x + c = 0, writes up to two real roots and returns how many. An equation
	// without x returns 0, even when it holds for every x.
	int SolveQuadratic(double x[2], double a, double b, double c)
	{
		// With a vanishing next to b, the quadratic formula would subtract nearly equal numbers,
		// so the equation is solved as linear.
		if (a == 0.0 || std::abs(b) > 1e12 * std::abs(a))
		{
			if (b == 0.0)
				return 0;
			x[0] = -c / b;
			return 1;
		}
		// For x^2 - 3x + 2 the discriminant is 9 - 8 = 1, giving the roots 2 and 1 in that order.
		// Callers can't rely on ascending roots.
		double discriminant = b * b - 4.0 * a * c;
		if (discriminant > 0.0)
		{
			discriminant = std::sqrt(discriminant);
			x[0] = (-b + discriminant) / (2.0 * a);
			x[1] = (-b - discriminant) / (2.0 * a);
			return 2;
		}
		if (discriminant == 0.0)
		{
			x[0] = -b / (2.0 * a);
			return 1;
		}
		return 0;
	}

	// x^3 + a x^2 + b x + c = 0.
	int SolveCubicNormed(double x[3], double a, double b, double c)
	{
		const double a2 = a * a;
		// q and r describe the cubic after shifting x by a/3 to remove its square term; r^2 < q^3
		// means three distinct real roots. For x^3 - x, q is 1/3 and r is 0, so t is pi/2 and the
		// roots come out as -1, 1 and 0.
		double q = (a2 - 3.0 * b) / 9.0;
		const double r = (a * (2.0 * a2 - 9.0 * b) + 27.0 * c) / 54.0;
		const double r2 = r * r, q3 = q * q * q;
		// From here a holds the shift to take off each root. q and r need the full coefficient, so
		// this can't move above them.
		a /= 3.0;
		if (r2 < q3)
		{
			// Rounding can push the ratio slightly beyond 1, where acos returns NaN; the clamp
			// prevents that.
			const double t = std::acos(std::clamp(r / std::sqrt(q3), -1.0, 1.0));
			q = -2.0 * std::sqrt(q);
			x[0] = q * std::cos(t / 3.0) - a;
			x[1] = q * std::cos((t + 2.0 * std::numbers::pi) / 3.0) - a;
			x[2] = q * std::cos((t - 2.0 * std::numbers::pi) / 3.0) - a;
			return 3;
		}
		// u takes the sign opposite to r so that the two magnitudes under the cube root add up
		// instead of cancelling.
		const double u = (r < 0.0 ? 1.0 : -1.0) * std::cbrt(std::abs(r) + std::sqrt(r2 - q3));
		const double v = u == 0.0 ? 0.0 : q / u;
		x[0] = (u + v) - a;
		// Equal u and v mean a repeated root at -(u + v) / 2. The tolerance accepts near equality,
		// since rounding seldom leaves them identical.
		if (u == v || std::abs(u - v) < 1e-12 * std::abs(u + v))
		{
			x[1] = -0.5 * (u + v) - a;
			return 2;
		}
		return 1;
	}

	int SolveCubic(double x[3], double a, double b, double c, double d)
	{
		// Past this ratio the cubic term costs more precision than it gives.
		if (a != 0.0 && std::abs(b / a) < 1e6)
			return SolveCubicNormed(x, b / a, c / a, d / a);
		return SolveQuadratic(x, b, c, d);
	}

	// Signed distance from origin to the segment (positive on the right of its direction); param
	// is the curve parameter of the nearest point, outside 0..1 when an end is nearest.
	Distance SegmentDistance(const EdgeSegment& e, glm::dvec2 origin, double& param)
	{
		if (e.Type == EdgeSegment::Kind::Line)
		{
			// param is the projection of the point onto the line, 0 at the start and 1 at the end.
			// For a line from (0,0) to (4,0) and the point (1,3), param is 0.25 and the cross
			// product -12, so the distance is -3: the point is on the left.
			const glm::dvec2 aq = origin - e.P[0], ab = e.P[1] - e.P[0];
			param = glm::dot(aq, ab) / glm::dot(ab, ab);
			const glm::dvec2 eq = e.P[param > 0.5 ? 1 : 0] - origin;
			const double endpointDistance = glm::length(eq);
			if (param > 0.0 && param < 1.0)
			{
				const double ortho = Cross(aq, ab) / glm::length(ab);
				if (std::abs(ortho) < endpointDistance)
					return { ortho, 0.0 };
			}
			return { NonZeroSign(Cross(aq, ab)) * endpointDistance, std::abs(glm::dot(Normalized(ab), Normalized(eq))) };
		}

		const glm::dvec2& last = e.End();
		// qa runs from the point to the start, the reverse of aq in the line case. The operands of
		// Cross are swapped to match, which keeps the right side positive.
		const glm::dvec2 qa = e.P[0] - origin;
		glm::dvec2 direction = e.Direction(0.0);
		double minDistance = NonZeroSign(Cross(direction, qa)) * glm::length(qa);
		// Extends the curve along its starting tangent, so a point behind the start gets a
		// negative param. ToPseudoDistance depends on that to recognise it.
		param = -glm::dot(qa, direction) / glm::dot(direction, direction);
		{
			direction = e.Direction(1.0);
			const double distance = glm::length(last - origin);
			if (distance < std::abs(minDistance))
			{
				minDistance = NonZeroSign(Cross(direction, last - origin)) * distance;
				// Measured from the end and shifted by 1, so a point beyond the end gets a param
				// above 1.
				param = glm::dot(origin - last, direction) / glm::dot(direction, direction) + 1.0;
			}
		}
		// Rewrites the curve as a polynomial around the point: a quadratic is qa + 2t ab + t^2 br.
		// The cubic form below reuses ab and br with factors of 3 and adds t^3 as.
		const glm::dvec2 ab = e.P[1] - e.P[0];
		const glm::dvec2 br = e.P[2] - e.P[1] - ab;
		if (e.Type == EdgeSegment::Kind::Quadratic)
		{
			double t[3];
			// At a nearest interior point, the vector to the curve is perpendicular to the
			// tangent. Setting their dot product to zero gives this cubic in t, whose coefficients
			// are passed from the highest power down.
			const int solutions = SolveCubic(t, glm::dot(br, br), 3.0 * glm::dot(ab, br), 2.0 * glm::dot(ab, ab) + glm::dot(qa, br), glm::dot(qa, ab));
			for (int i = 0; i < solutions; i++)
			{
				if (t[i] <= 0.0 || t[i] >= 1.0)
					continue;
				const glm::dvec2 qe = qa + 2.0 * t[i] * ab + t[i] * t[i] * br;
				const double distance = glm::length(qe);
				// An interior point wins a tie with an end, which also puts param inside 0..1 and
				// so gives Dot 0.
				if (distance <= std::abs(minDistance))
				{
					minDistance = NonZeroSign(Cross(ab + t[i] * br, qe)) * distance;
					param = t[i];
				}
			}
		}
		else
		{
			// Newton steps from evenly spaced starts.
			constexpr int Starts = 4, Steps = 4;
			const glm::dvec2 as = (e.P[3] - e.P[2]) - (e.P[2] - e.P[1]) - br;
			for (int i = 0; i <= Starts; i++)
			{
				double t = double(i) / Starts;
				glm::dvec2 qe = qa + 3.0 * t * ab + 3.0 * t * t * br + t * t * t * as;
				for (int step = 0; step < Steps; step++)
				{
					const glm::dvec2 d1 = 3.0 * ab + 6.0 * t * br + 3.0 * t * t * as;
					const glm::dvec2 d2 = 6.0 * br + 6.0 * t * as;
					// One Newton step towards dot(qe, d1) = 0; the divisor is the derivative of
					// that product. Leaving 0..1 abandons this start, as both ends were measured
					// before the loop.
					t -= glm::dot(qe, d1) / (glm::dot(d1, d1) + glm::dot(qe, d2));
					if (t <= 0.0 || t >= 1.0)
						break;
					qe = qa + 3.0 * t * ab + 3.0 * t * t * br + t * t * t * as;
					// Checked after every step rather than at the last one, so a good intermediate
					// point survives if later steps move away from it.
					const double distance = glm::length(qe);
					if (distance < std::abs(minDistance))
					{
						minDistance = NonZeroSign(Cross(d1, qe)) * distance;
						param = t;
					}
				}
			}
		}
		if (param >= 0.0 && param <= 1.0)
			return { minDistance, 0.0 };
		if (param < 0.5)
			return { minDistance, std::abs(glm::dot(Normalized(e.Direction(0.0)), Normalized(qa))) };
		return { minDistance, std::abs(glm::dot(Normalized(e.Direction(1.0)), Normalized(last - origin))) };
	}

	// Past an end, the distance to the end's tangent line when that is nearer: keeps the
	// channels straight through corners.
	void ToPseudoDistance(const EdgeSegment& e, Distance& distance, glm::dvec2 origin, double param)
	{
		if (param < 0.0)
		{
			const glm::dvec2 dir = Normalized(e.Direction(0.0));
			const glm::dvec2 aq = origin - e.P[0];
			// Both tests are needed: param says which end is concerned, and the dot product
			// confirms that the point really lies behind it.
			if (glm::dot(aq, dir) < 0.0)
			{
				const double pseudo = Cross(aq, dir);
				if (std::abs(pseudo) <= std::abs(distance.Value))
					distance = { pseudo, 0.0 };
			}
		}
		else if (param > 1.0)
		{
			const glm::dvec2 dir = Normalized(e.Direction(1.0));
			const glm::dvec2 bq = origin - e.End();
			if (glm::dot(bq, dir) > 0.0)
			{
				// For a line from (0,0) to (4,0) and the point (7,4), the true distance is -5 and
				// the distance to the extended line -4, so -4 replaces it.
				const double pseudo = Cross(bq, dir);
				if (std::abs(pseudo) <= std::abs(distance.Value))
					distance = { pseudo, 0.0 };
			}
		}
	}

	// ---- Edge colouring ----

	bool IsCorner(glm::dvec2 a, glm::dvec2 b, double crossThreshold)
	{
		// Both directions must have unit length, so that the cross product is the sine of the
		// turn. The sine falls again past a right angle (170 degrees gives about 0.17), hence the
		// separate dot test for such turns.
		return glm::dot(a, b) <= 0.0 || std::abs(Cross(a, b)) > crossThreshold;
	}

	uint8_t InitColor(uint64_t& seed)
	{
		// The seed is used up as base-3 digits: 5 picks entry 2 and leaves 1 for the next choice.
		static constexpr uint8_t Colors[3] = { Cyan, Magenta, Yellow };
		const uint8_t color = Colors[seed % 3];
		seed /= 3;
		return color;
	}

	void SwitchColor(uint8_t& color, uint64_t& seed)
	{
		// Rotates the three channel bits by one or two places, as the seed's lowest bit says. 110
		// with a 0 bit becomes 1100, the overflow wraps to give 1101, and the mask leaves 101. A
		// two-channel colour thus changes to another that shares one channel with it.
		const int shifted = color << (1 + (seed & 1));
		color = uint8_t((shifted | shifted >> 3) & White);
		seed >>= 1;
	}

	void SwitchColor(uint8_t& color, uint64_t& seed, uint8_t banned)
	{
		// When the current and banned colours share one channel, its complement differs from both:
		// 110 and 011 share 010, giving 101. This path uses no seed bit. A Black ban shares
		// nothing and leads to the plain rotation.
		const uint8_t combined = color & banned;
		if (combined == Red || combined == Green || combined == Blue)
			color = combined ^ White;
		else
			SwitchColor(color, seed);
	}

	int SymmetricalTrichotomy(int position, int n)
	{
		// Maps positions 0..n-1 to -1, 0 or 1, symmetrically around the middle. For n = 3 the sums
		// before truncation are 2.0625, 3.5 and 4.9375, giving -1, 0 and 1. Adding 3 first keeps
		// the value positive, so the cast rounds down. n must be at least 2.
		return int(3 + 2.875 * position / (n - 1) - 1.4375 + 0.5) - 3;
	}

	double EstimateLength(const EdgeSegment& e)
	{
		// Adds up four chords, so a curve comes out slightly short. That is enough for comparing
		// stretches between corners.
		constexpr int Steps = 4;
		double length = 0.0;
		glm::dvec2 previous = e.Point(0.0);
		for (int i = 1; i <= Steps; i++)
		{
			const glm::dvec2 current = e.Point(double(i) / Steps);
			length += glm::length(current - previous);
			previous = current;
		}
		return length;
	}

	// One corner: the contour is a teardrop, coloured in three parts around the corner.
	void ColorTeardrop(Contour& contour, int corner, uint8_t& color, uint64_t& seed)
	{
		uint8_t colors[3];
		SwitchColor(color, seed);
		colors[0] = color;
		// The middle part feeds all three channels, which lets the colour change from one side of
		// the corner to the other without a new corner.
		colors[1] = White;
		SwitchColor(color, seed);
		colors[2] = color;
		const int m = int(contour.Edges.size());
		if (m >= 3)
		{
			// Counting from the corner puts the first and last parts on its two sides, where the
			// colours must differ.
			for (int i = 0; i < m; i++)
				contour.Edges[size_t((corner + i) % m)].Color = colors[1 + SymmetricalTrichotomy(i, m)];
			return;
		}
		// Fewer segments than colours: split them.
		EdgeSegment parts[6];
		// The offsets make parts begin at the corner. With two segments and the corner at index 1,
		// segment 0 fills parts 3 to 5 and segment 1 fills parts 0 to 2.
		contour.Edges[0].SplitInThirds(parts[0 + 3 * corner], parts[1 + 3 * corner], parts[2 + 3 * corner]);
		if (m >= 2)
		{
			contour.Edges[1].SplitInThirds(parts[3 - 3 * corner], parts[4 - 3 * corner], parts[5 - 3 * corner]);
			parts[0].Color = parts[1].Color = colors[0];
			parts[2].Color = parts[3].Color = colors[1];
			parts[4].Color = parts[5].Color = colors[2];
			contour.Edges.assign(parts, parts + 6);
		}
		else
		{
			parts[0].Color = colors[0];
			parts[1].Color = colors[1];
			parts[2].Color = colors[2];
			contour.Edges.assign(parts, parts + 3);
		}
	}

	// ---- Overlap resolution ----

	// Signed crossings of the ray from q towards +x with the exact segments (counter-clockwise
	// positive).
	int Winding(const Shape& shape, glm::dvec2 q)
	{
		int winding = 0;
		for (const Contour& contour : shape.Contours)
			for (const EdgeSegment& e : contour.Edges)
			{
				// The control points hold the segment: most segments end here.
				const int points = e.Type == EdgeSegment::Kind::Line ? 2 : e.Type == EdgeSegment::Kind::Quadratic ? 3 : 4;
				double low = e.P[0].y, high = e.P[0].y, right = e.P[0].x;
				for (int i = 1; i < points; i++)
					low = std::min(low, e.P[i].y), high = std::max(high, e.P[i].y), right = std::max(right, e.P[i].x);
				if (q.y < low || q.y > high || q.x >= right)
					continue;
				if (e.Type == EdgeSegment::Kind::Line)
				{
					const glm::dvec2 a = e.P[0], b = e.P[1];
					// One end counts as at or below the ray, the other must be strictly above. A
					// ray through a vertex shared by two segments is thus counted once where the
					// outline passes through, not twice. Horizontal lines drop out, so the
					// division is never by zero.
					if ((a.y <= q.y) != (b.y <= q.y) && a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y) > q.x)
						winding += b.y > a.y ? 1 : -1;
					continue;
				}
				double t[3];
				int roots = 0;
				if (e.Type == EdgeSegment::Kind::Quadratic)
					roots = SolveQuadratic(t, e.P[0].y - 2.0 * e.P[1].y + e.P[2].y, 2.0 * (e.P[1].y - e.P[0].y), e.P[0].y - q.y);
				else
					roots = SolveCubic(t, -e.P[0].y + 3.0 * (e.P[1].y - e.P[2].y) + e.P[3].y, 3.0 * (e.P[0].y - 2.0 * e.P[1].y + e.P[2].y),
						3.0 * (e.P[1].y - e.P[0].y), e.P[0].y - q.y);
				for (int i = 0; i < roots; i++)
				{
					// t = 1 is left to the following segment, which meets the same point at t = 0.
					// The negated form also rejects a NaN root.
					if (!(t[i] >= 0.0 && t[i] < 1.0) || e.Point(t[i]).x <= q.x)
						continue;
					const double dy = e.Direction(t[i]).y;
					// A level tangent is taken as touching the ray without crossing it.
					if (dy != 0.0)
						winding += dy > 0.0 ? 1 : -1;
				}
			}
		return winding;
	}

	// How the outline's fill meets a point of a segment: whether it is filled on exactly one
	// side there (the point lies on the outline of the fill), and on which.
	struct Side
	{
		bool Boundary = false;
		bool FilledOnRight = false;
		bool operator==(const Side&) const = default;
	};

	Side SideAt(const Shape& shape, const EdgeSegment& e, double t, double offset)
	{
		const glm::dvec2 d = Normalized(e.Direction(t));
		const glm::dvec2 q = e.Point(t), left(-d.y, d.x);
		// Samples the fill a small step to each side, so offset must exceed rounding error yet
		// stay below the gap to neighbouring outline parts.
		const bool filledLeft = Winding(shape, q + offset * left) != 0, filledRight = Winding(shape, q - offset * left) != 0;
		return { filledLeft != filledRight, filledRight };
	}

	// The part of the segment between the parameters t0 < t1.
	EdgeSegment Part(const EdgeSegment& e, double t0, double t1)
	{
		if (t0 <= 0.0 && t1 >= 1.0)
			return e;
		EdgeSegment head = e, tail, unused;
		if (t1 < 1.0)
			e.Split(t1, head, unused);
		if (t0 <= 0.0)
			return head;
		// head now spans 0..t1 of the original, so t0 has to be rescaled: keeping 0.25 to 0.75
		// cuts the head at 1/3.
		head.Split(t0 / t1, unused, tail);
		return tail;
	}

	// ---- Overlapping contours ----

	// Per channel: the nearest segment of that colour, by true distance, of a set of contours.
	struct ChannelPicks
	{
		Distance Nearest[3];
		// Points into the shape's segment lists, so these must not be changed or moved while the
		// picks are in use.
		const EdgeSegment* Edge[3] = {};
		double Param[3] = {};

		void Merge(const ChannelPicks& other)
		{
			for (int c = 0; c < 3; c++)
				if (other.Nearest[c] < Nearest[c])
					Nearest[c] = other.Nearest[c], Edge[c] = other.Edge[c], Param[c] = other.Param[c];
		}
		// The channels' pseudo-distances.
		glm::dvec3 Resolve(glm::dvec2 p) const
		{
			glm::dvec3 out;
			for (int c = 0; c < 3; c++)
			{
				// Works on a copy: Nearest keeps true distances, which Merge must compare. A
				// channel without a segment keeps the far-outside default.
				Distance d = Nearest[c];
				if (Edge[c])
					ToPseudoDistance(*Edge[c], d, p, Param[c]);
				out[c] = d.Value;
			}
			return out;
		}
	};

	// For (3, -1, 2) the two arguments are -1 and 2, so the result is 2.
	double MedianOf(glm::dvec3 v) { return std::max(std::min(v.x, v.y), std::min(std::max(v.x, v.y), v.z)); }

	// +1 for a contour that fills what it encloses (clockwise: its inside lies on the right, where
	// distances are positive), -1 for one that cuts it out, 0 for one that encloses nothing.
	std::vector<int> ContourWindings(const Shape& shape)
	{
		std::vector<int> windings;
		for (const Contour& contour : shape.Contours)
		{
			double area = 0.0;
			for (const EdgeSegment& edge : contour.Edges)
			{
				const int pieces = edge.Type == EdgeSegment::Kind::Line ? 1 : 8;
				glm::dvec2 previous = edge.P[0];
				for (int i = 1; i <= pieces; i++)
				{
					const glm::dvec2 current = i == pieces ? edge.End() : edge.Point(double(i) / pieces);
					// Sums twice the signed area; only its sign is used. The clockwise square
					// (0,0), (0,1), (1,1), (1,0) sums to -2 and yields +1.
					area += Cross(previous, current);
					previous = current;
				}
			}
			windings.push_back(area < 0.0 ? 1 : area > 0.0 ? -1 : 0);
		}
		return windings;
	}

	// The field of the union of the filled contours rather than of every segment: inside two
	// overlapping contours the segments of one that run inside the other are no edge, so a texel
	// there takes the distance of the contour it lies deepest in; a texel in a hole, that of the
	// nearest hole; one outside everything, the nearest segment's.
	// resolved: scratch, one entry per contour.
	glm::dvec3 CombineContours(const std::vector<ChannelPicks>& contours, const std::vector<int>& windings, glm::dvec2 p, std::vector<glm::dvec3>& resolved)
	{
		ChannelPicks all, inner, outer;
		for (size_t i = 0; i < contours.size(); i++)
		{
			resolved[i] = contours[i].Resolve(p);
			const double median = MedianOf(resolved[i]);
			all.Merge(contours[i]);
			// inner gathers filled contours that contain the point, outer gathers holes that
			// contain it. A point within a hole has a negative median, since the hole runs the
			// other way round.
			if (windings[i] > 0 && median >= 0.0)
				inner.Merge(contours[i]);
			if (windings[i] < 0 && median <= 0.0)
				outer.Merge(contours[i]);
		}
		const glm::dvec3 shapeDistance = all.Resolve(p);
		const glm::dvec3 innerDistance = inner.Resolve(p), outerDistance = outer.Resolve(p);
		// An empty set resolves to the huge negative default. An empty inner therefore fails the
		// first test, an empty outer is too far to block it, and with both empty the plain
		// nearest-segment result is returned.
		const double innerMedian = MedianOf(innerDistance), outerMedian = MedianOf(outerDistance);

		glm::dvec3 distance;
		int winding = 0;
		if (innerMedian >= 0.0 && std::abs(innerMedian) <= std::abs(outerMedian))
		{
			distance = innerDistance;
			winding = 1;
			// The merged picks hold the nearest edges, which may run inside another filled
			// contour. A point 2 deep in one contour and 5 deep in another moves from 2 to 5 here,
			// provided no enclosing hole is nearer.
			for (size_t i = 0; i < contours.size(); i++)
				if (windings[i] > 0 && std::abs(MedianOf(resolved[i])) < std::abs(outerMedian) && MedianOf(resolved[i]) > MedianOf(distance))
					distance = resolved[i];
		}
		else if (outerMedian <= 0.0 && std::abs(outerMedian) < std::abs(innerMedian))
		{
			distance = outerDistance;
			winding = -1;
			for (size_t i = 0; i < contours.size(); i++)
				if (windings[i] < 0 && std::abs(MedianOf(resolved[i])) < std::abs(innerMedian) && MedianOf(resolved[i]) < MedianOf(distance))
					distance = resolved[i];
		}
		else
			return shapeDistance;

		// A contour of the other kind nearer on the same side bounds the distance.
		for (size_t i = 0; i < contours.size(); i++)
			if (windings[i] != winding)
			{
				// At 5 inside a filled contour with a hole's edge 3 away, both medians are
				// positive and the 3 takes over.
				const double median = MedianOf(resolved[i]);
				if (median * MedianOf(distance) >= 0.0 && std::abs(median) < std::abs(MedianOf(distance)))
					distance = resolved[i];
			}
		// With equal medians the choice of channels from the whole shape is preferred, so contours
		// don't switch abruptly where they agree.
		if (MedianOf(distance) == MedianOf(shapeDistance))
			distance = shapeDistance;
		return distance;
	}

	// ---- Field passes ----

	float Median(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

	struct Crossing
	{
		double X;
		int Winding;
	};

	// The outline as a polygon, for the fill test of the scanline pass.
	std::vector<std::pair<glm::dvec2, glm::dvec2>> Flatten(const Shape& shape)
	{
		std::vector<std::pair<glm::dvec2, glm::dvec2>> lines;
		for (const Contour& contour : shape.Contours)
			for (const EdgeSegment& edge : contour.Edges)
			{
				const int pieces = edge.Type == EdgeSegment::Kind::Line ? 1 : edge.Type == EdgeSegment::Kind::Quadratic ? 8 : 16;
				glm::dvec2 previous = edge.P[0];
				for (int i = 1; i <= pieces; i++)
				{
					// The last point is taken exactly from the segment, so rounding in Point can't
					// open a gap between neighbouring lines.
					const glm::dvec2 current = i == pieces ? edge.End() : edge.Point(double(i) / pieces);
					lines.emplace_back(previous, current);
					previous = current;
				}
			}
		return lines;
	}

	void FixSignsByFill(const Shape& shape, const FieldSettings& settings, std::vector<float>& field, int width, int height)
	{
		const auto lines = Flatten(shape);
		std::vector<Crossing> crossings;
		for (int y = 0; y < height; y++)
		{
			// Must match the texel centre used in GenerateMsdf, or signs would be judged at a
			// different point from the distances.
			const double sy = (y + 0.5) / settings.Scale.y - settings.Translate.y;
			crossings.clear();
			for (const auto& [a, b] : lines)
				if ((a.y <= sy) != (b.y <= sy))
					crossings.push_back({ a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1 });
			std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.X < r.X; });
			size_t next = 0;
			int winding = 0;
			for (int x = 0; x < width; x++)
			{
				const double sx = (x + 0.5) / settings.Scale.x - settings.Translate.x;
				// next and winding carry on along the row, which is why the crossings are sorted.
				// With +1 at 2 and -1 at 6, a texel at 4 is filled and one at 7 is not.
				for (; next < crossings.size() && crossings[next].X < sx; next++)
					winding += crossings[next].Winding;
				float* texel = &field[(size_t(y) * width + x) * 3];
				// Expects values centred on 0, before the 0.5 is added. Negating the three
				// channels together flips the median and keeps its size.
				if ((Median(texel[0], texel[1], texel[2]) > 0.0f) != (winding != 0))
					texel[0] = -texel[0], texel[1] = -texel[1], texel[2] = -texel[2];
			}
		}
	}

	// Whether a, next to b, would make interpolation between them flip an edge that neither
	// holds: two channels change across the threshold. Only the texel farther from the edge is marked.
	bool Clashes(const float* a, const float* b, float threshold)
	{
		float a0 = a[0], a1 = a[1], a2 = a[2];
		float b0 = b[0], b1 = b[1], b2 = b[2];
		// These swaps order the channels by how much they change, largest first, moving a and b
		// together.
		if (std::abs(b0 - a0) < std::abs(b1 - a1))
			std::swap(a0, a1), std::swap(b0, b1);
		if (std::abs(b1 - a1) < std::abs(b2 - a2))
		{
			std::swap(a1, a2), std::swap(b1, b2);
			if (std::abs(b0 - a0) < std::abs(b1 - a1))
				std::swap(a0, a1), std::swap(b0, b1);
		}
		// The second largest change reaching the threshold means that two channels jump. A
		// neighbour with equal channels is exempt. For a = (0.9, 0.1, 0.5) and b = (0.2, 0.8, 0.6)
		// with threshold 0.25, the steadiest channel is 0 from the middle in a and 0.1 in b, so b
		// is the one marked.
		return std::abs(b1 - a1) >= threshold && !(b0 == b1 && b0 == b2) && std::abs(a2 - 0.5f) >= std::abs(b2 - 0.5f);
	}

	void CorrectClashes(std::vector<float>& field, int width, int height, glm::dvec2 threshold)
	{
		// Texels are collected first and flattened afterwards, so the outcome doesn't depend on
		// scan order: a texel flattened early would be exempt as a neighbour.
		std::vector<int> clashes;
		const auto at = [&](int x, int y) { return &field[(size_t(y) * width + x) * 3]; };
		const float tx = float(threshold.x), ty = float(threshold.y), txy = float(threshold.x + threshold.y);
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
			{
				const float* t = at(x, y);
				if ((x > 0 && Clashes(t, at(x - 1, y), tx)) || (x < width - 1 && Clashes(t, at(x + 1, y), tx))
					|| (y > 0 && Clashes(t, at(x, y - 1), ty)) || (y < height - 1 && Clashes(t, at(x, y + 1), ty))
					|| (x > 0 && y > 0 && Clashes(t, at(x - 1, y - 1), txy)) || (x < width - 1 && y > 0 && Clashes(t, at(x + 1, y - 1), txy))
					|| (x > 0 && y < height - 1 && Clashes(t, at(x - 1, y + 1), txy))
					|| (x < width - 1 && y < height - 1 && Clashes(t, at(x + 1, y + 1), txy)))
					clashes.push_back(y * width + x);
			}
		for (int index : clashes)
		{
			float* t = &field[size_t(index) * 3];
			t[0] = t[1] = t[2] = Median(t[0], t[1], t[2]);
		}
	}
}

double SignedDistance(const Shape& shape, glm::dvec2 point)
{
	// Uses true distances without extending segment ends. A shape without segments returns the
	// large negative default.
	Distance best;
	for (const Contour& contour : shape.Contours)
		for (const EdgeSegment& edge : contour.Edges)
		{
			double param = 0.0;
			const Distance d = SegmentDistance(edge, point, param);
			if (d < best)
				best = d;
		}
	return best.Value;
}

bool IsInside(const Shape& shape, glm::dvec2 point)
{
	// Counts crossings to the left of the point on the flattened outline, so results very near a
	// curve follow its chords. The outline is flattened anew on every call.
	int winding = 0;
	for (const auto& [a, b] : Flatten(shape))
		if ((a.y <= point.y) != (b.y <= point.y) && a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y) < point.x)
			winding += b.y > a.y ? 1 : -1;
	return winding != 0;
}

void ResolveOverlaps(Shape& shape)
{
	const Bounds bounds = shape.GetBounds();
	if (bounds.Empty())
		return;
	const double size = std::max(bounds.R - bounds.L, bounds.T - bounds.B);
	// Off the segment to test each side, and how near two pieces' ends must be to join: far
	// below a texel, far above the rounding of the crossings found.
	const double offset = 1e-7 * size, join = 1e-5 * size;
	// Samples per segment; two crossings between neighbouring samples go unseen.
	constexpr int Samples = 16;
	constexpr double EndGap = 1e-4;

	struct Piece
	{
		EdgeSegment Segment;
		bool Used = false;
	};
	std::vector<Piece> pieces;
	bool changed = false;
	for (const Contour& contour : shape.Contours)
		for (const EdgeSegment& edge : contour.Edges)
		{
			double t[Samples + 1];
			Side sides[Samples + 1];
			for (int i = 0; i <= Samples; i++)
			{
				// The samples keep away from the exact ends, where the adjoining segment would
				// disturb the side test.
				t[i] = std::clamp(double(i) / Samples, EndGap, 1.0 - EndGap);
				sides[i] = SideAt(shape, edge, t[i], offset);
			}
			// Runs of one side, each ended where a bisection finds the change.
			double start = 0.0;
			for (int i = 0; i <= Samples; i++)
			{
				double end = 1.0;
				if (i < Samples && sides[i + 1] != sides[i])
				{
					double low = t[i], high = t[i + 1];
					// Halves a gap of at most 1/16 of the segment 48 times, down to about the
					// precision of a double. low stays on the side seen at sample i, and high on
					// the other.
					for (int step = 0; step < 48; step++)
					{
						const double middle = 0.5 * (low + high);
						(SideAt(shape, edge, middle, offset) == sides[i] ? low : high) = middle;
					}
					end = 0.5 * (low + high);
				}
				else if (i < Samples)
					continue;
				if (sides[i].Boundary)
				{
					EdgeSegment part = Part(edge, start, end);
					// Distances are positive on the right, so the filled side has to end up there.
					if (!sides[i].FilledOnRight)
						part.Reverse();
					pieces.push_back({ part });
				}
				// Records dropped or cut segments but not mere reversals; if nothing else
				// happened, the shape stays untouched, directions included.
				changed |= !sides[i].Boundary || start > 0.0 || end < 1.0;
				start = end;
			}
		}
	if (!changed)
		return;

	// Chained end to start; a piece's start is moved onto the end it joins.
	Shape resolved;
	for (Piece& first : pieces)
	{
		if (first.Used)
			continue;
		first.Used = true;
		Contour contour;
		contour.Edges.push_back(first.Segment);
		while (true)
		{
			// push_back below may move the segments, so this reference is taken again on each
			// round and not used after the push.
			glm::dvec2& end = contour.Edges.back().End();
			// Tested before looking for a successor, so a single piece that returns to its own
			// start forms a contour by itself.
			if (glm::length(end - contour.Edges.front().P[0]) <= join)
			{
				end = contour.Edges.front().P[0];
				break;
			}
			Piece* next = nullptr;
			double nearest = join;
			for (Piece& piece : pieces)
				if (!piece.Used && glm::length(piece.Segment.P[0] - end) <= nearest)
					next = &piece, nearest = glm::length(piece.Segment.P[0] - end);
			if (!next)
				return; // an open chain: the pieces were not found exactly enough
			next->Used = true;
			next->Segment.P[0] = end;
			contour.Edges.push_back(next->Segment);
		}
		resolved.Contours.push_back(std::move(contour));
	}
	// The input is replaced only after every chain has closed, which leaves it intact on the early
	// return.
	shape = std::move(resolved);
}

void ColorEdgesInkTrap(Shape& shape, double angleThreshold, uint64_t seed)
{
	struct Corner
	{
		int Index;
		double PrevEdgeLength;
		bool Minor;
		uint8_t Color;
	};
	const double crossThreshold = std::sin(angleThreshold);
	uint8_t color = InitColor(seed);
	std::vector<Corner> corners;
	for (Contour& contour : shape.Contours)
	{
		if (contour.Edges.empty())
			continue;
		double splineLength = 0.0;
		corners.clear();
		// Starting from the last segment's end direction lets a corner at segment 0 be found.
		glm::dvec2 previous = contour.Edges.back().Direction(1.0);
		for (int index = 0; index < int(contour.Edges.size()); index++)
		{
			const EdgeSegment& edge = contour.Edges[size_t(index)];
			if (IsCorner(Normalized(previous), Normalized(edge.Direction(0.0)), crossThreshold))
			{
				corners.push_back({ index, splineLength, false, Black });
				splineLength = 0.0;
			}
			splineLength += EstimateLength(edge);
			previous = edge.Direction(1.0);
		}

		if (corners.empty())
		{
			// One two-channel colour is enough for a smooth contour: two channels carry its
			// distance and become the median, whatever the third holds.
			SwitchColor(color, seed);
			for (EdgeSegment& edge : contour.Edges)
				edge.Color = color;
			continue;
		}
		if (corners.size() == 1)
		{
			ColorTeardrop(contour, corners[0].Index, color, seed);
			continue;
		}

		const int cornerCount = int(corners.size());
		int majorCornerCount = cornerCount;
		if (cornerCount > 3)
		{
			// The stretch after the last corner runs on to the first one, so its length is added
			// there before the comparison.
			corners[0].PrevEdgeLength += splineLength;
			for (int i = 0; i < cornerCount; i++)
			{
				const Corner& next = corners[size_t((i + 1) % cornerCount)];
				const Corner& afterNext = corners[size_t((i + 2) % cornerCount)];
				// Corner i starts the stretch whose length is stored in the next corner. With
				// lengths 9, 2 and 8 in a row, the short stretch of 2 makes corner i minor.
				if (corners[size_t(i)].PrevEdgeLength > next.PrevEdgeLength && next.PrevEdgeLength < afterNext.PrevEdgeLength)
				{
					corners[size_t(i)].Minor = true;
					majorCornerCount--;
				}
			}
		}
		uint8_t initialColor = Black;
		for (Corner& corner : corners)
		{
			if (corner.Minor)
				continue;
			majorCornerCount--;
			// The last major corner also avoids the first one's colour, since their stretches meet
			// where the contour closes. Earlier corners get Black, which bans nothing.
			SwitchColor(color, seed, majorCornerCount == 0 ? initialColor : uint8_t(Black));
			corner.Color = color;
			if (initialColor == Black)
				initialColor = color;
		}
		for (int i = 0; i < cornerCount; i++)
		{
			// Two adjacent corners can't both be minor: the length between them would have to be
			// both below and above the next. So the following corner has its colour already. At
			// corner 0, color still holds the last major corner's. Neighbours 110 and 011 share
			// 010, and the minor stretch gets 101.
			if (corners[size_t(i)].Minor)
				corners[size_t(i)].Color = (color & corners[size_t((i + 1) % cornerCount)].Color) ^ White;
			else
				color = corners[size_t(i)].Color;
		}
		int spline = 0;
		const int start = corners[0].Index;
		uint8_t edgeColor = corners[0].Color;
		const int m = int(contour.Edges.size());
		for (int i = 0; i < m; i++)
		{
			const int index = (start + i) % m;
			// Starts at the first corner and moves to the next colour when its segment is reached;
			// the bound keeps the last colour to the end of the walk.
			if (spline + 1 < cornerCount && corners[size_t(spline + 1)].Index == index)
				edgeColor = corners[size_t(++spline)].Color;
			contour.Edges[size_t(index)].Color = edgeColor;
		}
	}
}

void GenerateMsdf(const Shape& shape, const FieldSettings& settings, uint8_t* rgb, int width, int height, size_t rowStride)
{
	if (width <= 0 || height <= 0)
		return;
	std::vector<float> field(size_t(width) * height * 3);
	const std::vector<int> windings = ContourWindings(shape);
	std::vector<ChannelPicks> contourPicks(shape.Contours.size());
	std::vector<glm::dvec3> resolved(shape.Contours.size());
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
		{
			const glm::dvec2 p = (glm::dvec2(x, y) + 0.5) / settings.Scale - settings.Translate;
			for (size_t i = 0; i < shape.Contours.size(); i++)
			{
				ChannelPicks& picks = contourPicks[i];
				// Without the reset, distances from the previous texel would compete with this
				// one's.
				picks = {};
				for (const EdgeSegment& edge : shape.Contours[i].Edges)
				{
					double param = 0.0;
					const Distance d = SegmentDistance(edge, p, param);
					for (int c = 0; c < 3; c++)
						if ((edge.Color & (1 << c)) && d < picks.Nearest[c])
							picks.Nearest[c] = d, picks.Edge[c] = &edge, picks.Param[c] = param;
				}
			}
			const glm::dvec3 distance = CombineContours(contourPicks, windings, p, resolved);
			float* texel = &field[(size_t(y) * width + x) * 3];
			for (int c = 0; c < 3; c++)
				texel[c] = float(distance[c] / settings.Range);
		}

	// The sign pass needs 0 as the edge, while the clash test and the bytes need 0.5, so the shift
	// belongs between them.
	if (settings.ScanlinePass)
		FixSignsByFill(shape, settings, field, width, height);
	for (float& v : field)
		v += 0.5f;
	if (settings.ErrorCorrection)
	{
		// A channel may change by at most one range per texel (plus a hair) before it clashes.
		constexpr double EdgeThreshold = 1.001;
		// One texel spans 1 / Scale outline units, or 1 / (Scale * Range) of a channel: with Scale
		// 8 and Range 0.5 the threshold is about 0.25.
		CorrectClashes(field, width, height, EdgeThreshold / (settings.Scale * settings.Range));
	}

	for (int y = 0; y < height; y++)
	{
		// rowStride is in bytes and must be at least width * 3; padding beyond that is not
		// written. With Range 4, a distance of 1 becomes 0.75 and is stored as 191.
		uint8_t* row = rgb + size_t(y) * rowStride;
		const float* source = &field[size_t(y) * width * 3];
		for (int i = 0; i < width * 3; i++)
			row[i] = uint8_t(std::lround(std::clamp(source[i], 0.0f, 1.0f) * 255.0f));
	}
}

}
