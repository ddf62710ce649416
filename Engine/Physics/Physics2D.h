#pragma once

#include <glm/glm.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>

namespace Zelvane {

// The 2D physics worlds of running scenes. World ids are 32-bit; body, shape and joint ids are
// 64-bit and carry a generation, so an id whose object was destroyed (or an id of another kind)
// is refused. 0 is none everywhere.

enum class Body2DType : int32_t { Static = 0, Dynamic = 1, Kinematic = 2 };

struct Body2DDef
{
	Body2DType Type = Body2DType::Static;
	glm::vec2 Position = glm::vec2(0.0f);
	float Angle = 0.0f;
	uint64_t UserData = 0;
	bool FixedRotation = false;
	bool IsBullet = false;
};

struct Shape2DDef
{
	uint64_t UserData = 0;
	float Density = 1.0f;
	float Friction = 0.6f;
	float Restitution = 0.0f;
	bool IsSensor = false;
	bool EnableSensorEvents = true;
	bool EnableContactEvents = true;
};

enum class Shape2DType : uint8_t { None, Circle, Capsule, Segment, Polygon };

// What a shape was made from, in its body's frame. Circle: Points[0] and Radius; capsule and
// segment: Points[0..1] (the capsule's Radius); polygon: the hull, counter-clockwise.
struct Shape2DGeometry
{
	static constexpr int MaxPolygonPoints = 8;
	Shape2DType Type = Shape2DType::None;
	glm::vec2 Points[MaxPolygonPoints] = {};
	int Count = 0;
	float Radius = 0.0f;
};

// A joint frame in its body's local space: an anchor point and a rotation.
struct Joint2DFrame
{
	glm::vec2 Point = glm::vec2(0.0f);
	float Angle = 0.0f;
};

struct Joint2DBaseDef
{
	uint64_t BodyA = 0;
	uint64_t BodyB = 0;
	Joint2DFrame FrameA;
	Joint2DFrame FrameB;
	bool CollideConnected = false;
};

struct DistanceJoint2DDef : Joint2DBaseDef
{
	float Length = 1.0f; // below the linear slop (0.005) it becomes the slop
	bool EnableSpring = false;
	float Hertz = 0.0f;
	float DampingRatio = 0.0f;
	bool EnableLimit = false;
	float MinLength = 0.0f;
	float MaxLength = 1e9f;
};

struct RevoluteJoint2DDef : Joint2DBaseDef
{
	bool EnableLimit = false;
	float LowerAngle = 0.0f;
	float UpperAngle = 0.0f;
	bool EnableMotor = false;
	float MotorSpeed = 0.0f;
	float MaxMotorTorque = 0.0f;
};

// Slides along the x axis of frame A.
struct PrismaticJoint2DDef : Joint2DBaseDef
{
	bool EnableLimit = false;
	float LowerTranslation = 0.0f;
	float UpperTranslation = 0.0f;
	bool EnableMotor = false;
	float MotorSpeed = 0.0f;
	float MaxMotorForce = 0.0f;
};

// 0 hertz is rigid.
struct WeldJoint2DDef : Joint2DBaseDef
{
	float LinearHertz = 0.0f;
	float AngularHertz = 0.0f;
	float LinearDampingRatio = 0.0f;
	float AngularDampingRatio = 0.0f;
};

// Sensor events: A is the sensor shape, B the visitor. Contact events: the two shapes.
struct ShapePair2D
{
	uint64_t ShapeA = 0;
	uint64_t ShapeB = 0;
};

// The begin and end events of the world's last step, valid until its next step: at most one per
// shape pair, the change between its state before the step and after it.
struct Physics2DEvents
{
	std::span<const ShapePair2D> SensorBegin;
	std::span<const ShapePair2D> SensorEnd;
	std::span<const ShapePair2D> ContactBegin;
	std::span<const ShapePair2D> ContactEnd;
};

// A query passes a shape when (shape category & Mask) and (shape mask & Category) are both set.
struct QueryFilter2D
{
	uint64_t Category = 1;
	uint64_t Mask = ~uint64_t(0);
};

struct RayHit2D
{
	uint64_t Shape = 0;
	uint64_t BodyUserData = 0;
	bool IsSensor = false;
	glm::vec2 Point = glm::vec2(0.0f);
	glm::vec2 Normal = glm::vec2(0.0f);
	float Fraction = 0.0f; // of the translation
};

// Return -1 to ignore the hit, 0 to end the cast, the fraction to clip the ray there, 1 to go on.
using RayCallback2D = float (*)(const RayHit2D& hit, void* context);
// Return false to end the query.
using OverlapCallback2D = bool (*)(uint64_t shape, uint64_t bodyUserData, bool isSensor, void* context);

// The operations the scene uses. The base answers as if there were no worlds: nothing is
// valid, queries find nothing and changes do nothing.
class Physics2DBackend
{
public:
	virtual ~Physics2DBackend() = default;

