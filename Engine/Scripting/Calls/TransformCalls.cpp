/*
 * Lets scripts read and write an entity's transform, both relative to its parent and in world
 * space. Local values go straight to and from the component, which keeps rotation as Euler angles
 * in radians. World values are derived from 4x4 matrices: a world setter takes the parent's world
 * matrix, undoes it and stores the local result. Rotations given or asked for as quaternions pass
 * through the helpers at the top, which convert between Euler angles, matrices and the script's
 * component order.
 */
#include "Core/Profiling.h"
#include "Scripting/Calls/ScriptCallSupport.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace Zelvane::ScriptCalls {

namespace {

	// The gap between 1.0f and the next float. QuaternionToEuler treats a pair of atan2 arguments
	// this small as zero.
	constexpr float EulerEpsilon = 1.1920929e-7f;

	// Quaternions cross to scripts as x, y, z, w.
	glm::quat FromScript(const glm::vec4& q) { return glm::quat(q.w, q.x, q.y, q.z); }
	glm::vec4 ToScript(const glm::quat& q) { return glm::vec4(q.x, q.y, q.z, q.w); }

	// A quaternion whose length is 0 becomes the identity instead of being divided by 0, so a
	// script passing four zeros sets no rotation.
	glm::quat Normalized(const glm::quat& q)
	{
		const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
		return length > 0.0f ? glm::quat(q.w / length, q.x / length, q.y / length, q.z / length) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
	}

	// Rotation about X, then Y, then Z: q = qz * qy * qx.
	glm::quat EulerToQuaternion(const glm::vec3& euler) { return glm::quat(euler); }

	// Undoes EulerToQuaternion, with pitch about X, yaw about Y and roll about Z. A quarter turn
	// about Z (w and z 0.7071) gives rollY 1 and rollX 0, so roll is pi/2 and the other two are 0.
	glm::vec3 QuaternionToEuler(const glm::quat& q)
	{
		const auto nearZero = [](float a, float b) { return std::abs(a) <= EulerEpsilon && std::abs(b) <= EulerEpsilon; };
		const float rollY = 2.0f * (q.x * q.y + q.w * q.z);
		const float rollX = q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z;
		// With yaw at a quarter turn, X and Z turn about the same axis and both atan2 arguments
		// vanish. Roll is then fixed at 0 and pitch below carries the whole remaining turn as 2 *
		// atan2(x, w).
		const float roll = nearZero(rollY, rollX) ? 0.0f : std::atan2(rollY, rollX);
		// Rounding can push the sine slightly past 1, where asin would return NaN. The result lies
		// within -pi/2..pi/2.
		const float yaw = std::asin(std::clamp(-2.0f * (q.x * q.z - q.w * q.y), -1.0f, 1.0f));
		const float pitchY = 2.0f * (q.y * q.z + q.w * q.x);
		const float pitchX = q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z;
		const float pitch = nearZero(pitchY, pitchX) ? 2.0f * std::atan2(q.x, q.w) : std::atan2(pitchY, pitchX);
		return { pitch, yaw, roll };
	}

	glm::mat4 GetWorldTransform(const Entity& entity) { return entity.GetComponent<TransformComponent>().GetWorldTransform(); }

	// An entity without a parent gets the identity, so its world and local values coincide and the
	// world setters need no special case.
	glm::mat4 GetParentWorldTransform(const Entity& entity)
	{
		const TransformComponent* parent = entity.TryGetTransformOf(entity.GetComponent<TransformComponent>().Parent);
		return parent ? parent->GetWorldTransform() : glm::mat4(1.0f);
	}

	// The rotation of a transform matrix; each axis column is normalised first, so scale drops out.
	glm::quat QuaternionFromMatrix(const glm::mat4& matrix)
	{
		glm::vec3 m[3];
		for (int c = 0; c < 3; ++c)
		{
			m[c] = glm::vec3(matrix[c]);
			const float length = glm::length(m[c]);
			// An axis scaled to almost nothing is left as it is, since dividing by its length
			// would blow up.
			if (length > 1e-8f)
				m[c] /= length;
		}
		// For a pure rotation each sum is 4 * component² - 1. The largest one is solved by a
		// square root and the others are divided by it, which avoids a tiny divisor: a half turn
		// about X gives fourW -1 (w is 0) but fourX 3, so x is chosen and comes out as 1.
		const float fourW = m[0][0] + m[1][1] + m[2][2];
		const float fourX = m[0][0] - m[1][1] - m[2][2];
		const float fourY = m[1][1] - m[0][0] - m[2][2];
		const float fourZ = m[2][2] - m[0][0] - m[1][1];
		int biggest = 0;
		float largest = fourW;
		// The list order fixes the case numbers of the switch below: 1 is x, 2 is y, 3 is z. A tie
		// keeps the earlier one.
		for (int candidate = 1; const float value : { fourX, fourY, fourZ })
		{
			if (value > largest)
			{
				largest = value;
				biggest = candidate;
			}
			++candidate;
		}
		// The four sums add up to 0, so the largest is at least 0 for finite input, and big is at
		// least 0.5.
		const float big = std::sqrt(largest + 1.0f) * 0.5f;
		const float mult = 0.25f / big;
		glm::quat q;
		switch (biggest)
		{
		case 0: q = glm::quat(big, (m[1][2] - m[2][1]) * mult, (m[2][0] - m[0][2]) * mult, (m[0][1] - m[1][0]) * mult); break;
		case 1: q = glm::quat((m[1][2] - m[2][1]) * mult, big, (m[0][1] + m[1][0]) * mult, (m[2][0] + m[0][2]) * mult); break;
		case 2: q = glm::quat((m[2][0] - m[0][2]) * mult, (m[0][1] + m[1][0]) * mult, big, (m[1][2] + m[2][1]) * mult); break;
		default: q = glm::quat((m[0][1] - m[1][0]) * mult, (m[2][0] + m[0][2]) * mult, (m[1][2] + m[2][1]) * mult, big); break;
		}
		// A rotated child of an unevenly scaled parent can have axes that are not perpendicular,
		// which leaves the result off unit length.
		return Normalized(q);
	}

}

