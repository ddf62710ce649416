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

private:
	std::tuple<ComponentPool<Ts>*...> m_Pools;
};

}
