#pragma once

// The 2D physics backend on Box2D 2.4.1, shared by its sources (Box2D*.cpp, one per concept) and
// included by nothing else. Box2D stays inside these files: the scene sees only the ids and
// operations of Physics2D.h, so a later Box2D can replace them alone.
//
// What 2.4.1 lacks is built here: generation-checked 64-bit ids, begin/end event arrays filled
// by a contact listener during the step, capsules (a box and two circles on one body, counted as
// one shape in events), sub-steps (n steps of dt/n), ray casts that filter by category and mask,
// and exact circle overlaps.
//
// Event policy: a step reports each shape pair at most once, as it touches or stops touching
// over the whole step; a body disabled or retyped between steps ends its contacts with that
// step, while a destroyed body reports nothing, as Box2D 3 reports no end event for a destroyed
// shape; a sensor does not detect another sensor.
#include "Physics/Physics2D.h"

#include <box2d/box2d.h>

#include <array>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace Zelvane::Box2DInternal {

constexpr float LinearSlop = b2_linearSlop;

inline b2Vec2 ToB2(glm::vec2 v) { return { v.x, v.y }; }
inline glm::vec2 ToGlm(const b2Vec2& v) { return { v.x, v.y }; }

enum class ObjectKind : uint8_t { Free, Body, Shape, Joint };

// One shape as the scene sees it: one fixture, or three for a capsule.
struct ShapeRecord
{
	uint64_t Id = 0;
	uint64_t Body = 0;
	uint64_t UserData = 0;
	std::array<b2Fixture*, 3> Fixtures{};
	int FixtureCount = 0;
	bool IsSensor = false;
	Shape2DGeometry Geometry;
	// Only for shapes of several fixtures: how many fixture pairs touch each other shape, so
	// that one shape pair begins and ends once.
	std::vector<std::pair<uint64_t, int>> Touching;

	bool IsCompound() const { return FixtureCount > 1; }
};

inline ShapeRecord* RecordOf(b2Fixture* fixture)
{
	return reinterpret_cast<ShapeRecord*>(fixture->GetUserData().pointer);
}

// A shape pair that began or stopped touching. Sensor pairs are (sensor, visitor); contact
// pairs keep the order Box2D gave.
struct TouchChange
{
	uint64_t ShapeA = 0;
	uint64_t ShapeB = 0;
	bool Sensor = false;
	bool Begin = false;
	uint32_t Order = 0;

	std::tuple<bool, uint64_t, uint64_t> Pair() const
	{
		return Sensor || ShapeA < ShapeB ? std::tuple(Sensor, ShapeA, ShapeB) : std::tuple(Sensor, ShapeB, ShapeA);
	}
};

// Box2D reports every touch change of every sub-step, and ends contacts outside a step when a
// body is disabled or retyped. The changes are gathered until the end of the next step, which
// hands out at most one event per pair: the difference between its state before and after.
struct WorldEvents
{
	std::vector<ShapePair2D> SensorBegin, SensorEnd, ContactBegin, ContactEnd;
	std::vector<TouchChange> Changes;
	std::vector<TouchChange> Net; // one per changed pair, by the order of its first change

	void Record(uint64_t a, uint64_t b, bool sensor, bool begin)
	{
		Changes.push_back({ a, b, sensor, begin, uint32_t(Changes.size()) });
	}

	void Resolve();
};

class Box2DBackend;

class WorldListener : public b2ContactListener, public b2DestructionListener
{
public:
	WorldListener(Box2DBackend& owner, WorldEvents& events) : m_Owner(owner), m_Events(events) {}

	void BeginContact(b2Contact* contact) override { Record(contact, +1); }
	void EndContact(b2Contact* contact) override { Record(contact, -1); }
	void SayGoodbye(b2Joint* joint) override;
	void SayGoodbye(b2Fixture*) override {}

	// While set, ended contacts are not events: a destroyed shape reports nothing.
	bool Silent = false;

private:
	void Record(b2Contact* contact, int delta);

	Box2DBackend& m_Owner;
	WorldEvents& m_Events;
};

struct WorldSlot
{
	uint16_t Generation = 0;
	std::unique_ptr<b2World> World;
	std::unique_ptr<WorldEvents> Events;
	std::unique_ptr<WorldListener> Listener;
};

