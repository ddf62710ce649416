// The shapes bodies are made of, their volumes, and the builder of each kind of body.
#include "Physics/BulletPhysicsWorldInternal.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>

namespace Zelvane::BulletInternal {

namespace {

	// The floor for radii, half heights and box half extents: the builders raise smaller or
	// negative values to it, so that volumes stay above zero.
	constexpr float MinExtent = 0.01f;
	constexpr float BoxConvexRadius = 0.05f;
	constexpr float PlaneHalfExtent = 1000.0f;
	constexpr float HullMargin = 0.001f;

	// A frustum between the two sphere centres plus half a sphere at each end. With both radii and
	// the half height at 1 that is 2π + 4π/3, about 10.47, the volume of a plain capsule.
	float TaperedCapsuleVolume(float top, float bottom, float halfHeight)
	{
		const float pi = std::numbers::pi_v<float>;
		return pi * 2.0f * halfHeight / 3.0f * (top * top + top * bottom + bottom * bottom) + 2.0f / 3.0f * pi * (top * top * top + bottom * bottom * bottom);
	}

	// The cone frustum formula with the full height, 2 * halfHeight. Top 1, bottom 2 and half
	// height 1.5 give 7π, about 21.99; equal radii reduce it to a cylinder, which is why
	// MakeCylinder can use it.
	float FrustumVolume(float top, float bottom, float halfHeight)
	{
		return std::numbers::pi_v<float> * 2.0f * halfHeight / 3.0f * (top * top + top * bottom + bottom * bottom);
	}


	BuiltShape MakeBox(glm::vec3 halfExtents)
	{
		halfExtents = glm::max(halfExtents, glm::vec3(MinExtent));
		auto box = std::make_unique<btBoxShape>(ToBt(halfExtents));
		// Bullet keeps the margin inside the extents; it cannot be wider than the thinnest side.
		box->setMargin(std::min(BoxConvexRadius, std::min({ halfExtents.x, halfExtents.y, halfExtents.z })));
		// The stored inner box is the extents less the margin, so that both together come back to
		// the size asked for. Half extents (1, 0.02, 1) get margin 0.02, inner box (0.98, 0, 0.98)
		// and volume 0.16.
		box->setImplicitShapeDimensions(ToBt(halfExtents) - btVector3(box->getMargin(), box->getMargin(), box->getMargin()));
		return { std::move(box), 8.0f * halfExtents.x * halfExtents.y * halfExtents.z };
	}

	BuiltShape MakeSphere(float radius)
	{
		radius = std::max(radius, MinExtent);
		return { std::make_unique<btSphereShape>(radius), 4.0f / 3.0f * std::numbers::pi_v<float> * radius * radius * radius };
	}

	BuiltShape MakeCapsule(float radius, float halfHeight)
	{
		radius = std::max(radius, MinExtent);
		halfHeight = std::max(halfHeight, MinExtent);
		// Bullet takes the full distance between the sphere centres, without the caps: radius 0.5
		// and half height 1 make a capsule 3 tall.
		return { std::make_unique<btCapsuleShape>(radius, 2.0f * halfHeight), TaperedCapsuleVolume(radius, radius, halfHeight) };
	}

	BuiltShape MakeCylinder(float radius, float halfHeight)
	{
		radius = std::max(radius, MinExtent);
		halfHeight = std::max(halfHeight, MinExtent);
		auto cylinder = std::make_unique<btCylinderShape>(btVector3(radius, halfHeight, radius));
		// The margin is at most half the smaller dimension, so a thin cylinder keeps a solid core:
		// radius 0.06 with half height 1 gets 0.03 rather than 0.05.
		cylinder->setMargin(std::max(0.0f, std::min(0.05f, 0.5f * std::min(radius, halfHeight))));
		return { std::move(cylinder), FrustumVolume(radius, radius, halfHeight) };
	}

	// The hull of a sphere at each end.
	BuiltShape MakeTaperedCapsule(float top, float bottom, float halfHeight)
	{
		top = std::max(top, MinExtent);
		bottom = std::max(bottom, MinExtent);
		halfHeight = std::max(halfHeight, MinExtent);
		// The centres and the radii are matched by position, top first, so both arrays must keep
		// the same order.
		const btVector3 centres[2] = { btVector3(0, halfHeight, 0), btVector3(0, -halfHeight, 0) };
		const btScalar radii[2] = { top, bottom };
		return { std::make_unique<btMultiSphereShape>(centres, radii, 2), TaperedCapsuleVolume(top, bottom, halfHeight) };
	}

