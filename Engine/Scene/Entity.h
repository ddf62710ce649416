#pragma once

#include "Core/Ref.h"
#include "Core/UUID.h"
#include "Scene/Components/CoreComponents.h"
#include "Scene/Scene.h"

#include <string>
#include <utility>

namespace Zelvane {

// One entity of a scene: its registry id and a counted reference to the scene, which the handle
// keeps alive. A component reference stays valid only until the next insert into or removal
// from that component's pool.
class Entity
{
public:
	Entity() = default;
	Entity(EntityId handle, Ref<Scene> scene) : m_EntityHandle(handle), m_Scene(std::move(scene)) {}

	// Get-or-add: an existing component is returned unchanged and no after-add rule runs.
	template<typename T, typename... Args>
	T& AddComponent(Args&&... args)
	{
		EntityRegistry& registry = m_Scene->Registry;
		if (T* existing = registry.TryGet<T>(m_EntityHandle))
			return *existing;
		T& component = registry.Emplace<T>(m_EntityHandle, std::forward<Args>(args)...);
		m_Scene->AfterComponentAdded<T>(*this, component);
		return registry.Get<T>(m_EntityHandle);
	}

	template<typename T>
	T& AddOrReplaceComponent(const T& value)
	{
		T& component = m_Scene->Registry.EmplaceOrReplace<T>(m_EntityHandle, value);
		m_Scene->AfterComponentAdded<T>(*this, component);
		return m_Scene->Registry.Get<T>(m_EntityHandle);
	}

	// No presence test.
	template<typename T>
	T& GetComponent() const { return m_Scene->Registry.Get<T>(m_EntityHandle); }

	// Never creates a pool.
	template<typename T>
	bool HasComponent() const { return m_Scene->Registry.Has<T>(m_EntityHandle); }

	UUID GetUUID() const { return GetComponent<IDComponent>().ID; }
	const std::string& GetName() const { return GetComponent<NameComponent>().Name; }

	// Re-parents keeping the world transform. Refuses to make an entity its own ancestor.
	void SetParent(const Entity& parent, bool force = false);
	// Re-parents keeping the local transform.
	void SetParentRaw(const Entity& parent, bool force = false);
	// Null when this entity has no scene, the id is not alive or has no TransformComponent.
	TransformComponent* TryGetTransformOf(EntityId entity) const;
	Entity Parent() const;
	// Writes a world pose in the XY plane into the local transform; Translation.z, Rotation.x
	// and .y and Scale stay as they are.
	void SetWorldTransform2D(const glm::vec2& position, float angle) const;
	size_t GetChildCount() const;
	Entity GetChild(size_t index) const;

	EntityId GetHandle() const { return m_EntityHandle; }
	const Ref<Scene>& GetScene() const { return m_Scene; }
	bool IsNull() const { return IsNullEntity(m_EntityHandle); }
	explicit operator bool() const { return !IsNull() && m_Scene; }
	bool operator==(const Entity& other) const { return m_EntityHandle == other.m_EntityHandle && m_Scene == other.m_Scene; }

private:
	bool RelinkParent(const Entity& parent, bool force);

	EntityId m_EntityHandle = NullEntity;
	Ref<Scene> m_Scene;
};

}
