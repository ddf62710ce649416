/*
 * Plain data that entities carry for 2D physics: settings, and in the bodies, colliders and joints
 * the id of the runtime object that belongs to them. Nothing here creates or destroys those
 * objects, so whoever does must keep the ids in step. Copying a component copies its id too, and
 * both copies then name the same object.
 */
#pragma once

#include "Core/UUID.h"
#include "Physics/ColliderMaterial.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

// RigidbodyType of both worlds: 0 static, 1 dynamic, 2 kinematic, other values static.
using RigidbodyType = int32_t;

// Runtime ids are 2D physics body, shape and joint ids; 0 = none.

struct Rigidbody2DComponent
{
	bool Enabled = true;
	// A plain integer, unlike Body2DType, so values outside 0 to 2 can occur; they count as static
	// and need mapping before a cast to the enum.
	RigidbodyType Type = 0;
	bool FixedRotation = false;
	float GravityScale = 1.0f;
	glm::vec2 Velocity = glm::vec2(0.0f);
	float AngularVelocity = 0.0f;
	bool IsBullet = false;
	uint64_t RuntimeBody = 0;
};

struct BoxCollider2DComponent : ColliderMaterial2D
{
	bool Enabled = true;
	bool IsTrigger = false;
	glm::vec2 Offset = glm::vec2(0.0f);
	// The default is a 1 by 1 box. The capsule reads its Size differently: (0.5, 1.0) is 1 by 2
	// here but 0.5 by 1 there.
	glm::vec2 Size = glm::vec2(0.5f); // half extents
	uint64_t RuntimeShape = 0;
};

struct CircleCollider2DComponent : ColliderMaterial2D
{
	bool Enabled = true;
	bool IsTrigger = false;
	glm::vec2 Offset = glm::vec2(0.0f);
	float Radius = 0.5f;
	uint64_t RuntimeShape = 0;
};

struct CapsuleCollider2DComponent : ColliderMaterial2D
{
	bool Enabled = true;
	bool IsTrigger = false;
	glm::vec2 Offset = glm::vec2(0.0f);
	glm::vec2 Size = glm::vec2(0.5f, 1.0f); // full width and height
	int32_t Direction = 0;                  // 0 vertical, other values horizontal
	uint64_t RuntimeShape = 0;
};

struct PolygonCollider2DComponent : ColliderMaterial2D
{
	bool Enabled = true;
	bool IsTrigger = false;
	glm::vec2 Offset = glm::vec2(0.0f);
	// A 1 by 1 square, counter-clockwise. The backend makes a polygon from the hull, so dents in
	// an outline are lost, and it refuses more than eight points.
	std::vector<glm::vec2> Points = { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
	uint64_t RuntimeShape = 0;
};

struct EdgeCollider2DComponent : ColliderSurface2D
{
	bool Enabled = true;
	bool IsTrigger = false;
	glm::vec2 Offset = glm::vec2(0.0f);
	std::vector<glm::vec2> Points = { { -0.5f, 0.0f }, { 0.5f, 0.0f } };
	bool Loop = false;
	// An open chain of n points has n - 1 segments, so this id does not reach the later ones;
	// destroying the body removes them all.
	uint64_t RuntimeShape = 0; // the first segment's shape
};

// The closest hit of a 2D ray cast.
struct RaycastHit2D
{
	UUID EntityID = 0;
	glm::vec2 Point = glm::vec2(0.0f);
	glm::vec2 Normal = glm::vec2(0.0f);
	// A length, where RayHit2D has a fraction of the translation: 0.25 on a ray 8 long is a
	// distance of 2.
	float Distance = 0.0f; // along the ray from its origin
};

// The holder is body A; ConnectedBody names body B (0 = the ground).

struct DistanceJoint2DComponent
{
	bool Enabled = true;
	UUID ConnectedBody = 0;
	glm::vec2 LocalAnchorA = glm::vec2(0.0f);
	glm::vec2 LocalAnchorB = glm::vec2(0.0f);
	bool CollideConnected = false;
	bool AutoLength = true;
	float Length = 1.0f;
	bool EnableSpring = false;
	float Hertz = 4.0f;
	float DampingRatio = 0.5f;
	bool EnableLimit = false;
	float MinLength = 0.0f;
	float MaxLength = 2.0f;
	uint64_t RuntimeJoint = 0;
};

struct HingeJoint2DComponent
{
	bool Enabled = true;
	UUID ConnectedBody = 0;
	glm::vec2 LocalAnchorA = glm::vec2(0.0f);
	bool CollideConnected = false;
	bool EnableLimit = false;
	float LowerAngle = 0.0f;
	float UpperAngle = 0.0f;
	bool EnableMotor = false;
	float MotorSpeed = 0.0f;
	float MaxMotorTorque = 0.0f;
	uint64_t RuntimeJoint = 0;
};

struct SliderJoint2DComponent
{
	bool Enabled = true;
	UUID ConnectedBody = 0;
	glm::vec2 LocalAnchorA = glm::vec2(0.0f);
	// PrismaticJoint2DDef has no axis, only the x axis of frame A, so a direction becomes that
	// frame's angle: (1, 0) is 0 and (0, 1) is pi / 2.
	glm::vec2 Axis = glm::vec2(1.0f, 0.0f);
	bool CollideConnected = false;
	bool EnableLimit = false;
	float LowerTranslation = 0.0f;
	float UpperTranslation = 0.0f;
	bool EnableMotor = false;
	float MotorSpeed = 0.0f;
	float MaxMotorForce = 0.0f;
	uint64_t RuntimeJoint = 0;
};

struct WeldJoint2DComponent
{
	bool Enabled = true;
	UUID ConnectedBody = 0;
	glm::vec2 LocalAnchorA = glm::vec2(0.0f);
	bool CollideConnected = false;
	// Both hertz values start at 0, a rigid weld; a damping ratio matters only once its hertz is
	// above 0.
	float LinearHertz = 0.0f;
	float AngularHertz = 0.0f;
	float LinearDampingRatio = 0.0f;
	float AngularDampingRatio = 0.0f;
	uint64_t RuntimeJoint = 0;
};

}
