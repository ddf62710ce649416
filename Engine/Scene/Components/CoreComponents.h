#pragma once

#include "Core/UUID.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Zelvane {

class Scene;

// Every layer mask (cameras, lights, shadows, physics queries) tests bit (Layer mod 32).
constexpr bool IsLayerInMask(uint32_t mask, uint32_t layer) { return (mask >> (layer % 32)) & 1u; }

struct IDComponent
{
	UUID ID = 0;
	uint32_t Layer = 0; // masks test bit (Layer mod 32)
	bool Active = true;
	bool DontDestroyOnLoad = false;

	IDComponent() = default;
	explicit IDComponent(UUID id) : ID(id) {}
};

struct NameComponent
{
	std::string Name;
};

struct TagComponent
{
	std::string Tag;

	TagComponent() = default;
	explicit TagComponent(std::string tag) : Tag(std::move(tag)) {}
};

// Local transform and the parent link; the hierarchy operations keep Parent and Children in step.
struct TransformComponent
{
	glm::vec3 Translation = glm::vec3(0.0f);
	glm::vec3 Rotation = glm::vec3(0.0f); // Euler radians, composed Rz * Ry * Rx
	glm::vec3 Scale = glm::vec3(1.0f);
	EntityId Parent = NullEntity;
	Scene* OwningScene = nullptr; // not counted: the scene owns the component
	std::vector<EntityId> Children;

	glm::mat4 GetLocalTransform() const;
	// Walks the parent chain on every call; nothing is cached.
	glm::mat4 GetWorldTransform() const;
	void SetFromMatrix(const glm::mat4& matrix);
	// Rotation is w first.
	void GetWorldPose(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
};

struct AttachedEntityScript
{
	std::string Name; // full name of the managed class
	bool Enabled = true;
};

struct ScriptComponent
{
	bool Enabled = true;
	std::vector<AttachedEntityScript> AttachedEntityScripts;
};

struct GridComponent
{
	glm::vec2 CellSize = glm::vec2(1.0f);
	int32_t CellLayout = 0; // 0 rectangular, 1 isometric, 2 hexagonal
};

}
