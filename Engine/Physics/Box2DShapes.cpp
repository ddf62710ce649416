// Shapes: each made of one fixture, or of three for a capsule, with the geometry it was given.
#include "Physics/Box2DPhysics2DInternal.h"

#include <algorithm>
#include <cmath>

namespace Zelvane::Box2DInternal {

namespace {

	// Positive when b lies counter-clockwise from a, zero when they are parallel.
	float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

	// The convex hull, counter-clockwise, without duplicate or collinear points (within the
	// linear slop); fewer than three points when the outline encloses no area.
	int ComputeHull(std::span<const glm::vec2> input, glm::vec2 (&hull)[Shape2DGeometry::MaxPolygonPoints])
	{
		// Too many points are refused outright rather than cut short, as dropping some would
		// change the outline.
		if (input.size() < 3 || input.size() > Shape2DGeometry::MaxPolygonPoints)
			return 0;
		std::array<glm::vec2, Shape2DGeometry::MaxPolygonPoints> points;
		size_t count = 0;
		for (glm::vec2 p : input)
		{
			if (!std::isfinite(p.x) || !std::isfinite(p.y))
				return 0;
			// Points closer than half the slop count as one, and the first is kept. Distances are
			// compared squared, hence the 0.25.
			const bool duplicate = std::any_of(points.begin(), points.begin() + count, [&](glm::vec2 q) {
				const glm::vec2 d = p - q;
				return glm::dot(d, d) < 0.25f * LinearSlop * LinearSlop;
			});
			if (!duplicate)
				points[count++] = p;
		}
		// At most eight points: an insertion sort by x, then y.
		for (size_t i = 1; i < count; ++i)
		{
			// Equal x must fall back to y, as the chain below relies on a full left-to-right
			// order.
			for (size_t j = i; j > 0 && (points[j].x < points[j - 1].x || (points[j].x == points[j - 1].x && points[j].y < points[j - 1].y)); --j)
				std::swap(points[j], points[j - 1]);
		}

		// Andrew's monotone chain.
		std::array<glm::vec2, 2 * Shape2DGeometry::MaxPolygonPoints> chain;
		int n = 0;
		for (size_t i = 0; i < count; ++i)
		{
			// Drops the last point unless it makes a strict left turn. For (0,0), (1,0), (2,0) the
			// cross product is 0, so (1,0) goes.
			while (n >= 2 && Cross(chain[n - 1] - chain[n - 2], points[i] - chain[n - 2]) <= 0.0f)
				--n;
			chain[n++] = points[i];
		}
		// The way back starts at the second-to-last point, since the last already ends the lower
		// chain. The bound in lower keeps this pass from popping that shared point or anything
		// before it. Count is at least 1 here, because the first point has nothing to duplicate.
		for (size_t i = count - 1, lower = n + 1; i-- > 0;)
		{
			while (n >= int(lower) && Cross(chain[n - 1] - chain[n - 2], points[i] - chain[n - 2]) <= 0.0f)
				--n;
			chain[n++] = points[i];
		}
		n = std::max(n - 1, 0); // the last point repeats the first

		// Drop points within the slop of the line through their neighbours.
		bool removed = true;
		// Removing a point gives its neighbours a new line to be measured against, so the scan
		// starts again after each removal until a full pass removes nothing.
		while (removed && n >= 3)
		{
			removed = false;
			for (int i = 0; i < n; ++i)
			{
				const glm::vec2 prev = chain[(i + n - 1) % n], next = chain[(i + 1) % n];
				const glm::vec2 edge = next - prev;
				const float length = glm::length(edge);
				// The cross product over the edge length is the point's distance from the line:
				// with edge (2,0) and offset (1,0.001) it is 0.002 / 2 = 0.001. The length test
				// comes first to avoid dividing by zero.
				if (length <= 0.0f || std::abs(Cross(edge, chain[i] - prev)) / length < LinearSlop)
				{
					std::copy(chain.begin() + i + 1, chain.begin() + n, chain.begin() + i);
					--n;
					removed = true;
					break;
				}
			}
		}
		if (n < 3)
			return 0;
		std::copy(chain.begin(), chain.begin() + n, hull);
		return n;
	}

}

uint64_t Box2DBackend::CreateBox(uint64_t body, const Shape2DDef& def, glm::vec2 halfExtents, glm::vec2 center, float angle)
{
	// An empty box has no area, and Box2D would give its body a NaN mass.
	if (!(halfExtents.x > 0.0f && halfExtents.y > 0.0f))
		return 0;
	// Each corner is turned about the box's centre, then moved. At a quarter turn, the local
	// corner (1,2) becomes (-2,1).
	const float c = std::cos(angle), s = std::sin(angle);
	glm::vec2 corners[4];
	const glm::vec2 local[4] = { { -halfExtents.x, -halfExtents.y }, { halfExtents.x, -halfExtents.y }, { halfExtents.x, halfExtents.y }, { -halfExtents.x, halfExtents.y } };
	for (int i = 0; i < 4; ++i)
		corners[i] = center + glm::vec2(c * local[i].x - s * local[i].y, s * local[i].x + c * local[i].y);
	// The body check happens there, and the shape is stored as a polygon. A box too thin to
	// survive the hull's slop tests is refused with 0.
	return CreatePolygon(body, def, corners);
}

uint64_t Box2DBackend::CreateCircle(uint64_t body, const Shape2DDef& def, glm::vec2 center, float radius)
{
	b2Body* b = UnlockedBodyOf(body);
	if (!b)
		return 0;
	Shape2DGeometry geometry;
	geometry.Type = Shape2DType::Circle;
	geometry.Points[0] = center;
	geometry.Count = 1;
	geometry.Radius = radius;
	// Comes after the body check because NewShape uses the body's slot without testing it.
	ShapeRecord& record = NewShape(body, def, geometry);
	AddFixture(record, *b, MakeCircle(center, radius), def, def.Density);
	return record.Id;
}

uint64_t Box2DBackend::CreatePolygon(uint64_t body, const Shape2DDef& def, std::span<const glm::vec2> points)
{
	b2Body* b = UnlockedBodyOf(body);
	if (!b)
		return 0;
	Shape2DGeometry geometry;
	geometry.Type = Shape2DType::Polygon;
	// The stored geometry is the hull, so points inside the outline or dropped as duplicates do
	// not come back from GetShapeGeometry.
	geometry.Count = ComputeHull(points, geometry.Points);
	if (geometry.Count < 3)
		return 0;
	b2Vec2 vertices[Shape2DGeometry::MaxPolygonPoints];
	for (int i = 0; i < geometry.Count; ++i)
		vertices[i] = ToB2(geometry.Points[i]);
	b2PolygonShape polygon;
	// In 2.4.1 this asserts on a degenerate outline, so the hull and its count are settled first.
	polygon.Set(vertices, geometry.Count);
	ShapeRecord& record = NewShape(body, def, geometry);
	AddFixture(record, *b, polygon, def, def.Density);
	return record.Id;
}

uint64_t Box2DBackend::CreateCapsule(uint64_t body, const Shape2DDef& def, glm::vec2 center1, glm::vec2 center2, float radius)
{
	b2Body* b = UnlockedBodyOf(body);
	if (!b || !(radius > 0.0f))
		return 0;
	const glm::vec2 axis = center2 - center1;
	const float halfLength = 0.5f * glm::length(axis);
	Shape2DGeometry geometry;
	geometry.Type = Shape2DType::Capsule;
	geometry.Points[0] = center1;
	geometry.Points[1] = center2;
	geometry.Count = 2;
	geometry.Radius = radius;
	ShapeRecord& record = NewShape(body, def, geometry);
	// The circles overlap the box by one circle's area in all; at half density each, the
	// three parts weigh what the capsule does.
	if (halfLength > 0.5f * LinearSlop)
	{
		b2PolygonShape box;
		// The box spans the two centres and is as wide as the circles. Centres (0,0) and (4,0)
		// with radius 1 give a 4 by 2 box of area 8; two circles at half density add pi, making
		// the capsule's 8 + pi.
		box.SetAsBox(halfLength, radius, ToB2(0.5f * (center1 + center2)), std::atan2(axis.y, axis.x));
		AddFixture(record, *b, box, def, def.Density);
	}
	// When the centres are within the slop of each other there is no box, and the two half-density
	// circles together weigh as one.
	AddFixture(record, *b, MakeCircle(center1, radius), def, 0.5f * def.Density);
	AddFixture(record, *b, MakeCircle(center2, radius), def, 0.5f * def.Density);
	return record.Id;
}

uint64_t Box2DBackend::CreateSegment(uint64_t body, const Shape2DDef& def, glm::vec2 point1, glm::vec2 point2)
{
	b2Body* b = UnlockedBodyOf(body);
	// The negated test also refuses points that give a NaN length.
	if (!b || !(glm::length(point2 - point1) >= LinearSlop))
		return 0;
	Shape2DGeometry geometry;
	geometry.Type = Shape2DType::Segment;
	geometry.Points[0] = point1;
	geometry.Points[1] = point2;
	geometry.Count = 2;
	b2EdgeShape edge;
	edge.SetTwoSided(ToB2(point1), ToB2(point2));
	ShapeRecord& record = NewShape(body, def, geometry);
	// A segment has no area, so it is given zero density whatever the definition says, and adds no
	// mass to the body.
	AddFixture(record, *b, edge, def, 0.0f);
	return record.Id;
}

uint64_t Box2DBackend::GetShapeUserData(uint64_t shape) const
{
	const ShapeRecord* record = ShapeOf(shape);
	return record ? record->UserData : 0;
}

uint64_t Box2DBackend::GetShapeBody(uint64_t shape) const
{
	const ShapeRecord* record = ShapeOf(shape);
	return record ? record->Body : 0;
}

bool Box2DBackend::IsShapeSensor(uint64_t shape) const
{
	const ShapeRecord* record = ShapeOf(shape);
	return record && record->IsSensor;
}

Shape2DGeometry Box2DBackend::GetShapeGeometry(uint64_t shape) const
{
	const ShapeRecord* record = ShapeOf(shape);
	return record ? record->Geometry : Shape2DGeometry{};
}

// The pointer is good only until the shape's slot is freed, which destroys the record.
const ShapeRecord* Box2DBackend::ShapeOf(uint64_t shape) const
{
	const ObjectSlot* slot = Find(shape, ObjectKind::Shape);
	return slot ? slot->Shape.get() : nullptr;
}

ShapeRecord& Box2DBackend::NewShape(uint64_t body, const Shape2DDef& def, const Shape2DGeometry& geometry)
{
	// Callers have already found the body, so the lookup is not tested. The world is copied out
	// because AllocateObject may grow m_Objects and move the body's slot.
	const uint16_t world = Find(body, ObjectKind::Body)->World;
	const auto [index, id] = AllocateObject(ObjectKind::Shape, world);
	ObjectSlot& slot = m_Objects[index];
	// Held on the heap so that its address survives growth of m_Objects: fixtures keep a raw
	// pointer to it.
	slot.Shape = std::make_unique<ShapeRecord>();
	ShapeRecord& record = *slot.Shape;
	record.Id = id;
	record.Body = body;
	record.UserData = def.UserData;
	record.IsSensor = def.IsSensor;
	record.Geometry = geometry;
	return record;
}

b2CircleShape Box2DBackend::MakeCircle(glm::vec2 center, float radius)
{
	b2CircleShape circle;
	circle.m_p = ToB2(center);
	circle.m_radius = radius;
	return circle;
}

void Box2DBackend::AddFixture(ShapeRecord& record, b2Body& body, const b2Shape& shape, const Shape2DDef& def, float density)
{
	// Must precede CreateFixture, which recomputes the body's mass and would hit the inertia
	// assert. A capsule's parts are tested one by one, each against the body as it stands.
	if (body.GetType() == b2_dynamicBody && !body.IsFixedRotation() && !CanRotate(body, &shape, density))
		body.SetFixedRotation(true);
	b2FixtureDef fixtureDef;
	fixtureDef.shape = &shape;
	fixtureDef.density = density;
	fixtureDef.friction = def.Friction;
	fixtureDef.restitution = def.Restitution;
	fixtureDef.isSensor = def.IsSensor;
	// This is what RecordOf reads back in the listener and the queries.
	fixtureDef.userData.pointer = reinterpret_cast<uintptr_t>(&record);
	// Three entries suffice, as a capsule adds at most three. Box2D starts contacts during a step,
	// so FixtureCount is final before the listener asks whether the shape is compound.
	record.Fixtures[record.FixtureCount++] = body.CreateFixture(&fixtureDef);
}

}