struct ObjectSlot
{
	uint32_t Generation = 1;
	ObjectKind Kind = ObjectKind::Free;
	uint16_t World = 0; // slot index
	b2Body* Body = nullptr;
	b2Joint* Joint = nullptr;
	std::unique_ptr<ShapeRecord> Shape;
	uint64_t UserData = 0; // bodies
};

class Box2DBackend final : public Physics2DBackend
{
public:
	// Worlds.

	uint32_t CreateWorld(glm::vec2 gravity) override;
	void DestroyWorld(uint32_t world) override;
	bool IsWorldValid(uint32_t world) const override { return FindWorld(world) != nullptr; }
	glm::vec2 GetGravity(uint32_t world) const override;
	void SetGravity(uint32_t world, glm::vec2 gravity) override;
	void Step(uint32_t world, float dt, int subSteps) override;
	Physics2DEvents GetEvents(uint32_t world) const override;
	void CastRay(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter, RayCallback2D callback, void* context) const override;
	RayHit2D CastRayClosest(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter) const override;
	void OverlapCircle(uint32_t world, glm::vec2 center, float radius, QueryFilter2D filter, OverlapCallback2D callback, void* context) const override;

	// Bodies.

	uint64_t CreateBody(uint32_t world, const Body2DDef& def) override;
	void DestroyBody(uint64_t body) override;
	bool IsBodyValid(uint64_t body) const override { return Find(body, ObjectKind::Body) != nullptr; }
	uint64_t GetBodyUserData(uint64_t body) const override;
	Body2DType GetBodyType(uint64_t body) const override;
	void SetBodyType(uint64_t body, Body2DType type) override;
	glm::vec2 GetPosition(uint64_t body) const override;
	float GetAngle(uint64_t body) const override;
	void SetTransform(uint64_t body, glm::vec2 position, float angle) override;
	glm::vec2 GetLinearVelocity(uint64_t body) const override;
	void SetLinearVelocity(uint64_t body, glm::vec2 velocity) override;
	float GetAngularVelocity(uint64_t body) const override;
	void SetAngularVelocity(uint64_t body, float velocity) override;
	float GetGravityScale(uint64_t body) const override;
	void SetGravityScale(uint64_t body, float scale) override;
	bool IsAwake(uint64_t body) const override;
	void SetAwake(uint64_t body, bool awake) override;
	bool IsEnabled(uint64_t body) const override;
	void SetEnabled(uint64_t body, bool enabled) override;
	bool IsFixedRotation(uint64_t body) const override;
	void SetFixedRotation(uint64_t body, bool fixed) override;
	bool IsBullet(uint64_t body) const override;
	void SetBullet(uint64_t body, bool bullet) override;
	void ApplyForce(uint64_t body, glm::vec2 force, glm::vec2 point, bool wake) override;
	void ApplyForceToCenter(uint64_t body, glm::vec2 force, bool wake) override;
	void ApplyLinearImpulse(uint64_t body, glm::vec2 impulse, glm::vec2 point, bool wake) override;
	void ApplyLinearImpulseToCenter(uint64_t body, glm::vec2 impulse, bool wake) override;
	void ApplyTorque(uint64_t body, float torque, bool wake) override;

	// Shapes.

	uint64_t CreateBox(uint64_t body, const Shape2DDef& def, glm::vec2 halfExtents, glm::vec2 center, float angle) override;
	uint64_t CreateCircle(uint64_t body, const Shape2DDef& def, glm::vec2 center, float radius) override;
	uint64_t CreatePolygon(uint64_t body, const Shape2DDef& def, std::span<const glm::vec2> points) override;
	uint64_t CreateCapsule(uint64_t body, const Shape2DDef& def, glm::vec2 center1, glm::vec2 center2, float radius) override;
	uint64_t CreateSegment(uint64_t body, const Shape2DDef& def, glm::vec2 point1, glm::vec2 point2) override;
	bool IsShapeValid(uint64_t shape) const override { return ShapeOf(shape) != nullptr; }
	uint64_t GetShapeUserData(uint64_t shape) const override;
	uint64_t GetShapeBody(uint64_t shape) const override;
	bool IsShapeSensor(uint64_t shape) const override;
	Shape2DGeometry GetShapeGeometry(uint64_t shape) const override;

