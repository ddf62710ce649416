#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Zelvane {

// Object layers: static bodies on NonMoving, everything that moves (and the characters' inner
// bodies) on Moving. NonMoving pairs never collide.
namespace PhysicsLayers {
	constexpr uint16_t NonMoving = 0;
	constexpr uint16_t Moving = 1;
}

// The layer table: whether bodies on layers a and b may collide. Layers other than the two
// collide with nothing.
bool ObjectLayersCollide(uint16_t a, uint16_t b);

// A pair of bodies that started (IsEnter) or stopped touching; the exit repeats the enter's
// order and trigger flag.
struct ContactEvent
{
	uint64_t UserDataA = 0;
	uint64_t UserDataB = 0;
	bool IsTrigger = false;
	bool IsEnter = false;
};

struct RaycastHit
{
	uint64_t EntityID = 0;
	glm::vec3 Point = glm::vec3(0.0f);
	glm::vec3 Normal = glm::vec3(0.0f);
	float Distance = 0.0f;
};

// 0 box, 1 sphere, 2 capsule, 3 cylinder; any other value builds a box.
struct CompoundSubShape
{
	int32_t ShapeType = 0;
	glm::vec3 Offset = glm::vec3(0.0f);
	glm::quat Rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
	glm::vec3 HalfExtents = glm::vec3(0.5f);
	float Radius = 0.5f;
	float HalfHeight = 0.5f;
};

enum class CharacterGroundState : uint32_t { OnGround = 0, OnSteepGround = 1, NotSupported = 2, InAir = 3 };

// Called with a body's user value; an empty function accepts every body.
using BodyUserFilter = std::function<bool(uint64_t)>;

// Query vector and the length used: an infinite length casts 1e9, a direction of (near) zero
// length casts down -z.
struct RayVector
{
	glm::vec3 Vector;
	float Distance;
};
RayVector MakeRayVector(const glm::vec3& direction, float maxDistance);

// Body types as the rigid-body component stores them; other values are static.
namespace BodyType3D {
	constexpr uint32_t Static = 0;
	constexpr uint32_t Dynamic = 1;
	constexpr uint32_t Kinematic = 2;
}

// Surface and motion settings shared by the body builders. Density is kg/m^3.
struct BodyMaterial3D
{
	float Friction = 0.5f;
	float Restitution = 0.0f;
	float GravityFactor = 1.0f;
	bool FixedRotation = false;
	float Density = 1000.0f;
};

// Owning handle of one 3D physics world. Body ids are i32 and character indices positions in
// the world's character list; -1 is none and every operation given it does nothing (getters
// give zeros, ground state InAir). The base class is a world with nothing in it: Init makes the
// simulated one, and tests stand in their own recorders.
class PhysicsWorld
{
public:
	// Builders refuse bodies past this many live ones.
	static constexpr uint32_t MaxBodies = 10240;

	static std::unique_ptr<PhysicsWorld> Init(const glm::vec3& gravity);

	virtual ~PhysicsWorld() = default;

	// Destroys the world with its bodies, joints and characters; the owner then frees the handle.
	virtual void Shutdown() {}
	// dt <= 0 does nothing; otherwise one collision step, then the characters.
	virtual void Step(float dt) {}
	// Hands every queued event over in queue order; the world keeps none.
	virtual void TakeContactEvents(std::vector<ContactEvent>& events) { events.clear(); }

