/*
 * Turns transforms into matrices and back, and keeps the links between parent and child entities.
 * A world matrix is built on demand by walking Parent ids through the registry; none is cached
 * here. Each link is stored twice, as Parent on the child and in Children on the parent, and
 * RelinkParent updates both sides. SetParentRaw stops there, while SetParent reads the world
 * matrix before the relink and rewrites the local fields after it.
 */
#include "Scene/Hierarchy.h"

#include "Core/Log.h"
#include "Scene/Entity.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {
	constexpr float EulerEpsilon = 1.0f / 8388608.0f; // 2^-23

	bool NearZero(float a, float b)
	{
		return std::abs(a) <= EulerEpsilon && std::abs(b) <= EulerEpsilon;
	}

	std::string NameOf(const Entity& entity)
	{
		return entity.HasComponent<NameComponent>() ? entity.GetName() : std::string();
	}

	TransformComponent* TransformOf(Scene* scene, EntityId entity)
	{
		if (!scene || IsNullEntity(entity) || !scene->Registry.Valid(entity))
			return nullptr;
		return scene->Registry.TryGet<TransformComponent>(entity);
	}
}

glm::vec3 EulerFromQuaternion(const glm::quat& q)
{
	const float w = q.w, x = q.x, y = q.y, z = q.z;
	float pitchY = 2.0f * (y * z + w * x);
	float pitchX = w * w - x * x - y * y + z * z;
	// Near a Y angle of 90 degrees both terms vanish and X and Z turn about the same axis, so X
	// takes the whole turn and Z becomes 0 below. A pure 90 degree turn about Y has w = y =
	// 0.7071: both terms are 0, X is 2 * atan2(0, 0.7071) = 0 and Y is asin(1).
	const float angleX = NearZero(pitchY, pitchX) ? 2.0f * std::atan2(x, w) : std::atan2(pitchY, pitchX);
	// Rounding can push the product slightly past 1, where asin gives NaN.
	const float angleY = std::asin(std::clamp(-2.0f * (x * z - w * y), -1.0f, 1.0f));
	const float rollY = 2.0f * (x * y + w * z);
	const float rollX = w * w + x * x - y * y - z * z;
	const float angleZ = NearZero(rollY, rollX) ? 0.0f : std::atan2(rollY, rollX);
	return { angleX, angleY, angleZ };
}

glm::mat4 TransformComponent::GetLocalTransform() const
{
	return glm::translate(glm::mat4(1.0f), Translation) * glm::mat4_cast(glm::quat(Rotation)) * glm::scale(glm::mat4(1.0f), Scale);
}

glm::mat4 TransformComponent::GetWorldTransform() const
{
	glm::mat4 world = GetLocalTransform();
	// Ends at a null or dead id, or at an ancestor without a transform. The walk has no depth
	// limit and relies on RelinkParent refusing cycles.
	for (const TransformComponent* parent = TransformOf(OwningScene, Parent); parent; parent = TransformOf(OwningScene, parent->Parent))
		world = parent->GetLocalTransform() * world;
	return world;
}

void TransformComponent::SetFromMatrix(const glm::mat4& matrix)
{
	Translation = glm::vec3(matrix[3]);
	glm::mat3 basis(matrix);
	Scale = { glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2]) };
	// A quaternion cannot hold a mirror, so x takes it whichever axis had it: a scale of (1, -2,
	// 1) comes back as (-1, 2, 1) with a half turn about Z, which gives the same matrix.
	if (glm::determinant(basis) < 0.0f)
		Scale.x = -Scale.x;
	for (int axis = 0; axis < 3; ++axis)
	{
		// A collapsed axis has no direction to normalize; the matching unit axis stands in, which
		// avoids a division by zero.
		if (std::abs(Scale[axis]) <= 1e-8f)
		{
			basis[axis] = glm::vec3(0.0f);
			basis[axis][axis] = 1.0f;
		}
		else
		{
			basis[axis] /= Scale[axis];
		}
	}
	Rotation = EulerFromQuaternion(glm::quat_cast(basis));
}

