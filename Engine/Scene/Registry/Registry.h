#pragma once

#include "Scene/Registry/ComponentPool.h"
#include "Scene/Registry/ComponentType.h"
#include "Scene/Registry/EntityId.h"
#include "Scene/Registry/View.h"

#include <memory>
#include <vector>

namespace Zelvane {

// Entities and one component pool per component type. Pools are created on the first access
// that stores a component; queries never create one. Freed indices are reused last in, first
// out, with the version raised by one.
class EntityRegistry
{
public:
	EntityRegistry() = default;
	EntityRegistry(const EntityRegistry&) = delete;
	EntityRegistry& operator=(const EntityRegistry&) = delete;

	// NullEntity when every index is in use.
	EntityId Create();
	// Removes every component, newest pool first, then frees the id.
	void Destroy(EntityId entity);
	void RemoveAll(EntityId entity);
	// Alive: the index is in range and the version matches.
	bool Valid(EntityId entity) const;
	uint32_t CurrentVersion(uint32_t index) const;
	// Indices handed out so far, freed ones included.
	uint32_t SlotCount() const { return uint32_t(m_Slots.size()); }
	size_t AliveCount() const { return m_AliveCount; }

	template<typename T, typename... Args>
	T& Emplace(EntityId entity, Args&&... args)
	{
		return AssurePool<T>().Emplace(*this, entity, std::forward<Args>(args)...);
	}
	template<typename T>
	T& Replace(EntityId entity, T value) { return GetPool<T>()->Replace(*this, entity, std::move(value)); }
	template<typename T>
	T& EmplaceOrReplace(EntityId entity, T value)
	{
		ComponentPool<T>& pool = AssurePool<T>();
		if (pool.Contains(entity))
			return pool.Replace(*this, entity, std::move(value));
		return pool.Emplace(*this, entity, std::move(value));
	}
	template<typename T>
	bool Remove(EntityId entity)
	{
		ComponentPool<T>* pool = GetPool<T>();
		return pool && pool->Remove(*this, entity);
	}

	template<typename T>
	bool Has(EntityId entity) const
	{
		const ComponentPool<T>* pool = GetPool<T>();
		return pool && pool->Contains(entity);
	}
	// No presence test.
	template<typename T>
	T& Get(EntityId entity) { return GetPool<T>()->Get(entity); }
	template<typename T>
	T* TryGet(EntityId entity) const
	{
		ComponentPool<T>* pool = GetPool<T>();
		return pool ? pool->TryGet(entity) : nullptr;
	}

	// Null when the type has no pool in this registry.
	template<typename T>
	ComponentPool<T>* GetPool() const
	{
		const uint32_t typeIndex = ComponentTypeIndex<T>();
		if (typeIndex >= m_Pools.size())
			return nullptr;
		return static_cast<ComponentPool<T>*>(m_Pools[typeIndex].get());
	}
	template<typename T>
	ComponentPool<T>& AssurePool()
	{
		if (ComponentPool<T>* pool = GetPool<T>())
			return *pool;
		const uint32_t typeIndex = ComponentTypeIndex<T>();
		auto pool = std::make_unique<ComponentPool<T>>(typeIndex);
		ComponentPool<T>& result = *pool;
		AdoptPool(typeIndex, std::move(pool));
		return result;
	}

	// Entities holding every listed type, visited from the last element of the smallest pool to
	// its first. A missing pool gives an empty view.
	template<typename... Ts>
	View<Ts...> ViewOf() const { return View<Ts...>(GetPool<Ts>()...); }

	template<typename T>
	PoolSignal& OnConstruct() { return AssurePool<T>().OnConstruct(); }
	template<typename T>
	PoolSignal& OnUpdate() { return AssurePool<T>().OnUpdate(); }
	template<typename T>
	PoolSignal& OnDestroy() { return AssurePool<T>().OnDestroy(); }

	// Pools in the order they were created.
	size_t PoolCount() const { return m_PoolOrder.size(); }
	PoolBase* PoolAt(size_t creationOrder) const;

private:
	void AdoptPool(uint32_t typeIndex, std::unique_ptr<PoolBase> pool);

	// Per index the live id, or for a freed index the null index with the next version.
	std::vector<EntityId> m_Slots;
	std::vector<uint32_t> m_FreeIndices;
	size_t m_AliveCount = 0;
	std::vector<std::unique_ptr<PoolBase>> m_Pools; // by type index
	std::vector<PoolBase*> m_PoolOrder;             // by creation
};

}