	// Builders: each gives the new body's id, or -1 when the shape is refused or cannot be built.
	virtual int32_t CreateBoxBody(uint32_t type, const glm::vec3& halfExtents, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	virtual int32_t CreateSphereBody(uint32_t type, float radius, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	virtual int32_t CreateCapsuleBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	virtual int32_t CreateCylinderBody(uint32_t type, float radius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	virtual int32_t CreateTaperedCapsuleBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	virtual int32_t CreateTaperedCylinderBody(uint32_t type, float topRadius, float bottomRadius, float halfHeight, const glm::vec3& offset, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	virtual int32_t CreateConvexHullBody(uint32_t type, const std::vector<glm::vec3>& points, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }
	// Always static. Triangles whose indices point past the vertices are dropped.
	virtual int32_t CreateMeshBody(uint32_t type, const std::vector<glm::vec3>& vertices, const std::vector<uint32_t>& indices, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) { return -1; }
	// sampleCount x sampleCount heights, row by row, at least 2 x 2; samples that are not finite
	// take the lowest finite height (none finite: -1).
	virtual int32_t CreateHeightFieldBody(uint32_t type, const float* samples, uint32_t sampleCount, const glm::vec3& offset, const glm::vec3& scale, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) { return -1; }
	virtual int32_t CreatePlaneBody(const glm::vec3& normal, const glm::vec3& point, const glm::vec3& position, const glm::quat& rotation, float friction, float restitution) { return -1; }
	virtual int32_t CreateCompoundBody(uint32_t type, const std::vector<CompoundSubShape>& shapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material) { return -1; }

	// Joint type 1 point, 2 hinge, 3 distance, anything else fixed. Body B -1 joins A to the
	// world. Anchors and axis are in world space.
	virtual void CreateJoint(int32_t type, int32_t bodyA, int32_t bodyB, const glm::vec3& anchorA, const glm::vec3& anchorB, const glm::vec3& axis, float minDistance, float maxDistance, bool collideConnected) {}

	// Takes the body out of the simulation when it is in it, then destroys it.
	virtual void DestroyBody(int32_t body) {}
	virtual void AddForce(int32_t body, const glm::vec3& force) {}
	virtual void AddImpulse(int32_t body, const glm::vec3& impulse) {}
	virtual glm::vec3 GetLinearVelocity(int32_t body) const { return glm::vec3(0.0f); }
	virtual void SetLinearVelocity(int32_t body, const glm::vec3& velocity) {}
	virtual glm::vec3 GetAngularVelocity(int32_t body) const { return glm::vec3(0.0f); }
	virtual void SetAngularVelocity(int32_t body, const glm::vec3& velocity) {}
	virtual void SetGravityFactor(int32_t body, float factor) {}
	// The value handed back with contacts and query hits; scenes store the entity's registry id.
	virtual void SetBodyUserData(int32_t body, uint64_t userData) {}
	// Writes nothing for a body that does not exist.
	virtual void GetBodyTransform(int32_t body, glm::vec3& position, glm::quat& rotation) const {}
	virtual void SetBodyTransform(int32_t body, const glm::vec3& position, const glm::quat& rotation) {}
	virtual void SetBodyEnabled(int32_t body, bool enabled) {}
	virtual void SetBodyIsSensor(int32_t body, bool sensor) {}

	// Capsule of radius at least 0.05 around its cylinder half height; -1 when it cannot be built.
	virtual int32_t CreateCharacter(float radius, float halfHeight, const glm::vec3& shapeOffset, const glm::vec3& position, const glm::quat& rotation, float maxSlopeAngle, uint64_t userData) { return -1; }
	virtual CharacterGroundState GetCharacterGroundState(int32_t character) const { return CharacterGroundState::InAir; }
	virtual glm::vec3 GetCharacterPosition(int32_t character) const { return glm::vec3(0.0f); }
	virtual glm::vec3 GetCharacterVelocity(int32_t character) const { return glm::vec3(0.0f); }
	virtual void SetCharacterPosition(int32_t character, const glm::vec3& position) {}
	virtual void SetCharacterVelocity(int32_t character, const glm::vec3& velocity) {}
	// Enabling puts the character's body back, disabling takes it out; an invalid index does nothing.
	virtual void SetCharacterEnabled(int32_t character, bool enabled) {}

	// Queries skip the back faces of shapes, so a ray starting inside a convex body misses it.
	virtual bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const { return false; }
	// Nearest first.
	virtual uint32_t RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, std::vector<RaycastHit>& hits, const BodyUserFilter& filter) const { hits.clear(); return 0; }
	// Bodies the sphere overlaps at its start rank before the rest, deepest first. A radius of
	// zero or less hits nothing.
	virtual bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance, RaycastHit& hit, const BodyUserFilter& filter) const { return false; }
	// Each overlapped body's user value once, in the order found.
	virtual uint32_t OverlapSphere(const glm::vec3& center, float radius, std::vector<uint64_t>& userData, const BodyUserFilter& filter) const { userData.clear(); return 0; }
};

}
