#pragma once

#include "Scene/Registry/Registry.h"

#include <tuple>

namespace Zelvane {

// The pools of a few component types, fetched once, for walks that look the same types up on
// many entities. A pool created after the fetch is not seen: hold one only while no component
// of these types is added.
template<typename... Ts>
class ComponentLookup
{
public:
	explicit ComponentLookup(const EntityRegistry& registry) : m_Pools(registry.GetPool<Ts>()...) {}

	template<typename T>
	T* TryGet(EntityId entity) const
	{
		ComponentPool<T>* pool = std::get<ComponentPool<T>*>(m_Pools);
		return pool ? pool->TryGet(entity) : nullptr;
	}
	template<typename T>
	bool Has(EntityId entity) const
	{
		const ComponentPool<T>* pool = std::get<ComponentPool<T>*>(m_Pools);
		return pool && pool->Contains(entity);
	}

	// As TryGet, trying first the position after the last one this found: a walk over entities
	// made one after another meets them at consecutive positions, and skips the sparse look-up.
	template<typename T>
	T* TryGetNext(EntityId entity)
	{
		ComponentPool<T>* pool = std::get<ComponentPool<T>*>(m_Pools);
		if (!pool)
			return nullptr;
		size_t& next = std::get<Cursor<T>>(m_Cursors).Next;
		const size_t position = pool->Find(entity, next);
		if (position == PoolBase::NotFound)
			return nullptr;
		next = position + 1;
		return &pool->At(position);
	}

private:
	template<typename T>
	struct Cursor
	{
		size_t Next = 0;
	};

	std::tuple<ComponentPool<Ts>*...> m_Pools;
	std::tuple<Cursor<Ts>...> m_Cursors;
};

}
