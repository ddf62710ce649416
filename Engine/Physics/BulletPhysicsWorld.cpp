// The 3D physics world over Bullet. What Bullet lacks is ours: the layer table and joined-pair
// filter in one overlap filter, contact enter and exit per body pair from the manifolds, mass
// from volume and density, speed limits, a min/max distance joint and the swept characters.
#include "Physics/PhysicsWorld.h"
#include "Physics/SweptCharacter.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Zelvane {

bool ObjectLayersCollide(uint16_t a, uint16_t b)
{
	if (a > PhysicsLayers::Moving || b > PhysicsLayers::Moving)
		return false;
	return a == PhysicsLayers::Moving || b == PhysicsLayers::Moving;
}

RayVector MakeRayVector(const glm::vec3& direction, float maxDistance)
{
	const float distance = std::isinf(maxDistance) ? 1e9f : maxDistance;
	const float length = glm::length(direction);
	const glm::vec3 unit = length > 1e-6f ? direction / length : glm::vec3(0.0f, 0.0f, -1.0f);
	return { unit * distance, distance };
}

namespace {

	constexpr float MinExtent = 0.01f;
	constexpr float BoxConvexRadius = 0.05f;
	constexpr float LinearDamping = 0.05f;
	constexpr float AngularDamping = 0.05f;
	constexpr float MaxLinearSpeed = 500.0f;
	constexpr float MaxAngularSpeed = 0.25f * std::numbers::pi_v<float> * 60.0f;
	constexpr float PlaneHalfExtent = 1000.0f;
	constexpr float HullMargin = 0.001f;
	// A manifold point this close counts as touching; Bullet keeps points up to 2 cm apart.
	constexpr float TouchDistance = 1e-3f;

	btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
	glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
	btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
	glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

	uint64_t PairKey(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a; }

	// Broad-phase proxies carry their object layer as one filter bit.
	uint16_t LayerOf(const btBroadphaseProxy* proxy)
	{
		return uint16_t(std::countr_zero(uint32_t(uint16_t(proxy->m_collisionFilterGroup))));
	}
	int LayerGroup(uint16_t layer) { return 1 << layer; }

	// A body of the world: the rigid body with every shape it owns.
	struct BodyRecord
	{
		explicit BodyRecord(const btRigidBody::btRigidBodyConstructionInfo& info) : Body(info) {}
		btRigidBody Body;
		std::vector<std::unique_ptr<btCollisionShape>> Shapes; // the body's shape is the last
		std::unique_ptr<btTriangleMesh> Mesh;
		std::vector<float> Heights;
		uint64_t UserData = 0;
		uint32_t SubGroup = 0;
		uint32_t Type = BodyType3D::Static;
		uint16_t Layer = PhysicsLayers::NonMoving;
		bool InWorld = false;
		// Kinematic bodies move by this each step; Bullet derives their velocity from the move.
		btVector3 KinematicLinear = btVector3(0, 0, 0);
		btVector3 KinematicAngular = btVector3(0, 0, 0);
	};

	const BodyRecord* RecordOf(const btCollisionObject* object) { return static_cast<const BodyRecord*>(object->getUserPointer()); }

	struct OverlapFilter : btOverlapFilterCallback
	{
		std::unordered_set<uint64_t> JoinedPairs;

		bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
		{
			if (!ObjectLayersCollide(LayerOf(a), LayerOf(b)))
				return false;
			const auto* objectA = static_cast<const btCollisionObject*>(a->m_clientObject);
			const auto* objectB = static_cast<const btCollisionObject*>(b->m_clientObject);
			// Kinematic bodies meet only bodies that move by forces.
			if (!objectA->hasContactResponse() && !objectB->hasContactResponse())
				return false;
			if (objectA->isStaticOrKinematicObject() && objectB->isStaticOrKinematicObject())
				return false;
			if (JoinedPairs.empty())
				return true;
			return !JoinedPairs.contains(PairKey(uint32_t(objectA->getUserIndex2()), uint32_t(objectB->getUserIndex2())));
		}
	};

	struct ContactPairEntry
	{
		uint64_t UserDataA = 0;
		uint64_t UserDataB = 0;
		uint64_t Stamp = 0;
		bool IsTrigger = false;
	};