	// The hull of two rings of points; 32 segments keep its volume within 1% of the solid's.
	BuiltShape MakeTaperedCylinder(float top, float bottom, float halfHeight)
	{
		top = std::max(top, MinExtent);
		bottom = std::max(bottom, MinExtent);
		halfHeight = std::max(halfHeight, MinExtent);
		constexpr int Segments = 32;
		auto hull = std::make_unique<btConvexHullShape>();
		for (int i = 0; i < Segments; ++i)
		{
			const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(Segments);
			// Passing false puts off the bounds update for each point; recalcLocalAabb after the
			// loop does it once and must not be left out.
			hull->addPoint(btVector3(top * std::cos(angle), halfHeight, top * std::sin(angle)), false);
			hull->addPoint(btVector3(bottom * std::cos(angle), -halfHeight, bottom * std::sin(angle)), false);
		}
		hull->recalcLocalAabb();
		// A hull's margin grows it outwards, so it stays at the hull tolerance.
		hull->setMargin(HullMargin);
		return { std::move(hull), FrustumVolume(top, bottom, halfHeight) };
	}

	// Volume of a hull from its faces; zero for a flat or degenerate hull.
	float HullVolume(const btConvexHullComputer& hull)
	{
		// Fewer than four vertices cannot enclose a volume, and an empty hull has no vertex to use
		// as the apex below.
		if (hull.vertices.size() < 4)
			return 0.0f;
		// Each face is cut into triangles, and each triangle forms a tetrahedron with this vertex.
		// The signed volumes add up to the hull's; faces that contain the apex add nothing.
		const btVector3 apex = hull.vertices[0];
		float volume = 0.0f;
		for (int f = 0; f < hull.faces.size(); ++f)
		{
			const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
			const btVector3 a = hull.vertices[first->getSourceVertex()];
			// Walks the face as a fan from its first corner and stops at the edge that returns
			// there. A face 0-1-2-3 gives the edges 1-2 and 2-3, so the triangles 0-1-2 and 0-2-3.
			for (const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace(); edge->getTargetVertex() != first->getSourceVertex(); edge = edge->getNextEdgeOfFace())
			{
				const btVector3 b = hull.vertices[edge->getSourceVertex()];
				const btVector3 c = hull.vertices[edge->getTargetVertex()];
				volume += (a - apex).dot((b - apex).cross(c - apex)) / 6.0f;
			}
		}
		// The sign depends only on which way round the faces run, so it is dropped.
		return std::abs(volume);
	}

	BuiltShape MakeSubShape(const CompoundSubShape& sub)
	{
		// Types 1 to 3 read the radius, and 2 and 3 the half height as well; every other value
		// becomes a box and reads only HalfExtents.
		switch (sub.ShapeType)
		{
		case 1: return MakeSphere(sub.Radius);
		case 2: return MakeCapsule(sub.Radius, sub.HalfHeight);
		case 3: return MakeCylinder(sub.Radius, sub.HalfHeight);
		default: return MakeBox(sub.HalfExtents);
		}
	}

}

// Only friction and restitution are set; the other material fields keep their defaults. The
// builders of static-only bodies use it.
BodyMaterial3D BulletPhysicsWorld::Fixed(float friction, float restitution)
{
	BodyMaterial3D material;
	material.Friction = friction;
	material.Restitution = restitution;
	return material;
}

// Starts a shape list with one shape. The lists built here hold children first and the outermost
// shape last, an order WithOffset depends on.
BulletPhysicsWorld::ShapeList BulletPhysicsWorld::Listed(BuiltShape built)
{
	ShapeList list;
	list.Volume = built.Volume;
	list.Shapes.push_back(std::move(built.Shape));
	return list;
}

// Moves a shape away from the body's origin by wrapping it in a compound with a single child. A
// zero offset needs no wrapper, and the volume is the same either way.
BulletPhysicsWorld::ShapeList BulletPhysicsWorld::WithOffset(ShapeList list, const glm::vec3& offset)
{
	if (offset == glm::vec3(0.0f))
		return list;
	auto wrapper = std::make_unique<btCompoundShape>(false, 1);
	// The compound keeps a bare pointer to its child and does not own it, so the child has to stay
	// in the list beside it. Moving the unique_ptr around does not move the shape itself.
	wrapper->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(offset)), list.Shapes.back().get());
	list.Shapes.push_back(std::move(wrapper));
	return list;
}

// This and the five builders after it share one path: make the shape with its sizes raised to the
// minimum, list it, shift it by the offset, and hand the list with its volume to CreateBody.
int32_t BulletPhysicsWorld::CreateBoxBody(uint32_t type, const glm::vec3& halfExtents, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	return CreateBody(type, WithOffset(Listed(MakeBox(halfExtents)), offset), position, rotation, material);
}