	virtual uint32_t CreateWorld(glm::vec2 gravity) { return 0; }
	virtual void DestroyWorld(uint32_t world) {}
	virtual bool IsWorldValid(uint32_t world) const { return false; }
	virtual glm::vec2 GetGravity(uint32_t world) const { return glm::vec2(0.0f); }
	virtual void SetGravity(uint32_t world, glm::vec2 gravity) {}
	// subSteps steps of dt / subSteps; the events of the whole step are handed out afterwards,
	// with the contacts that bodies disabled or retyped since the last step ended.
	virtual void Step(uint32_t world, float dt, int subSteps) {}
	virtual Physics2DEvents GetEvents(uint32_t world) const { return {}; }
	// Every shape the segment crosses, sensors included, in no particular order.
	virtual void CastRay(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter, RayCallback2D callback, void* context) const {}
	// The nearest non-sensor hit; Shape 0 when none.
	virtual RayHit2D CastRayClosest(uint32_t world, glm::vec2 origin, glm::vec2 translation, QueryFilter2D filter) const { return {}; }
	// Every shape that overlaps the circle, sensors included; a shape of several parts may come more than once.
	virtual void OverlapCircle(uint32_t world, glm::vec2 center, float radius, QueryFilter2D filter, OverlapCallback2D callback, void* context) const {}

	virtual uint64_t CreateBody(uint32_t world, const Body2DDef& def) { return 0; }
	// Also destroys the body's shapes and joints.
	virtual void DestroyBody(uint64_t body) {}
	virtual bool IsBodyValid(uint64_t body) const { return false; }
	virtual uint64_t GetBodyUserData(uint64_t body) const { return 0; }
	virtual Body2DType GetBodyType(uint64_t body) const { return Body2DType::Static; }
	virtual void SetBodyType(uint64_t body, Body2DType type) {}
	virtual glm::vec2 GetPosition(uint64_t body) const { return glm::vec2(0.0f); }
	// atan2 of the body's rotation, in (-pi, pi].
	virtual float GetAngle(uint64_t body) const { return 0.0f; }
	// The angle counts modulo a full turn: the body turns the short way to it, so that the angles
	// joints measure stay continuous.
	virtual void SetTransform(uint64_t body, glm::vec2 position, float angle) {}
	virtual glm::vec2 GetLinearVelocity(uint64_t body) const { return glm::vec2(0.0f); }
	virtual void SetLinearVelocity(uint64_t body, glm::vec2 velocity) {}
	virtual float GetAngularVelocity(uint64_t body) const { return 0.0f; }
	virtual void SetAngularVelocity(uint64_t body, float velocity) {}
	virtual float GetGravityScale(uint64_t body) const { return 0.0f; }
	virtual void SetGravityScale(uint64_t body, float scale) {}
	virtual bool IsAwake(uint64_t body) const { return false; }
	virtual void SetAwake(uint64_t body, bool awake) {}
	virtual bool IsEnabled(uint64_t body) const { return false; }
	virtual void SetEnabled(uint64_t body, bool enabled) {}
	virtual bool IsFixedRotation(uint64_t body) const { return false; }
	virtual void SetFixedRotation(uint64_t body, bool fixed) {}
	virtual bool IsBullet(uint64_t body) const { return false; }
	virtual void SetBullet(uint64_t body, bool bullet) {}
	// Forces act over the whole next step; impulses at once. Only dynamic bodies respond, and a
	// sleeping body only when wake is set.
	virtual void ApplyForce(uint64_t body, glm::vec2 force, glm::vec2 point, bool wake) {}
	virtual void ApplyForceToCenter(uint64_t body, glm::vec2 force, bool wake) {}
	virtual void ApplyLinearImpulse(uint64_t body, glm::vec2 impulse, glm::vec2 point, bool wake) {}
	virtual void ApplyLinearImpulseToCenter(uint64_t body, glm::vec2 impulse, bool wake) {}
	virtual void ApplyTorque(uint64_t body, float torque, bool wake) {}