	// Bullet keeps friction as a product and restitution as a product; ours combine as the
	// geometric mean and the larger value, so a bouncy ball bounces off any floor.
	btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) { return std::sqrt(a->getFriction() * b->getFriction()); }
	btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) { return std::max(a->getRestitution(), b->getRestitution()); }

	void InstallLibraryHooksOnce()
	{
		static std::once_flag once;
		std::call_once(once, [] {
			gCalculateCombinedFrictionCallback = &CombinedFriction;
			gCalculateCombinedRestitutionCallback = &CombinedRestitution;
		});
	}

	// Keeps the distance between two anchors within [Min, Max].
	class DistanceRangeConstraint final : public btTypedConstraint
	{
	public:
		DistanceRangeConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, float minDistance, float maxDistance)
			: btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB), m_Min(minDistance), m_Max(maxDistance)
		{
		}

		void getInfo1(btConstraintInfo1* info) override
		{
			info->m_numConstraintRows = 1;
			info->nub = 5;
		}

		// One row on the nearer limit. Inside the range its error is the whole gap over one
		// step, so it acts only when the bodies would pass the limit during this step.
		void getInfo2(btConstraintInfo2* info) override
		{
			const btVector3 worldA = m_rbA.getCenterOfMassTransform() * m_PivotA;
			const btVector3 worldB = m_rbB.getCenterOfMassTransform() * m_PivotB;
			btVector3 axis = worldB - worldA;
			const float distance = axis.length();
			axis = distance > 1e-6f ? axis / distance : btVector3(0, 1, 0);
			const btVector3 angularA = (worldA - m_rbA.getCenterOfMassPosition()).cross(axis);
			const btVector3 angularB = (worldB - m_rbB.getCenterOfMassPosition()).cross(axis);
			for (int i = 0; i < 3; ++i)
			{
				info->m_J1linearAxis[i] = axis[i];
				info->m_J1angularAxis[i] = angularA[i];
				if (info->m_J2linearAxis)
					info->m_J2linearAxis[i] = -axis[i];
				if (info->m_J2angularAxis)
					info->m_J2angularAxis[i] = -angularB[i];
			}
			const float correction = info->fps * info->erp;
			if (m_Min == m_Max)
			{
				info->m_constraintError[0] = correction * (distance - m_Max);
				return;
			}
			const bool nearMax = m_Max - distance < distance - m_Min;
			const float error = nearMax ? distance - m_Max : distance - m_Min;
			const bool violated = nearMax ? error > 0.0f : error < 0.0f;
			info->m_constraintError[0] = error * (violated ? correction : info->fps);
			// Positive impulses pull the anchors together, negative ones push them apart.
			info->m_lowerLimit[0] = nearMax ? 0.0f : -SIMD_INFINITY;
			info->m_upperLimit[0] = nearMax ? SIMD_INFINITY : 0.0f;
		}

		void setParam(int, btScalar, int) override {}
		btScalar getParam(int, int) const override { return 0.0f; }

	private:
		btVector3 m_PivotA;
		btVector3 m_PivotB;
		float m_Min;
		float m_Max;
	};

	float TaperedCapsuleVolume(float top, float bottom, float halfHeight)
	{
		const float pi = std::numbers::pi_v<float>;
		return pi * 2.0f * halfHeight / 3.0f * (top * top + top * bottom + bottom * bottom) + 2.0f / 3.0f * pi * (top * top * top + bottom * bottom * bottom);
	}

	float FrustumVolume(float top, float bottom, float halfHeight)
	{
		return std::numbers::pi_v<float> * 2.0f * halfHeight / 3.0f * (top * top + top * bottom + bottom * bottom);
	}

	// A shape with the volume that its mass is taken from.
	struct BuiltShape
	{
		std::unique_ptr<btCollisionShape> Shape;
		float Volume = 0.0f;
	};

	BuiltShape MakeBox(glm::vec3 halfExtents)
	{
		halfExtents = glm::max(halfExtents, glm::vec3(MinExtent));
		auto box = std::make_unique<btBoxShape>(ToBt(halfExtents));
		// Bullet keeps the margin inside the extents; it cannot be wider than the thinnest side.
		box->setMargin(std::min(BoxConvexRadius, std::min({ halfExtents.x, halfExtents.y, halfExtents.z })));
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
		return { std::make_unique<btCapsuleShape>(radius, 2.0f * halfHeight), TaperedCapsuleVolume(radius, radius, halfHeight) };
	}

	BuiltShape MakeCylinder(float radius, float halfHeight)
	{
		radius = std::max(radius, MinExtent);
		halfHeight = std::max(halfHeight, MinExtent);
		auto cylinder = std::make_unique<btCylinderShape>(btVector3(radius, halfHeight, radius));
		cylinder->setMargin(std::max(0.0f, std::min(0.05f, 0.5f * std::min(radius, halfHeight))));
		return { std::move(cylinder), FrustumVolume(radius, radius, halfHeight) };
	}

	// The hull of a sphere at each end.
	BuiltShape MakeTaperedCapsule(float top, float bottom, float halfHeight)
	{
		top = std::max(top, MinExtent);
		bottom = std::max(bottom, MinExtent);
		halfHeight = std::max(halfHeight, MinExtent);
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
		if (hull.vertices.size() < 4)
			return 0.0f;
		const btVector3 apex = hull.vertices[0];
		float volume = 0.0f;
		for (int f = 0; f < hull.faces.size(); ++f)
		{
			const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
			const btVector3 a = hull.vertices[first->getSourceVertex()];
			for (const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace(); edge->getTargetVertex() != first->getSourceVertex(); edge = edge->getNextEdgeOfFace())
			{
				const btVector3 b = hull.vertices[edge->getSourceVertex()];
				const btVector3 c = hull.vertices[edge->getTargetVertex()];
				volume += (a - apex).dot((b - apex).cross(c - apex)) / 6.0f;
			}
		}
		return std::abs(volume);
	}

	BuiltShape MakeSubShape(const CompoundSubShape& sub)
	{
		switch (sub.ShapeType)
		{
		case 1: return MakeSphere(sub.Radius);
		case 2: return MakeCapsule(sub.Radius, sub.HalfHeight);
		case 3: return MakeCylinder(sub.Radius, sub.HalfHeight);
		default: return MakeBox(sub.HalfExtents);
		}
	}

	template<typename Callback>
	struct UserFiltered : Callback
	{
		template<typename... Args>
		explicit UserFiltered(const BodyUserFilter& filter, Args&&... args) : Callback(std::forward<Args>(args)...), Filter(filter) {}

		bool needsCollision(btBroadphaseProxy* proxy) const override
		{
			const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
			const BodyRecord* record = RecordOf(object);
			return record && (!Filter || Filter(record->UserData));
		}

		const BodyUserFilter& Filter;
	};

	struct RayCandidate
	{
		float Fraction;
		const btCollisionObject* Object;
		btVector3 Normal;
	};

	// Every front-face hit of a ray. Bullet reports a ray that starts inside a convex shape
	// at fraction 0; that is the inside, not a surface, so it is dropped.
	struct RayCollector : btCollisionWorld::RayResultCallback
	{
		RayCollector(const btVector3& from, const btVector3& to, bool all) : From(from), To(to), All(all)
		{
			m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
		}

		btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
		{
			const btCollisionObject* object = result.m_collisionObject;
			const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
			if (normal.dot(To - From) >= 0.0f)
				return m_closestHitFraction;
			if (object->getCollisionShape()->isConvex() && result.m_hitFraction <= 0.0f)
				return m_closestHitFraction;
			if (All)
				Hits.push_back({ float(result.m_hitFraction), object, normal });
			else if (Hits.empty() || result.m_hitFraction < Hits[0].Fraction)
				Hits.assign(1, { float(result.m_hitFraction), object, normal });
			m_collisionObject = object;
			if (!All)
				m_closestHitFraction = result.m_hitFraction;
			return m_closestHitFraction;
		}

		btVector3 From;
		btVector3 To;
		bool All;
		std::vector<RayCandidate> Hits;
	};

	struct ContactCollector : btCollisionWorld::ContactResultCallback
	{
		btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper* b, int, int) override
		{
			if (point.getDistance() > 0.0f)
				return 0.0f;
			const bool queryIsA = a->getCollisionObject() == Query;
			Contacts.push_back({ queryIsA ? b->getCollisionObject() : a->getCollisionObject(), point.getDistance(),
				queryIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA(),
				queryIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB });
			return 0.0f;
		}

		struct Contact
		{
			const btCollisionObject* Object;
			float Distance;
			btVector3 PointOnBody; // on the other body
			btVector3 Normal;      // out of the other body, towards the query
		};
		const btCollisionObject* Query = nullptr;
		std::vector<Contact> Contacts;
	};

}

