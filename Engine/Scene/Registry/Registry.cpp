/*
 * Hands out and retires entity ids, and owns the component pools together with the order in which
 * they were made. m_Slots decides which ids are alive: Create writes an id into its slot, Valid
 * compares against it, and Destroy overwrites it once the components are gone.
 */
#include "Scene/Registry/Registry.h"

#include <atomic>

namespace Zelvane {

namespace Detail {
	uint32_t NextComponentTypeIndex()
	{
		static std::atomic<uint32_t> next = 0;
		return next++;
	}
}

EntityId EntityRegistry::Create()
{
	if (!m_FreeIndices.empty())
	{
		const uint32_t index = m_FreeIndices.back();
		m_FreeIndices.pop_back();
		// If index 5 was freed at version 0, its slot holds 0x001FFFFF; version 1 is read from it
		// and the new id is 0x00100005, so a kept 0x00000005 stays invalid.
		const EntityId entity = MakeEntityId(index, EntityVersion(m_Slots[index]));
		m_Slots[index] = entity;
		++m_AliveCount;
		return entity;
	}
	// The all-ones index is the null id and never handed out.
	if (m_Slots.size() >= EntityIndexMask)
		return NullEntity;
	const EntityId entity = MakeEntityId(static_cast<uint32_t>(m_Slots.size()), 0);
	m_Slots.push_back(entity);
	++m_AliveCount;
	return entity;
}

bool EntityRegistry::Valid(EntityId entity) const
{
	const uint32_t index = EntityIndex(entity);
	return index < m_Slots.size() && m_Slots[index] == entity;
}

uint32_t EntityRegistry::CurrentVersion(uint32_t index) const
{
	return index < m_Slots.size() ? EntityVersion(m_Slots[index]) : 0;
}

void EntityRegistry::RemoveAll(EntityId entity)
{
	// Newest pool first.
	for (size_t i = m_PoolOrder.size(); i-- > 0;)
		m_PoolOrder[i]->Remove(*this, entity);
}

void EntityRegistry::Destroy(EntityId entity)
{
	if (!Valid(entity))
		return;
	// The slot still holds the id at this point, so destroy listeners find the entity valid.
	RemoveAll(entity);
	const uint32_t index = EntityIndex(entity);
	// A released slot keeps the next version under a null index, so no id matches it.
	m_Slots[index] = MakeEntityId(EntityIndexMask, EntityVersion(entity) + 1);
	m_FreeIndices.push_back(index);
	--m_AliveCount;
}

PoolBase* EntityRegistry::PoolAt(size_t creationOrder) const
{
	return creationOrder < m_PoolOrder.size() ? m_PoolOrder[creationOrder] : nullptr;
}

void EntityRegistry::AdoptPool(uint32_t typeIndex, std::unique_ptr<PoolBase> pool)
{
	if (typeIndex >= m_Pools.size())
		m_Pools.resize(typeIndex + 1);
	// Taken before the move empties pool; m_PoolOrder does not own it.
	m_PoolOrder.push_back(pool.get());
	m_Pools[typeIndex] = std::move(pool);
}

}