int32_t BulletPhysicsWorld::CreateSphereBody(uint32_t type, float radius, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	return CreateBody(type, WithOffset(Listed(MakeSphere(radius)), offset), position, rotation, material);
}

int32_t BulletPhysicsWorld::CreateCapsuleBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	return CreateBody(type, WithOffset(Listed(MakeCapsule(radius, halfHeight)), offset), position, rotation, material);
}

int32_t BulletPhysicsWorld::CreateCylinderBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	return CreateBody(type, WithOffset(Listed(MakeCylinder(radius, halfHeight)), offset), position, rotation, material);
}

int32_t BulletPhysicsWorld::CreateTaperedCapsuleBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	return CreateBody(type, WithOffset(Listed(MakeTaperedCapsule(topRadius, bottomRadius, halfHeight)), offset), position, rotation, material);
}

int32_t BulletPhysicsWorld::CreateTaperedCylinderBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	return CreateBody(type, WithOffset(Listed(MakeTaperedCylinder(topRadius, bottomRadius, halfHeight)), offset), position, rotation, material);
}

int32_t BulletPhysicsWorld::CreateConvexHullBody(uint32_t type, const std::vector<glm::vec3>& points, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	if (points.size() < 4)
		return -1;
	// The scale goes into the points before the hull is computed, so the volume is that of the
	// scaled shape; a zero scale on one axis flattens it and the body is refused.
	std::vector<btScalar> coordinates;
	coordinates.reserve(points.size() * 3);
	for (const glm::vec3& point : points)
		for (int i = 0; i < 3; ++i)
			coordinates.push_back(point[i] * scale[i]);
	btConvexHullComputer computer;
	computer.compute(coordinates.data(), int(3 * sizeof(btScalar)), int(points.size()), 0.0f, 0.0f);
	// The volume check also turns away flat point sets and NaN results. A cube with sides of
	// 0.0005 has a volume of 1.25e-10 and is too small.
	const float volume = HullVolume(computer);
	if (!(volume > 1e-9f))
		return -1;
	// Built from the computed hull's vertices rather than the input, so points inside the hull are
	// left out.
	auto hull = std::make_unique<btConvexHullShape>();
	for (int i = 0; i < computer.vertices.size(); ++i)
		hull->addPoint(computer.vertices[i], false);
	hull->recalcLocalAabb();
	hull->setMargin(HullMargin);
	return CreateBody(type, Listed(BuiltShape{ std::move(hull), volume }), position, rotation, material);
}

// The body type passed in is ignored: a mesh body is always static, and its volume is given as
// zero. Returns -1 when no usable triangle is left.
int32_t BulletPhysicsWorld::CreateMeshBody(uint32_t, const std::vector<glm::vec3>& vertices, const std::vector<uint32_t>& indices, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution)
{
	if (vertices.empty() || indices.size() < 3)
		return -1;
	auto mesh = std::make_unique<btTriangleMesh>(true, false);
	std::set<std::array<uint32_t, 3>> seen;
	// Leftover indices that do not fill a triangle are ignored: 8 indices give two triangles.
	for (size_t i = 0; i + 3 <= indices.size(); i += 3)
	{
		const uint32_t corner[3] = { indices[i], indices[i + 1], indices[i + 2] };
		// Indices past the vertices come from damaged data: such a triangle is dropped.
		if (corner[0] >= vertices.size() || corner[1] >= vertices.size() || corner[2] >= vertices.size())
			continue;
		const glm::vec3 a = vertices[corner[0]] * scale, b = vertices[corner[1]] * scale, c = vertices[corner[2]] * scale;
		// The cross product's length is twice the triangle's area, so this drops triangles that
		// have collapsed to a line or a point, including through the scale.
		if (glm::length(glm::cross(b - a, c - a)) <= 1e-12f)
			continue;
		// The same triangle twice, in any winding order, counts once.
		std::array<uint32_t, 3> key = { corner[0], corner[1], corner[2] };
		// Sorting gives one key for all orders: (4, 7, 2) and (2, 4, 7) both become (2, 4, 7).
		// Only the key is sorted; the triangle keeps its own winding.
		std::sort(key.begin(), key.end());
		if (!seen.insert(key).second)
			continue;
		mesh->addTriangle(ToBt(a), ToBt(b), ToBt(c));
	}
	if (mesh->getNumTriangles() == 0)
		return -1;
	const int32_t id = CreateBody(BodyType3D::Static, Listed(BuiltShape{ std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true), 0.0f }), position, rotation, Fixed(friction, restitution));
	// The BVH shape reads its triangles through a bare pointer to the mesh, so the body record
	// takes the mesh over and must keep it as long as the shape is in use.
	if (id >= 0)
		m_Bodies[id]->Mesh = std::move(mesh);
	return id;
}