class BulletPhysicsWorld final : public PhysicsWorld
{
public:
	explicit BulletPhysicsWorld(const glm::vec3& gravity)
		: m_Dispatcher(&m_CollisionConfiguration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_CollisionConfiguration), m_Gravity(gravity)
	{
		InstallLibraryHooksOnce();
		m_World.setGravity(ToBt(gravity));
		m_World.getPairCache()->setOverlapFilterCallback(&m_Filter);
	}

	~BulletPhysicsWorld() override { Shutdown(); }

	void Shutdown() override
	{
		for (auto& joint : m_Joints)
			if (joint)
				m_World.removeConstraint(joint.get());
		m_Joints.clear();
		for (auto& character : m_Characters)
			DestroyBody(character->GetInnerBody()->getUserIndex());
		m_Characters.clear();
		m_CharacterEnabled.clear();
		for (size_t id = 0; id < m_Bodies.size(); ++id)
			DestroyBody(int32_t(id));
		m_Bodies.clear();
		m_Pairs.clear();
		m_Events.clear();
	}

	void Step(float dt) override
	{
		if (!(dt > 0.0f))
			return;
		MoveKinematicBodies(dt);
		m_World.stepSimulation(dt, 0, dt);
		ClampSpeeds();
		TrackContacts();
		for (size_t i = 0; i < m_Characters.size(); ++i)
			if (m_CharacterEnabled[i])
				m_Characters[i]->Update(dt, m_Gravity);
	}

	void TakeContactEvents(std::vector<ContactEvent>& events) override
	{
		if (&events != &m_Events)
			events.swap(m_Events);
		m_Events.clear();
	}

