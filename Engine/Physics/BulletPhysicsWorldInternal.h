#pragma once

// The 3D physics world over Bullet, shared by its sources (Bullet*.cpp, one per concept) and
// included by nothing else. What Bullet lacks is ours: the layer table and joined-pair filter
// in one overlap filter, contact enter and exit per body pair from the manifolds, mass from volume
// and density, speed limits, a min/max distance joint and the swept characters.
#include "Physics/PhysicsWorld.h"
#include "Physics/SweptCharacter.h"

#include <btBulletDynamicsCommon.h>

#include <bit>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Zelvane::BulletInternal {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline uint64_t PairKey(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a; }

// Broad-phase proxies carry their object layer as one filter bit.
inline uint16_t LayerOf(const btBroadphaseProxy* proxy)
{
	return uint16_t(std::countr_zero(uint32_t(uint16_t(proxy->m_collisionFilterGroup))));
}
inline int LayerGroup(uint16_t layer) { return 1 << layer; }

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

inline const BodyRecord* RecordOf(const btCollisionObject* object) { return static_cast<const BodyRecord*>(object->getUserPointer()); }

struct OverlapFilter : btOverlapFilterCallback
{
	std::unordered_set<uint64_t> JoinedPairs;

	bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

struct ContactPairEntry
{
	uint64_t UserDataA = 0;
	uint64_t UserDataB = 0;
	uint64_t Stamp = 0;
	bool IsTrigger = false;
};

// A shape with the volume that its mass is taken from.
struct BuiltShape
{
	std::unique_ptr<btCollisionShape> Shape;
	float Volume = 0.0f;
};

class BulletPhysicsWorld final : public PhysicsWorld
{
public:
	explicit BulletPhysicsWorld(const glm::vec3& gravity);
	~BulletPhysicsWorld() override { Shutdown(); }

	void Shutdown() override;
	void Step(float dt) override;
	void TakeContactEvents(std::vector<ContactEvent>& events) override;

	int32_t CreateBoxBody(uint32_t type, const glm::vec3& halfExtents, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateSphereBody(uint32_t type, float radius, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateCapsuleBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateCylinderBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateTaperedCapsuleBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateTaperedCylinderBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateConvexHullBody(uint32_t type, const std::vector<glm::vec3>& points, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;
	int32_t CreateMeshBody(uint32_t, const std::vector<glm::vec3>& vertices, const std::vector<uint32_t>& indices, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) override;
	int32_t CreateHeightFieldBody(uint32_t, const float* samples, uint32_t sampleCount, const glm::vec3& offset, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) override;
	int32_t CreatePlaneBody(const glm::vec3& normal, const glm::vec3& point, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) override;
	int32_t CreateCompoundBody(uint32_t type, const std::vector<CompoundSubShape>& subShapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) override;

	void CreateJoint(int32_t type, int32_t bodyA, int32_t bodyB, const glm::vec3& anchorA, const glm::vec3& anchorB, const glm::vec3& axis, float minDistance, float maxDistance, bool collideConnected) override;

	void DestroyBody(int32_t body) override;
	void AddForce(int32_t body, const glm::vec3& force) override;
	void AddImpulse(int32_t body, const glm::vec3& impulse) override;
	glm::vec3 GetLinearVelocity(int32_t body) const override;
	void SetLinearVelocity(int32_t body, const glm::vec3& velocity) override;
	glm::vec3 GetAngularVelocity(int32_t body) const override;
	void SetAngularVelocity(int32_t body, const glm::vec3& velocity) override;
	void SetGravityFactor(int32_t body, float factor) override;
	void SetBodyUserData(int32_t body, uint64_t userData) override;
	void GetBodyTransform(int32_t body, glm::vec3& position, glm::quat& rotation) const override;
	void SetBodyTransform(int32_t body, const glm::vec3& position, const glm::quat& rotation) override;
	void SetBodyEnabled(int32_t body, bool enabled) override;
	void SetBodyIsSensor(int32_t body, bool sensor) override;

	int32_t CreateCharacter(float radius, float halfHeight, const glm::vec3& shapeOffset, const glm::vec3& position, const glm::quat& rotation, float maxSlopeAngle, uint64_t userData) override;
	CharacterGroundState GetCharacterGroundState(int32_t character) const override;
	glm::vec3 GetCharacterPosition(int32_t character) const override;
	glm::vec3 GetCharacterVelocity(int32_t character) const override;
	void SetCharacterPosition(int32_t character, const glm::vec3& position) override;
	void SetCharacterVelocity(int32_t character, const glm::vec3& velocity) override;
	void SetCharacterEnabled(int32_t character, bool enabled) override;

	bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const override;
	uint32_t RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, std::vector<RaycastHit>& hits, const BodyUserFilter& filter) const override;
	bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const override;
	uint32_t OverlapSphere(const glm::vec3& center, float radius, std::vector<uint64_t>& userData, const BodyUserFilter& filter) const override;

private:
	struct ShapeList
	{
		std::vector<std::unique_ptr<btCollisionShape>> Shapes; // the body's shape is the last
		float Volume = 0.0f;
	};

	static BodyMaterial3D Fixed(float friction, float restitution);
	static ShapeList Listed(BuiltShape built);
	// An offset exactly zero keeps the shape as it is; any other wraps it.
	static ShapeList WithOffset(ShapeList list, const glm::vec3& offset);

	int32_t CreateBody(uint32_t type, ShapeList shapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material);
	void AddToWorld(BodyRecord& record);

	BodyRecord* Find(int32_t body) { return body >= 0 && size_t(body) < m_Bodies.size() ? m_Bodies[size_t(body)].get() : nullptr; }
	const BodyRecord* Find(int32_t body) const { return body >= 0 && size_t(body) < m_Bodies.size() ? m_Bodies[size_t(body)].get() : nullptr; }
	SweptCharacter* FindCharacter(int32_t character) { return character >= 0 && size_t(character) < m_Characters.size() ? m_Characters[size_t(character)].get() : nullptr; }
	const SweptCharacter* FindCharacter(int32_t character) const { return character >= 0 && size_t(character) < m_Characters.size() ? m_Characters[size_t(character)].get() : nullptr; }

	void MoveKinematicBodies(float dt);
	void ClampSpeeds();
	// A body pair touches while any of its manifolds (one per sub-shape pair) has a point in
	// contact; it enters on the first step that holds and exits on the first that does not.
	void TrackContacts();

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

}