int32_t BulletPhysicsWorld::CreateHeightFieldBody(uint32_t, const float* samples, uint32_t sampleCount, const glm::vec3& offset, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution)
{
	if (!samples || sampleCount < 2)
		return -1;
	// The samples form a square grid of sampleCount * sampleCount heights. They are copied because
	// Bullet reads them in place; widening to size_t first keeps a count of 65536 from wrapping to
	// zero.
	std::vector<float> heights(samples, samples + size_t(sampleCount) * sampleCount);
	// One sample at infinity would centre the whole field there: such samples take the lowest
	// finite height.
	float minHeight = INFINITY, maxHeight = -INFINITY;
	for (float height : heights)
		if (std::isfinite(height))
		{
			minHeight = std::min(minHeight, height);
			maxHeight = std::max(maxHeight, height);
		}
	// Still true only when no finite sample was found, as the limits then keep their starting
	// infinities.
	if (minHeight > maxHeight)
		return -1;
	for (float& height : heights)
		if (!std::isfinite(height))
			height = minHeight;
	auto field = std::make_unique<btHeightfieldTerrainShape>(int(sampleCount), int(sampleCount), heights.data(), minHeight, maxHeight, 1, false);
	field->setLocalScaling(ToBt(scale));
	// Bullet centres a height field on its bounds; ours start at the offset.
	const float half = float(sampleCount - 1) * 0.5f;
	// Adding the centre back puts the first sample at the offset. With 5 samples a side, heights 0
	// to 10 and scale 1, the centre lies at offset + (2, 5, 2).
	const glm::vec3 centre = offset + scale * glm::vec3(half, 0.5f * (minHeight + maxHeight), half);
	auto placed = WithOffset(Listed(BuiltShape{ std::move(field), 0.0f }), centre);
	const int32_t id = CreateBody(BodyType3D::Static, std::move(placed), position, rotation, Fixed(friction, restitution));
	// Moving the vector hands over its buffer without copying it, so the pointer given to the
	// shape stays valid. Copying here instead would leave the shape reading freed memory.
	if (id >= 0)
		m_Bodies[id]->Heights = std::move(heights);
	return id;
}

int32_t BulletPhysicsWorld::CreatePlaneBody(const glm::vec3& normal, const glm::vec3& point, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution)
{
	const float length = glm::length(normal);
	const glm::vec3 unit = length > 1e-6f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
	// A slab one unit deep under the surface, 1000 units out from the point: as far as the
	// plane reaches, with a solid side that the solver can push out of.
	glm::vec3 tangent = std::abs(unit.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
	// The helper axis must not run along the normal, or the cross product would be zero and could
	// not be normalised; hence X is used when the normal is nearly vertical.
	tangent = glm::normalize(glm::cross(tangent, unit));
	const glm::vec3 bitangent = glm::cross(unit, tangent);
	BuiltShape slab = MakeBox(glm::vec3(PlaneHalfExtent, 0.5f, PlaneHalfExtent));
	auto compound = std::make_unique<btCompoundShape>(false, 1);
	btMatrix3x3 basis(tangent.x, unit.x, bitangent.x, tangent.y, unit.y, bitangent.y, tangent.z, unit.z, bitangent.z);
	// The slab's half thickness is 0.5, so setting its centre that far below the point brings its
	// upper face level with the point.
	compound->addChildShape(btTransform(basis, ToBt(point - unit * 0.5f)), slab.Shape.get());
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	shapes.push_back(std::move(slab.Shape));
	// The compound goes in last, after the child it points to. The slab's own volume is not passed
	// on, as the body is static.
	shapes.push_back(std::move(compound));
	return CreateBody(BodyType3D::Static, { std::move(shapes), 0.0f }, position, rotation, Fixed(friction, restitution));
}

int32_t BulletPhysicsWorld::CreateCompoundBody(uint32_t type, const std::vector<CompoundSubShape>& subShapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	auto compound = std::make_unique<btCompoundShape>(true, int(subShapes.size()));
	float volume = 0.0f;
	for (const CompoundSubShape& sub : subShapes)
	{
		BuiltShape built = MakeSubShape(sub);
		compound->addChildShape(btTransform(ToBt(sub.Rotation), ToBt(sub.Offset)), built.Shape.get());
		// Volumes are simply added, so space shared by overlapping children counts once for each
		// of them: two boxes of volume 1 give 2 however they lie.
		volume += built.Volume;
		shapes.push_back(std::move(built.Shape));
	}
	if (shapes.empty())
		return -1;
	// Added after its children to keep the outermost shape last; an empty list has already
	// returned -1.
	shapes.push_back(std::move(compound));
	return CreateBody(type, { std::move(shapes), volume }, position, rotation, material);
}

}