	// Shapes, in the body's frame. 0 when the geometry cannot make a shape (a polygon whose hull
	// has fewer than three points or that was given more than eight, an empty box, a segment
	// shorter than the linear slop).
	virtual uint64_t CreateBox(uint64_t body, const Shape2DDef& def, glm::vec2 halfExtents, glm::vec2 center, float angle) { return 0; }
	virtual uint64_t CreateCircle(uint64_t body, const Shape2DDef& def, glm::vec2 center, float radius) { return 0; }
	virtual uint64_t CreatePolygon(uint64_t body, const Shape2DDef& def, std::span<const glm::vec2> points) { return 0; }
	virtual uint64_t CreateCapsule(uint64_t body, const Shape2DDef& def, glm::vec2 center1, glm::vec2 center2, float radius) { return 0; }
	virtual uint64_t CreateSegment(uint64_t body, const Shape2DDef& def, glm::vec2 point1, glm::vec2 point2) { return 0; }
	virtual bool IsShapeValid(uint64_t shape) const { return false; }
	virtual uint64_t GetShapeUserData(uint64_t shape) const { return 0; }
	virtual uint64_t GetShapeBody(uint64_t shape) const { return 0; }
	virtual bool IsShapeSensor(uint64_t shape) const { return false; }
	virtual Shape2DGeometry GetShapeGeometry(uint64_t shape) const { return {}; }

	virtual uint64_t CreateDistanceJoint(uint32_t world, const DistanceJoint2DDef& def) { return 0; }
	virtual uint64_t CreateRevoluteJoint(uint32_t world, const RevoluteJoint2DDef& def) { return 0; }
	virtual uint64_t CreatePrismaticJoint(uint32_t world, const PrismaticJoint2DDef& def) { return 0; }
	virtual uint64_t CreateWeldJoint(uint32_t world, const WeldJoint2DDef& def) { return 0; }
	virtual bool IsJointValid(uint64_t joint) const { return false; }
	virtual uint64_t GetJointBodyA(uint64_t joint) const { return 0; }
	virtual uint64_t GetJointBodyB(uint64_t joint) const { return 0; }
	// A distance joint's rest length; 0 for any other id.
	virtual float GetDistanceJointLength(uint64_t joint) const { return 0.0f; }
};

namespace Physics2D {
	// The installed backend, or the Box2D one.
	Physics2DBackend& Get();
	// nullptr puts the Box2D backend back.
	void SetBackend(Physics2DBackend* backend);

	bool IsBodyValid(uint64_t body);
	void DestroyBody(uint64_t body);
	void DestroyWorld(uint32_t world);

	// The angle taken into [-pi, pi].
	inline float WrapAngle(float angle) { return std::remainder(angle, 2.0f * std::numbers::pi_v<float>); }
}

// The Box2D backend, made on first use; lives for the process.
Physics2DBackend& Box2DPhysics2D();

}
