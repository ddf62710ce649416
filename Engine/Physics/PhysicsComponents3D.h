/*
 * Plain data that entities carry for 3D physics: body settings, collider shapes, joints and
 * character capsules. Collider components hold no runtime id; the body id sits in the rigid body
 * component. PhysicsWorld takes these values through its builders, some in another form, such as
 * quaternions for Euler angles or -1 for entity 0.
 */
#pragma once

#include "Core/UUID.h"
#include "Physics/PhysicsComponents2D.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

// Density is in units of 1000: the world receives Density x 1000. Body ids and character
// indices are i32, -1 = none.

struct Rigidbody3DComponent
{
	bool Enabled = true;
	RigidbodyType Type = 0;
	bool FixedRotation = false;
	float GravityScale = 1.0f;
	bool IsTrigger = false;
	glm::vec3 Velocity = glm::vec3(0.0f);
	glm::vec3 AngularVelocity = glm::vec3(0.0f);
	// Starts at -1 and not 0 as in 2D.
	int32_t BodyID = -1;
	glm::vec3 LastPosition = glm::vec3(0.0f);
	// Identity: the glm constructor takes w first.
	glm::quat LastRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
};

struct BoxCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	glm::vec3 Offset = glm::vec3(0.0f);
	glm::vec3 HalfExtents = glm::vec3(0.5f);
};

struct SphereCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	glm::vec3 Offset = glm::vec3(0.0f);
	float Radius = 0.5f;
};

struct CapsuleCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	glm::vec3 Offset = glm::vec3(0.0f);
	float Radius = 0.5f;
	float HalfHeight = 0.5f; // along local Y
};

struct CylinderCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	glm::vec3 Offset = glm::vec3(0.0f);
	float Radius = 0.5f;
	float HalfHeight = 0.5f;
};

struct TaperedCapsuleCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	glm::vec3 Offset = glm::vec3(0.0f);
	float TopRadius = 0.3f;
	float BottomRadius = 0.5f;
	float HalfHeight = 0.5f;
};

struct TaperedCylinderCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	glm::vec3 Offset = glm::vec3(0.0f);
	float TopRadius = 0.3f;
	float BottomRadius = 0.5f;
	float HalfHeight = 0.5f;
};

// Has no density to give: the world builds mesh bodies as static whatever type is asked for, so a
// moving body needs another collider, such as the convex hull.
struct MeshCollider3DComponent : ColliderSurface
{
	bool Enabled = true;
};

struct ConvexHullCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
};

struct PlaneCollider3DComponent : ColliderSurface
{
	bool Enabled = true;
	glm::vec3 Normal = glm::vec3(0.0f, 1.0f, 0.0f);
	glm::vec3 Offset = glm::vec3(0.0f);
};

struct CompoundShape
{
	int32_t ShapeType = 0; // 0 box, 1 sphere, 2 capsule, 3 cylinder; other values box
	glm::vec3 Offset = glm::vec3(0.0f);
	// CompoundSubShape holds a quaternion, so these angles must be converted before the shape
	// reaches the world.
	glm::vec3 Rotation = glm::vec3(0.0f); // Euler radians
	glm::vec3 HalfExtents = glm::vec3(0.5f);
	float Radius = 0.5f;
	float HalfHeight = 0.5f;
};

struct CompoundCollider3DComponent : ColliderMaterial
{
	bool Enabled = true;
	std::vector<CompoundShape> Shapes;
};

struct Joint3DComponent
{
	bool Enabled = true;
	int32_t JointType = 1; // 1 point, 2 hinge, 3 distance; other values fixed
	// CreateJoint marks the world with body -1, so this 0 must be translated and not passed on as
	// a body id.
	UUID ConnectedEntity = 0; // 0 = the world
	glm::vec3 Anchor = glm::vec3(0.0f);
	glm::vec3 Axis = glm::vec3(0.0f, 1.0f, 0.0f);
	float MinDistance = -1.0f; // -1 = not set
	float MaxDistance = -1.0f;
	// No runtime id follows because CreateJoint returns none.
	bool CollideConnected = false;
};

struct CharacterController3DComponent
{
	bool Enabled = true;
	float Radius = 0.3f;
	// Half of the cylinder part alone; the caps add the radius, so the defaults stand 2 x (0.6 +
	// 0.3) = 1.8 tall.
	float HalfHeight = 0.6f;
	glm::vec3 Offset = glm::vec3(0.0f);
	float MaxSlopeAngle = 45.0f; // degrees
	// A position in the world's character list, not a body id; the two must not be mixed.
	int32_t CharacterIndex = -1;
	glm::vec3 LastPosition = glm::vec3(0.0f);
};

}