void TransformComponent::GetWorldPose(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const
{
	const glm::mat4 world = GetWorldTransform();
	position = glm::vec3(world[3]);
	glm::mat3 basis(world);
	for (int axis = 0; axis < 3; ++axis)
	{
		scale[axis] = glm::length(basis[axis]);
		basis[axis] /= std::max(scale[axis], 1e-8f);
	}
	rotation = glm::quat_cast(basis);
}

bool DecomposeTransformEuler(const glm::mat4& matrix, glm::vec3& translation, glm::vec3& rotation, glm::vec3& scale)
{
	if (std::abs(matrix[3][3]) < EulerEpsilon)
		return false;
	translation = glm::vec3(matrix[3]);
	const glm::vec3 c0(matrix[0]), c1(matrix[1]), c2(matrix[2]);
	scale = { glm::length(c0), glm::length(c1), glm::length(c2) };
	// For Rz * Ry * Rx the first column's z is -sin(Y) times the x scale: at scale 2 and 30
	// degrees it is -1, and asin(1 / 2) gives 30 degrees again.
	rotation.y = std::asin(-c0.z / scale.x);
	if (std::cos(rotation.y) != 0.0f)
	{
		rotation.x = std::atan2(c1.z / scale.y, c2.z / scale.z);
		rotation.z = std::atan2(c0.y / scale.x, c0.x / scale.x);
	}
	else
	{
		rotation.x = std::atan2(-c2.x / scale.z, c1.y / scale.y);
		rotation.z = 0.0f;
	}
	return true;
}

Pose2D DecomposeMatrix2D(const glm::mat4& matrix)
{
	Pose2D pose;
	pose.Position = { matrix[3].x, matrix[3].y };
	// A plane mirrored in XY is a negative x scale, as SetFromMatrix reads it, not a half turn.
	const float sign = matrix[0].x * matrix[1].y - matrix[0].y * matrix[1].x < 0.0f ? -1.0f : 1.0f;
	pose.Angle = std::atan2(sign * matrix[0].y, sign * matrix[0].x);
	pose.Scale = { sign * glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])) };
	return pose;
}

Pose2D GetWorldTransform2D(const Entity& entity)
{
	return DecomposeMatrix2D(entity.GetComponent<TransformComponent>().GetWorldTransform());
}

// Entity hierarchy operations.

TransformComponent* Entity::TryGetTransformOf(EntityId entity) const
{
	return TransformOf(m_Scene.Raw(), entity);
}

Entity Entity::Parent() const
{
	return Entity(GetComponent<TransformComponent>().Parent, m_Scene);
}

size_t Entity::GetChildCount() const
{
	return GetComponent<TransformComponent>().Children.size();
}

Entity Entity::GetChild(size_t index) const
{
	return Entity(GetComponent<TransformComponent>().Children[index], m_Scene);
}

// Returns true only when the links were written; on false SetParent leaves the local fields alone.
// The cycle check comes before the first write, so a refusal changes nothing.
bool Entity::RelinkParent(const Entity& parent, bool force)
{
	TransformComponent& transform = GetComponent<TransformComponent>();
	const EntityId newParent = parent.m_EntityHandle;
	if (!force && transform.Parent == newParent)
		return false;

	// A link to itself or to a descendant would make the parent walk endless.
	if (!IsNullEntity(newParent))
	{
		for (EntityId ancestor = newParent; !IsNullEntity(ancestor);)
		{
			if (ancestor == m_EntityHandle)
			{
				ZV_CORE_ERROR("[Scene] '{0}' cannot become a child of '{1}', which is itself or one of its descendants; the parent is unchanged.",
					NameOf(*this), NameOf(parent));
				return false;
			}
			const TransformComponent* link = TryGetTransformOf(ancestor);
			if (!link)
				break;
			ancestor = link->Parent;
		}
	}

	++m_Scene->HierarchyChanges;
	// Because the entity is erased first, a forced relink to the same parent moves it to the end
	// of the list: for a, [a, b, c] becomes [b, c, a].
	if (TransformComponent* oldParent = TryGetTransformOf(transform.Parent))
		std::erase(oldParent->Children, m_EntityHandle);
	if (!IsNullEntity(newParent))
	{
		if (TransformComponent* parentTransform = TryGetTransformOf(newParent))
		{
			if (std::find(parentTransform->Children.begin(), parentTransform->Children.end(), m_EntityHandle) == parentTransform->Children.end())
				parentTransform->Children.push_back(m_EntityHandle);
		}
	}
	transform.Parent = IsNullEntity(newParent) ? NullEntity : newParent;
	return true;
}

void Entity::SetParentRaw(const Entity& parent, bool force)
{
	RelinkParent(parent, force);
}

void Entity::SetParent(const Entity& parent, bool force)
{
	TransformComponent& transform = GetComponent<TransformComponent>();
	if (!force && transform.Parent == parent.m_EntityHandle)
		return;
	// Must be read before the relink, after which the walk would go through the new parent. An
	// entity at world x = 5 put under an unrotated, unscaled parent at x = 2 gets local x = 3.
	const glm::mat4 world = transform.GetWorldTransform();
	if (!RelinkParent(parent, force))
		return;

	if (IsNullEntity(parent.m_EntityHandle))
	{
		transform.SetFromMatrix(world);
		return;
	}
	// A parent without a transform, or with a collapsed one, leaves the local fields as they are.
	const TransformComponent* parentTransform = TryGetTransformOf(parent.m_EntityHandle);
	if (!parentTransform)
		return;
	const glm::mat4 parentWorld = parentTransform->GetWorldTransform();
	if (std::abs(glm::determinant(glm::mat3(parentWorld))) > 1e-12f)
		transform.SetFromMatrix(glm::inverse(parentWorld) * world);
}

}