	int32_t CreateBoxBody(uint32_t type, const glm::vec3& halfExtents, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		return CreateBody(type, WithOffset(Listed(MakeBox(halfExtents)), offset), position, rotation, material);
	}
	int32_t CreateSphereBody(uint32_t type, float radius, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		return CreateBody(type, WithOffset(Listed(MakeSphere(radius)), offset), position, rotation, material);
	}
	int32_t CreateCapsuleBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		return CreateBody(type, WithOffset(Listed(MakeCapsule(radius, halfHeight)), offset), position, rotation, material);
	}
	int32_t CreateCylinderBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		return CreateBody(type, WithOffset(Listed(MakeCylinder(radius, halfHeight)), offset), position, rotation, material);
	}
	int32_t CreateTaperedCapsuleBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		return CreateBody(type, WithOffset(Listed(MakeTaperedCapsule(topRadius, bottomRadius, halfHeight)), offset), position, rotation, material);
	}
	int32_t CreateTaperedCylinderBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		return CreateBody(type, WithOffset(Listed(MakeTaperedCylinder(topRadius, bottomRadius, halfHeight)), offset), position, rotation, material);
	}

	int32_t CreateConvexHullBody(uint32_t type, const std::vector<glm::vec3>& points, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		if (points.size() < 4)
			return -1;
		std::vector<btScalar> coordinates;
		coordinates.reserve(points.size() * 3);
		for (const glm::vec3& point : points)
			for (int i = 0; i < 3; ++i)
				coordinates.push_back(point[i] * scale[i]);
		btConvexHullComputer computer;
		computer.compute(coordinates.data(), int(3 * sizeof(btScalar)), int(points.size()), 0.0f, 0.0f);
		const float volume = HullVolume(computer);
		if (!(volume > 1e-9f))
			return -1;
		auto hull = std::make_unique<btConvexHullShape>();
		for (int i = 0; i < computer.vertices.size(); ++i)
			hull->addPoint(computer.vertices[i], false);
		hull->recalcLocalAabb();
		hull->setMargin(HullMargin);
		return CreateBody(type, Listed(BuiltShape{ std::move(hull), volume }), position, rotation, material);
	}

	int32_t CreateMeshBody(uint32_t, const std::vector<glm::vec3>& vertices, const std::vector<uint32_t>& indices, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) override
	{
		if (vertices.empty() || indices.size() < 3)
			return -1;
		auto mesh = std::make_unique<btTriangleMesh>(true, false);
		std::set<std::array<uint32_t, 3>> seen;
		for (size_t i = 0; i + 3 <= indices.size(); i += 3)
		{
			const uint32_t corner[3] = { indices[i], indices[i + 1], indices[i + 2] };
			// Indices past the vertices come from damaged data: such a triangle is dropped.
			if (corner[0] >= vertices.size() || corner[1] >= vertices.size() || corner[2] >= vertices.size())
				continue;
			const glm::vec3 a = vertices[corner[0]] * scale, b = vertices[corner[1]] * scale, c = vertices[corner[2]] * scale;
			if (glm::length(glm::cross(b - a, c - a)) <= 1e-12f)
				continue;
			// The same triangle twice, in any winding order, counts once.
			std::array<uint32_t, 3> key = { corner[0], corner[1], corner[2] };
			std::sort(key.begin(), key.end());
			if (!seen.insert(key).second)
				continue;
			mesh->addTriangle(ToBt(a), ToBt(b), ToBt(c));
		}
		if (mesh->getNumTriangles() == 0)
			return -1;
		const int32_t id = CreateBody(BodyType3D::Static, Listed(BuiltShape{ std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true), 0.0f }), position, rotation, Fixed(friction, restitution));
		if (id >= 0)
			m_Bodies[id]->Mesh = std::move(mesh);
		return id;
	}

	int32_t CreateHeightFieldBody(uint32_t, const float* samples, uint32_t sampleCount, const glm::vec3& offset, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) override
	{
		if (!samples || sampleCount < 4 || sampleCount % 2 != 0)
			return -1;
		std::vector<float> heights(samples, samples + size_t(sampleCount) * sampleCount);
		const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
		const float minHeight = *low, maxHeight = *high;
		auto field = std::make_unique<btHeightfieldTerrainShape>(int(sampleCount), int(sampleCount), heights.data(), minHeight, maxHeight, 1, false);
		field->setLocalScaling(ToBt(scale));
		// Bullet centres a height field on its bounds; ours start at the offset.
		const float half = float(sampleCount - 1) * 0.5f;
		const glm::vec3 centre = offset + scale * glm::vec3(half, 0.5f * (minHeight + maxHeight), half);
		auto placed = WithOffset(Listed(BuiltShape{ std::move(field), 0.0f }), centre);
		const int32_t id = CreateBody(BodyType3D::Static, std::move(placed), position, rotation, Fixed(friction, restitution));
		if (id >= 0)
			m_Bodies[id]->Heights = std::move(heights);
		return id;
	}

	int32_t CreatePlaneBody(const glm::vec3& normal, const glm::vec3& point, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) override
	{
		const float length = glm::length(normal);
		const glm::vec3 unit = length > 1e-6f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
		// A slab one unit deep under the surface, 1000 units out from the point: as far as the
		// plane reaches, with a solid side that the solver can push out of.
		glm::vec3 tangent = std::abs(unit.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
		tangent = glm::normalize(glm::cross(tangent, unit));
		const glm::vec3 bitangent = glm::cross(unit, tangent);
		BuiltShape slab = MakeBox(glm::vec3(PlaneHalfExtent, 0.5f, PlaneHalfExtent));
		auto compound = std::make_unique<btCompoundShape>(false, 1);
		btMatrix3x3 basis(tangent.x, unit.x, bitangent.x, tangent.y, unit.y, bitangent.y, tangent.z, unit.z, bitangent.z);
		compound->addChildShape(btTransform(basis, ToBt(point - unit * 0.5f)), slab.Shape.get());
		std::vector<std::unique_ptr<btCollisionShape>> shapes;
		shapes.push_back(std::move(slab.Shape));
		shapes.push_back(std::move(compound));
		return CreateBody(BodyType3D::Static, { std::move(shapes), 0.0f }, position, rotation, Fixed(friction, restitution));
	}

	int32_t CreateCompoundBody(uint32_t type, const std::vector<CompoundSubShape>& subShapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override
	{
		std::vector<std::unique_ptr<btCollisionShape>> shapes;
		auto compound = std::make_unique<btCompoundShape>(true, int(subShapes.size()));
		float volume = 0.0f;
		for (const CompoundSubShape& sub : subShapes)
		{
			BuiltShape built = MakeSubShape(sub);
			compound->addChildShape(btTransform(ToBt(sub.Rotation), ToBt(sub.Offset)), built.Shape.get());
			volume += built.Volume;
			shapes.push_back(std::move(built.Shape));
		}
		if (shapes.empty())
			return -1;
		shapes.push_back(std::move(compound));
		return CreateBody(type, { std::move(shapes), volume }, position, rotation, material);
	}

	void CreateJoint(int32_t type, int32_t bodyA, int32_t bodyB, const glm::vec3& anchorA, const glm::vec3& anchorB, const glm::vec3& axis, float minDistance, float maxDistance, bool collideConnected) override
	{
		BodyRecord* a = Find(bodyA);
		BodyRecord* b = bodyB == -1 ? nullptr : Find(bodyB);
		if (!a || (bodyB != -1 && !b))
			return;
		btRigidBody& rigidA = a->Body;
		btRigidBody& rigidB = b ? b->Body : btTypedConstraint::getFixedBody();
		const btTransform inverseA = rigidA.getCenterOfMassTransform().inverse();
		const btTransform inverseB = rigidB.getCenterOfMassTransform().inverse();
		std::unique_ptr<btTypedConstraint> joint;
		switch (type)
		{
		case 1:
			joint = std::make_unique<btPoint2PointConstraint>(rigidA, rigidB, inverseA * ToBt(anchorA), inverseB * ToBt(anchorA));
			break;
		case 2:
		{
			const float length = glm::length(axis);
			const glm::vec3 hinge = length > 1e-6f ? axis / length : glm::vec3(0, 1, 0);
			const glm::vec3 reference = std::abs(hinge.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
			const glm::vec3 normal = glm::normalize(glm::cross(reference, hinge));
			const glm::vec3 third = glm::cross(hinge, normal);
			// Bullet turns a hinge about the z axis of its frames.
			const btTransform frame(btMatrix3x3(normal.x, third.x, hinge.x, normal.y, third.y, hinge.y, normal.z, third.z, hinge.z), ToBt(anchorA));
			joint = std::make_unique<btHingeConstraint>(rigidA, rigidB, inverseA * frame, inverseB * frame);
			break;
		}
		case 3:
		{
			const glm::vec3 pointB = b ? anchorB : anchorA;
			const float distance = glm::distance(anchorA, pointB);
			if (minDistance < 0.0f && maxDistance < 0.0f)
				minDistance = maxDistance = distance;
			else if (minDistance < 0.0f)
				minDistance = std::min(distance, maxDistance);
			else if (maxDistance < 0.0f)
				maxDistance = std::max(distance, minDistance);
			maxDistance = std::max(minDistance, maxDistance);
			joint = std::make_unique<DistanceRangeConstraint>(rigidA, rigidB, inverseA * ToBt(anchorA), inverseB * ToBt(pointB), minDistance, maxDistance);
			break;
		}
		default:
		{
			const btTransform frame(btQuaternion::getIdentity(), 0.5f * (rigidA.getCenterOfMassPosition() + (b ? rigidB.getCenterOfMassPosition() : rigidA.getCenterOfMassPosition())));
			joint = std::make_unique<btFixedConstraint>(rigidA, rigidB, inverseA * frame, inverseB * frame);
			break;
		}
		}
		if (!collideConnected && b)
		{
			m_Filter.JoinedPairs.insert(PairKey(a->SubGroup, b->SubGroup));
			// A pair that already overlaps stays cached in the broad phase until taken out.
			if (a->Body.getBroadphaseHandle() && b->Body.getBroadphaseHandle())
				m_World.getPairCache()->removeOverlappingPair(a->Body.getBroadphaseHandle(), b->Body.getBroadphaseHandle(), &m_Dispatcher);
		}
		m_World.addConstraint(joint.get(), false);
		m_Joints.push_back(std::move(joint));
	}

	void DestroyBody(int32_t body) override
	{
		BodyRecord* record = Find(body);
		if (!record)
			return;
		// Joints on the body would point at freed memory: they go with it.
		for (auto& joint : m_Joints)
			if (joint && (&joint->getRigidBodyA() == &record->Body || &joint->getRigidBodyB() == &record->Body))
			{
				m_World.removeConstraint(joint.get());
				joint.reset();
			}
		if (record->InWorld)
			m_World.removeRigidBody(&record->Body);
		m_Bodies[size_t(body)].reset();
		--m_LiveBodies;
	}

	void AddForce(int32_t body, const glm::vec3& force) override
	{
		if (BodyRecord* record = Find(body))
		{
			record->Body.applyCentralForce(ToBt(force));
			record->Body.activate(true);
		}
	}

	void AddImpulse(int32_t body, const glm::vec3& impulse) override
	{
		if (BodyRecord* record = Find(body))
		{
			record->Body.applyCentralImpulse(ToBt(impulse));
			record->Body.activate(true);
		}
	}

	glm::vec3 GetLinearVelocity(int32_t body) const override
	{
		const BodyRecord* record = Find(body);
		return record ? ToGlm(record->Body.getLinearVelocity()) : glm::vec3(0.0f);
	}

	void SetLinearVelocity(int32_t body, const glm::vec3& velocity) override
	{
		BodyRecord* record = Find(body);
		if (!record || record->Type == BodyType3D::Static)
			return;
		record->Body.setLinearVelocity(ToBt(velocity));
		record->KinematicLinear = ToBt(velocity);
		record->Body.activate(true);
	}

	glm::vec3 GetAngularVelocity(int32_t body) const override
	{
		const BodyRecord* record = Find(body);
		return record ? ToGlm(record->Body.getAngularVelocity()) : glm::vec3(0.0f);
	}

	void SetAngularVelocity(int32_t body, const glm::vec3& velocity) override
	{
		BodyRecord* record = Find(body);
		if (!record || record->Type == BodyType3D::Static)
			return;
		record->Body.setAngularVelocity(ToBt(velocity) * record->Body.getAngularFactor());
		record->KinematicAngular = ToBt(velocity);
	}

	void SetGravityFactor(int32_t body, float factor) override
	{
		if (BodyRecord* record = Find(body); record && record->Type == BodyType3D::Dynamic)
		{
			record->Body.setFlags(record->Body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
			record->Body.setGravity(ToBt(m_Gravity * factor));
		}
	}

	void SetBodyUserData(int32_t body, uint64_t userData) override
	{
		if (BodyRecord* record = Find(body))
			record->UserData = userData;
	}

	void GetBodyTransform(int32_t body, glm::vec3& position, glm::quat& rotation) const override
	{
		if (const BodyRecord* record = Find(body))
		{
			position = ToGlm(record->Body.getWorldTransform().getOrigin());
			rotation = ToGlm(record->Body.getWorldTransform().getRotation());
		}
	}

	void SetBodyTransform(int32_t body, const glm::vec3& position, const glm::quat& rotation) override
	{
		BodyRecord* record = Find(body);
		if (!record)
			return;
		const btTransform transform(ToBt(rotation), ToBt(position));
		record->Body.setWorldTransform(transform);
		record->Body.setInterpolationWorldTransform(transform);
		if (record->InWorld)
			m_World.updateSingleAabb(&record->Body);
		record->Body.activate(true);
	}

	void SetBodyEnabled(int32_t body, bool enabled) override
	{
		BodyRecord* record = Find(body);
		if (!record || record->InWorld == enabled)
			return;
		if (enabled)
			AddToWorld(*record);
		else
		{
			m_World.removeRigidBody(&record->Body);
			record->InWorld = false;
		}
	}

	void SetBodyIsSensor(int32_t body, bool sensor) override
	{
		if (BodyRecord* record = Find(body))
		{
			const int flags = record->Body.getCollisionFlags();
			record->Body.setCollisionFlags(sensor ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
		}
	}

	int32_t CreateCharacter(float radius, float halfHeight, const glm::vec3& shapeOffset, const glm::vec3& position, const glm::quat& rotation, float maxSlopeAngle, uint64_t userData) override
	{
		SweptCharacter::Settings settings;
		settings.Radius = std::max(0.05f, radius);
		settings.HalfHeight = std::max(0.0f, halfHeight);
		settings.ShapeOffset = shapeOffset;
		settings.MaxSlopeAngle = maxSlopeAngle;
		BuiltShape capsule{ std::make_unique<btCapsuleShape>(settings.Radius, 2.0f * settings.HalfHeight), 0.0f };
		const int32_t inner = CreateBody(BodyType3D::Kinematic, WithOffset(Listed(std::move(capsule)), shapeOffset), position, rotation, BodyMaterial3D{});
		if (inner < 0)
			return -1;
		BodyRecord& record = *m_Bodies[size_t(inner)];
		record.UserData = userData;
		m_Characters.push_back(std::make_unique<SweptCharacter>(m_World, settings, position, rotation, &record.Body));
		m_CharacterEnabled.push_back(true);
		return int32_t(m_Characters.size() - 1);
	}

	CharacterGroundState GetCharacterGroundState(int32_t character) const override
	{
		const SweptCharacter* found = FindCharacter(character);
		return found ? found->GetGroundState() : CharacterGroundState::InAir;
	}

	glm::vec3 GetCharacterPosition(int32_t character) const override
	{
		const SweptCharacter* found = FindCharacter(character);
		return found ? found->GetPosition() : glm::vec3(0.0f);
	}

	glm::vec3 GetCharacterVelocity(int32_t character) const override
	{
		const SweptCharacter* found = FindCharacter(character);
		return found ? found->GetVelocity() : glm::vec3(0.0f);
	}

	void SetCharacterPosition(int32_t character, const glm::vec3& position) override
	{
		if (SweptCharacter* found = FindCharacter(character))
			found->SetPosition(position);
	}

	void SetCharacterVelocity(int32_t character, const glm::vec3& velocity) override
	{
		if (SweptCharacter* found = FindCharacter(character))
			found->SetVelocity(velocity);
	}

	void SetCharacterEnabled(int32_t character, bool enabled) override
	{
		SweptCharacter* found = FindCharacter(character);
		if (!found || m_CharacterEnabled[size_t(character)] == enabled)
			return;
		m_CharacterEnabled[size_t(character)] = enabled;
		if (enabled)
			found->SetPosition(found->GetPosition());
		SetBodyEnabled(found->GetInnerBody()->getUserIndex(), enabled);
	}

	bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const override
	{
		const RayVector ray = MakeRayVector(direction, maxDistance);
		UserFiltered<RayCollector> collector(filter, ToBt(origin), ToBt(origin + ray.Vector), false);
		m_World.rayTest(collector.From, collector.To, collector);
		if (collector.Hits.empty())
			return false;
		hit = MakeHit(collector.Hits[0], origin, ray);
		return true;
	}

	uint32_t RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, std::vector<RaycastHit>& hits, const BodyUserFilter& filter) const override
	{
		hits.clear();
		const RayVector ray = MakeRayVector(direction, maxDistance);
		UserFiltered<RayCollector> collector(filter, ToBt(origin), ToBt(origin + ray.Vector), true);
		m_World.rayTest(collector.From, collector.To, collector);
		std::sort(collector.Hits.begin(), collector.Hits.end(), [](const RayCandidate& a, const RayCandidate& b) { return a.Fraction < b.Fraction; });
		for (const RayCandidate& candidate : collector.Hits)
			hits.push_back(MakeHit(candidate, origin, ray));
		return uint32_t(hits.size());
	}

	bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const override
	{
		if (!(radius > 0.0f))
			return false;
		const RayVector ray = MakeRayVector(direction, maxDistance);
		btSphereShape sphere(radius);
		// Bodies the sphere already overlaps come first, the deepest of them.
		std::vector<ContactCollector::Contact> overlaps = Overlaps(sphere, origin, filter);
		if (!overlaps.empty())
		{
			const auto deepest = std::min_element(overlaps.begin(), overlaps.end(), [](const auto& a, const auto& b) { return a.Distance < b.Distance; });
			hit.EntityID = RecordOf(deepest->Object)->UserData;
			hit.Point = ToGlm(deepest->PointOnBody);
			hit.Normal = glm::normalize(ToGlm(deepest->Normal));
			hit.Distance = 0.0f;
			return true;
		}
		const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
		const btTransform to(btQuaternion::getIdentity(), ToBt(origin + ray.Vector));
		UserFiltered<btCollisionWorld::ClosestConvexResultCallback> callback(filter, from.getOrigin(), to.getOrigin());
		m_World.convexSweepTest(&sphere, from, to, callback);
		if (!callback.hasHit())
			return false;
		hit.EntityID = RecordOf(callback.m_hitCollisionObject)->UserData;
		hit.Point = ToGlm(callback.m_hitPointWorld);
		hit.Normal = glm::normalize(ToGlm(callback.m_hitNormalWorld));
		hit.Distance = float(callback.m_closestHitFraction) * ray.Distance;
		return true;
	}

	uint32_t OverlapSphere(const glm::vec3& center, float radius, std::vector<uint64_t>& userData, const BodyUserFilter& filter) const override
	{
		userData.clear();
		if (!(radius > 0.0f))
			return 0;
		btSphereShape sphere(radius);
		std::vector<const btCollisionObject*> seen;
		for (const ContactCollector::Contact& contact : Overlaps(sphere, center, filter))
			if (std::find(seen.begin(), seen.end(), contact.Object) == seen.end())
			{
				seen.push_back(contact.Object);
				userData.push_back(RecordOf(contact.Object)->UserData);
			}
		return uint32_t(userData.size());
	}

private:
	struct ShapeList
	{
		std::vector<std::unique_ptr<btCollisionShape>> Shapes; // the body's shape is the last
		float Volume = 0.0f;
	};

	static BodyMaterial3D Fixed(float friction, float restitution)
	{
		BodyMaterial3D material;
		material.Friction = friction;
		material.Restitution = restitution;
		return material;
	}

	static ShapeList Listed(BuiltShape built)
	{
		ShapeList list;
		list.Volume = built.Volume;
		list.Shapes.push_back(std::move(built.Shape));
		return list;
	}

	// An offset exactly zero keeps the shape as it is; any other wraps it.
	static ShapeList WithOffset(ShapeList list, const glm::vec3& offset)
	{
		if (offset == glm::vec3(0.0f))
			return list;
		auto wrapper = std::make_unique<btCompoundShape>(false, 1);
		wrapper->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(offset)), list.Shapes.back().get());
		list.Shapes.push_back(std::move(wrapper));
		return list;
	}

	int32_t CreateBody(uint32_t type, ShapeList shapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
	{
		if (type != BodyType3D::Dynamic && type != BodyType3D::Kinematic)
			type = BodyType3D::Static;
		if (m_LiveBodies >= MaxBodies)
			return -1;
		btCollisionShape* shape = shapes.Shapes.back().get();
		float mass = 0.0f;
		btVector3 inertia(0, 0, 0);
		if (type == BodyType3D::Dynamic)
		{
			mass = std::max(shapes.Volume * material.Density, 1e-6f);
			shape->calculateLocalInertia(mass, inertia);
		}
		btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
		info.m_startWorldTransform = btTransform(ToBt(rotation), ToBt(position));
		info.m_friction = material.Friction;
		info.m_restitution = material.Restitution;
		info.m_linearDamping = LinearDamping;
		info.m_angularDamping = AngularDamping;
		auto record = std::make_unique<BodyRecord>(info);
		record->Shapes = std::move(shapes.Shapes);
		record->Type = type;
		record->Layer = type == BodyType3D::Static ? PhysicsLayers::NonMoving : PhysicsLayers::Moving;
		record->SubGroup = m_NextSubGroup++;
		btRigidBody& body = record->Body;
		body.setUserPointer(record.get());
		body.setUserIndex(int(m_Bodies.size()));
		body.setUserIndex2(int(record->SubGroup));
		if (type == BodyType3D::Kinematic)
		{
			body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
			body.setActivationState(DISABLE_DEACTIVATION);
		}
		if (type == BodyType3D::Dynamic)
		{
			body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
			body.setGravity(ToBt(m_Gravity * material.GravityFactor));
			if (material.FixedRotation)
				body.setAngularFactor(0.0f);
		}
		AddToWorld(*record);
		m_Bodies.push_back(std::move(record));
		++m_LiveBodies;
		return int32_t(m_Bodies.size() - 1);
	}

	void AddToWorld(BodyRecord& record)
	{
		m_World.addRigidBody(&record.Body, LayerGroup(record.Layer), -1);
		if (record.Type != BodyType3D::Static)
			record.Body.activate(true);
		record.InWorld = true;
	}

	BodyRecord* Find(int32_t body) { return body >= 0 && size_t(body) < m_Bodies.size() ? m_Bodies[size_t(body)].get() : nullptr; }
	const BodyRecord* Find(int32_t body) const { return body >= 0 && size_t(body) < m_Bodies.size() ? m_Bodies[size_t(body)].get() : nullptr; }
	SweptCharacter* FindCharacter(int32_t character) { return character >= 0 && size_t(character) < m_Characters.size() ? m_Characters[size_t(character)].get() : nullptr; }
	const SweptCharacter* FindCharacter(int32_t character) const { return character >= 0 && size_t(character) < m_Characters.size() ? m_Characters[size_t(character)].get() : nullptr; }

	static RaycastHit MakeHit(const RayCandidate& candidate, const glm::vec3& origin, const RayVector& ray)
	{
		RaycastHit hit;
		hit.EntityID = RecordOf(candidate.Object)->UserData;
		hit.Point = origin + ray.Vector * candidate.Fraction;
		hit.Normal = glm::normalize(ToGlm(candidate.Normal));
		hit.Distance = candidate.Fraction * ray.Distance;
		return hit;
	}

	std::vector<ContactCollector::Contact> Overlaps(btSphereShape& sphere, const glm::vec3& centre, const BodyUserFilter& filter) const
	{
		btCollisionObject query;
		query.setCollisionShape(&sphere);
		query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
		UserFiltered<ContactCollector> collector(filter);
		collector.Query = &query;
		const_cast<btDiscreteDynamicsWorld&>(m_World).contactTest(&query, collector);
		return std::move(collector.Contacts);
	}

	void MoveKinematicBodies(float dt)
	{
		btAlignedObjectArray<btRigidBody*>& bodies = m_World.getNonStaticRigidBodies();
		for (int i = 0; i < bodies.size(); ++i)
		{
			btRigidBody* body = bodies[i];
			if (!body->isKinematicObject())
				continue;
			const BodyRecord* record = RecordOf(body);
			if (record->KinematicLinear.isZero() && record->KinematicAngular.isZero())
				continue;
			btTransform next;
			btTransformUtil::integrateTransform(body->getWorldTransform(), record->KinematicLinear, record->KinematicAngular, dt, next);
			body->setWorldTransform(next);
		}
	}

	void ClampSpeeds()
	{
		btAlignedObjectArray<btRigidBody*>& bodies = m_World.getNonStaticRigidBodies();
		for (int i = 0; i < bodies.size(); ++i)
		{
			btRigidBody* body = bodies[i];
			if (body->isKinematicObject() || !body->isActive())
				continue;
			const float linear = body->getLinearVelocity().length2();
			if (linear > MaxLinearSpeed * MaxLinearSpeed)
				body->setLinearVelocity(body->getLinearVelocity() * (MaxLinearSpeed / std::sqrt(linear)));
			const float angular = body->getAngularVelocity().length2();
			if (angular > MaxAngularSpeed * MaxAngularSpeed)
				body->setAngularVelocity(body->getAngularVelocity() * (MaxAngularSpeed / std::sqrt(angular)));
		}
	}

	// A body pair touches while any of its manifolds (one per sub-shape pair) has a point in
	// contact; it enters on the first step that holds and exits on the first that does not.
	void TrackContacts()
	{
		++m_Stamp;
		const int count = m_Dispatcher.getNumManifolds();
		for (int i = 0; i < count; ++i)
		{
			const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(i);
			bool touching = false;
			for (int p = 0; p < manifold->getNumContacts() && !touching; ++p)
				touching = manifold->getContactPoint(p).getDistance() <= TouchDistance;
			if (!touching)
				continue;
			const btCollisionObject* a = manifold->getBody0();
			const btCollisionObject* b = manifold->getBody1();
			const uint64_t key = PairKey(uint32_t(a->getUserIndex()), uint32_t(b->getUserIndex()));
			auto [entry, inserted] = m_Pairs.try_emplace(key);
			entry->second.Stamp = m_Stamp;
			if (!inserted)
				continue;
			entry->second.UserDataA = RecordOf(a)->UserData;
			entry->second.UserDataB = RecordOf(b)->UserData;
			entry->second.IsTrigger = !a->hasContactResponse() || !b->hasContactResponse();
			m_Events.push_back({ entry->second.UserDataA, entry->second.UserDataB, entry->second.IsTrigger, true });
		}
		for (auto entry = m_Pairs.begin(); entry != m_Pairs.end();)
		{
			if (entry->second.Stamp == m_Stamp)
			{
				++entry;
				continue;
			}
			m_Events.push_back({ entry->second.UserDataA, entry->second.UserDataB, entry->second.IsTrigger, false });
			entry = m_Pairs.erase(entry);
		}
	}

	btDefaultCollisionConfiguration m_CollisionConfiguration;
	btCollisionDispatcher m_Dispatcher;
	btDbvtBroadphase m_Broadphase;
	btSequentialImpulseConstraintSolver m_Solver;
	btDiscreteDynamicsWorld m_World;
	OverlapFilter m_Filter;
	glm::vec3 m_Gravity;
	std::vector<std::unique_ptr<BodyRecord>> m_Bodies; // index = body id; ids are not reused
	uint32_t m_LiveBodies = 0;
	uint32_t m_NextSubGroup = 1;
	std::vector<std::unique_ptr<btTypedConstraint>> m_Joints;
	std::vector<std::unique_ptr<SweptCharacter>> m_Characters;
	std::vector<bool> m_CharacterEnabled;
	std::unordered_map<uint64_t, ContactPairEntry> m_Pairs;
	uint64_t m_Stamp = 0;
	std::vector<ContactEvent> m_Events;
};

std::unique_ptr<PhysicsWorld> PhysicsWorld::Init(const glm::vec3& gravity)
{
	return std::make_unique<BulletPhysicsWorld>(gravity);
}

}