	// Joints.

	uint64_t CreateDistanceJoint(uint32_t world, const DistanceJoint2DDef& def) override;
	uint64_t CreateRevoluteJoint(uint32_t world, const RevoluteJoint2DDef& def) override;
	uint64_t CreatePrismaticJoint(uint32_t world, const PrismaticJoint2DDef& def) override;
	uint64_t CreateWeldJoint(uint32_t world, const WeldJoint2DDef& def) override;
	bool IsJointValid(uint64_t joint) const override { return Find(joint, ObjectKind::Joint) != nullptr; }
	uint64_t GetJointBodyA(uint64_t joint) const override;
	uint64_t GetJointBodyB(uint64_t joint) const override;
	float GetDistanceJointLength(uint64_t joint) const override;
	void ForgetJoint(uint64_t joint);

private:
	static bool Passes(const b2Fixture& fixture, const QueryFilter2D& filter);
	static b2CircleShape MakeCircle(glm::vec2 center, float radius);

	static uint32_t IndexOf(uint64_t id) { return uint32_t(id & 0xFFFFFFFFu) - 1; }
	WorldSlot* FindWorld(uint32_t world);
	const WorldSlot* FindWorld(uint32_t world) const { return const_cast<Box2DBackend*>(this)->FindWorld(world); }
	ObjectSlot* Find(uint64_t id, ObjectKind kind);
	const ObjectSlot* Find(uint64_t id, ObjectKind kind) const { return const_cast<Box2DBackend*>(this)->Find(id, kind); }
	b2Body* BodyOf(uint64_t body) const;
	// Null also while the body's world steps: 2.4.1 forbids these changes then.
	b2Body* UnlockedBodyOf(uint64_t body) const;
	const ShapeRecord* ShapeOf(uint64_t shape) const;

	std::pair<uint32_t, uint64_t> AllocateObject(ObjectKind kind, uint16_t world);
	void FreeObject(uint32_t index);
	ShapeRecord& NewShape(uint64_t body, const Shape2DDef& def, const Shape2DGeometry& geometry);

	// Box2D 2.4.1 centres a rotating dynamic body's inertia in floats and asserts that it stays
	// positive; mass far from the body's origin for its size cancels it out. Such a body keeps
	// a fixed rotation instead. The margin covers the rounding of Box2D's own sums.
	static bool CanRotate(const b2Body& body, const b2Shape* extra = nullptr, float extraDensity = 0.0f);
	static void AddFixture(ShapeRecord& record, b2Body& body, const b2Shape& shape, const Shape2DDef& def, float density);

	template<typename Def>
	bool Prepare(uint32_t world, const Joint2DBaseDef& def, Def& jointDef, b2Vec2& anchorA, b2Vec2& anchorB);
	uint64_t CreateJoint(uint32_t world, b2JointDef& jointDef);

	std::vector<WorldSlot> m_Worlds;
	std::vector<ObjectSlot> m_Objects;
	std::vector<uint32_t> m_FreeObjects;
	std::vector<ShapeRecord*> m_Scratch;
};

// Every operation on an id starts with these lookups: they stay inline in each source.

inline WorldSlot* Box2DBackend::FindWorld(uint32_t world)
{
	const uint32_t index = (world & 0xFFFF) - 1;
	if (world == 0 || index >= m_Worlds.size() || !m_Worlds[index].World || m_Worlds[index].Generation != (world >> 16))
		return nullptr;
	return &m_Worlds[index];
}

inline ObjectSlot* Box2DBackend::Find(uint64_t id, ObjectKind kind)
{
	const uint32_t index = IndexOf(id);
	if (id == 0 || index >= m_Objects.size())
		return nullptr;
	ObjectSlot& slot = m_Objects[index];
	return slot.Kind == kind && slot.Generation == uint32_t(id >> 32) ? &slot : nullptr;
}

inline b2Body* Box2DBackend::BodyOf(uint64_t body) const
{
	const ObjectSlot* slot = Find(body, ObjectKind::Body);
	return slot ? slot->Body : nullptr;
}

}