void TransformComponent_GetRotation(uint64_t entityID, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	const TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID);
	*out = transform ? transform->Rotation : glm::vec3(0.0f);
}

// Local scale. Without the component it reads 0, whereas GetLossyScale falls back to 1.
void TransformComponent_GetScale(uint64_t entityID, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	const TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID);
	*out = transform ? transform->Scale : glm::vec3(0.0f);
}

void TransformComponent_GetTranslation(uint64_t entityID, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	const TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID);
	*out = transform ? transform->Translation : glm::vec3(0.0f);
}

void TransformComponent_SetScale(uint64_t entityID, const glm::vec3* scale)
{
	ZV_PROFILE_FUNC();
	if (TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID))
		transform->Scale = *scale;
}

void TransformComponent_SetRotation(uint64_t entityID, const glm::vec3* rotation)
{
	ZV_PROFILE_FUNC();
	if (TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID))
		transform->Rotation = *rotation;
}

void TransformComponent_SetTranslation(uint64_t entityID, const glm::vec3* translation)
{
	ZV_PROFILE_FUNC();
	if (TransformComponent* transform = GetScriptComponent<TransformComponent>(entityID))
		transform->Translation = *translation;
}

// The fourth column of the world matrix holds the position.
void TransformComponent_GetWorldTranslation(uint64_t entityID, glm::vec3* out)
{
	Entity entity = GetScriptEntity(entityID);
	*out = entity ? glm::vec3(GetWorldTransform(entity)[3]) : glm::vec3(0.0f);
}

void TransformComponent_SetWorldTranslation(uint64_t entityID, const glm::vec3* position)
{
	Entity entity = GetScriptEntity(entityID);
	if (!entity)
		return;
	// Brings the world point into the parent's space. With a parent at (10, 0, 0) scaled by 2, the
	// world point (14, 0, 0) is stored as (2, 0, 0).
	const glm::vec4 local = glm::inverse(GetParentWorldTransform(entity)) * glm::vec4(*position, 1.0f);
	entity.GetComponent<TransformComponent>().Translation = glm::vec3(local);
}

void TransformComponent_GetLocalRotationQuat(uint64_t entityID, glm::vec4* out)
{
	Entity entity = GetScriptEntity(entityID);
	*out = entity ? ToScript(EulerToQuaternion(entity.GetComponent<TransformComponent>().Rotation)) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void TransformComponent_SetLocalRotationQuat(uint64_t entityID, const glm::vec4* rotation)
{
	Entity entity = GetScriptEntity(entityID);
	if (entity)
		entity.GetComponent<TransformComponent>().Rotation = QuaternionToEuler(Normalized(FromScript(*rotation)));
}

void TransformComponent_GetWorldRotationQuat(uint64_t entityID, glm::vec4* out)
{
	Entity entity = GetScriptEntity(entityID);
	*out = entity ? ToScript(QuaternionFromMatrix(GetWorldTransform(entity))) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void TransformComponent_SetWorldRotationQuat(uint64_t entityID, const glm::vec4* rotation)
{
	Entity entity = GetScriptEntity(entityID);
	if (!entity)
		return;
	const glm::quat q = Normalized(FromScript(*rotation));
	// World rotation is parent * local, so local is inverse(parent) * world, and the order of that
	// product matters. If parent and target are both a quarter turn about Z, the stored rotation
	// is 0.
	const glm::quat p = QuaternionFromMatrix(GetParentWorldTransform(entity));
	const float lengthSquared = p.w * p.w + p.x * p.x + p.y * p.y + p.z * p.z;
	const glm::quat inverse(p.w / lengthSquared, -p.x / lengthSquared, -p.y / lengthSquared, -p.z / lengthSquared);
	entity.GetComponent<TransformComponent>().Rotation = QuaternionToEuler(Normalized(inverse * q));
}

void TransformComponent_GetLossyScale(uint64_t entityID, glm::vec3* out)
{
	Entity entity = GetScriptEntity(entityID);
	if (!entity)
	{
		*out = glm::vec3(1.0f);
		return;
	}
	// Scale is the length of each axis column, so a negative scale comes out positive.
	const glm::mat4 world = GetWorldTransform(entity);
	*out = { glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2])) };
}

void TransformComponent_TransformVector(uint64_t entityID, const glm::vec3* vector, bool point, bool inverse, glm::vec3* out)
{
	const glm::vec3 v = *vector;
	Entity entity = GetScriptEntity(entityID);
	if (!entity)
	{
		*out = v;
		return;
	}
	const glm::mat4 world = GetWorldTransform(entity);
	// A point gets w = 1 and so picks up the translation; a direction gets w = 0 and is only
	// turned and scaled. For an entity at (5, 0, 0) scaled by 2, (1, 0, 0) becomes (7, 0, 0) as a
	// point and (2, 0, 0) as a direction.
	const glm::mat4 matrix = inverse ? glm::inverse(world) : world;
	*out = glm::vec3(matrix * glm::vec4(v, point ? 1.0f : 0.0f));
}

ZELVANE_CHECK_SCRIPT_CALLS_TransformComponent();

}
