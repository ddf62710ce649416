#pragma once

#include "Scene/Registry/EntityId.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zelvane {

class EntityRegistry;

// Listeners of one pool event; called with the registry and the entity concerned.
class PoolSignal
{
public:
	using Listener = std::function<void(EntityRegistry&, EntityId)>;

	// Returns a token for Disconnect.
	size_t Connect(Listener listener)
	{
		m_Listeners.emplace_back(++m_NextToken, std::move(listener));
		return m_NextToken;
	}
	void Disconnect(size_t token)
	{
		std::erase_if(m_Listeners, [token](const auto& entry) { return entry.first == token; });
	}
	void Publish(EntityRegistry& registry, EntityId entity) const
	{
		for (const auto& [token, listener] : m_Listeners)
			listener(registry, entity);
	}

private:
	std::vector<std::pair<size_t, Listener>> m_Listeners;
	size_t m_NextToken = 0;
};

// Sparse set of entity ids: a paged sparse array from entity index to packed position, and the
// packed array of ids. Removal moves the last element into the gap.
class PoolBase
{
public:
	static constexpr size_t NotFound = static_cast<size_t>(-1);

	explicit PoolBase(uint32_t typeIndex) : m_TypeIndex(typeIndex) {}
	virtual ~PoolBase() = default;
	PoolBase(const PoolBase&) = delete;
	PoolBase& operator=(const PoolBase&) = delete;

	uint32_t GetTypeIndex() const { return m_TypeIndex; }
	size_t Size() const { return m_Packed.size(); }
	const std::vector<EntityId>& Packed() const { return m_Packed; }
	// Grows with every addition and removal: a walk over the arrays that sees it change knows its
	// pointers and positions may be stale.
	uint64_t Changes() const { return m_Changes; }

	// Position of the entity in the packed array, or NotFound; a stale version is not found.
	size_t Find(EntityId entity) const
	{
		const uint32_t index = EntityIndex(entity);
		const size_t page = index / PageSize;
		if (page >= m_Sparse.size() || !m_Sparse[page])
			return NotFound;
		const uint32_t position = m_Sparse[page][index % PageSize];
		if (position == EmptySlot || m_Packed[position] != entity)
			return NotFound;
		return position;
	}
	// Views pass the position the entity has in the pool that drives them: pools filled together
	// hold their entities at the same positions, which saves the sparse look-up.
	size_t Find(EntityId entity, size_t hint) const
	{
		if (hint < m_Packed.size() && m_Packed[hint] == entity)
			return hint;
		return Find(entity);
	}
	bool Contains(EntityId entity) const { return Find(entity) != NotFound; }

	// Removes the entity's component after raising the destroy signal; false when it has none.
	virtual bool Remove(EntityRegistry& registry, EntityId entity) = 0;

	PoolSignal& OnConstruct() { return m_OnConstruct; }
	PoolSignal& OnUpdate() { return m_OnUpdate; }
	PoolSignal& OnDestroy() { return m_OnDestroy; }

protected:
	size_t PushEntity(EntityId entity)
	{
		const uint32_t index = EntityIndex(entity);
		const size_t page = index / PageSize;
		if (page >= m_Sparse.size())
			m_Sparse.resize(page + 1);
		if (!m_Sparse[page])
		{
			m_Sparse[page] = std::make_unique<uint32_t[]>(PageSize);
			std::fill_n(m_Sparse[page].get(), PageSize, EmptySlot);
		}
		m_Sparse[page][index % PageSize] = static_cast<uint32_t>(m_Packed.size());
		m_Packed.push_back(entity);
		++m_Changes;
		return m_Packed.size() - 1;
	}
	// Moves the last id into the removed position; the caller moves the component the same way.
	void SwapOutEntity(size_t position)
	{
		const EntityId removed = m_Packed[position];
		const EntityId last = m_Packed.back();
		m_Packed[position] = last;
		SparseSlot(last) = static_cast<uint32_t>(position);
		SparseSlot(removed) = EmptySlot;
		m_Packed.pop_back();
		++m_Changes;
	}

	PoolSignal m_OnConstruct, m_OnUpdate, m_OnDestroy;

private:
	static constexpr size_t PageSize = 4096;
	static constexpr uint32_t EmptySlot = 0xFFFFFFFF;

	uint32_t& SparseSlot(EntityId entity)
	{
		const uint32_t index = EntityIndex(entity);
		return m_Sparse[index / PageSize][index % PageSize];
	}

	uint32_t m_TypeIndex;
	std::vector<std::unique_ptr<uint32_t[]>> m_Sparse;
	std::vector<EntityId> m_Packed;
	uint64_t m_Changes = 0;
};

// The components of one type, stored in the order of the packed ids.
template<typename T>
class ComponentPool final : public PoolBase
{
public:
	using PoolBase::PoolBase;

	T& At(size_t position) { return m_Components[position]; }
	T* Data() { return m_Components.data(); }
	T& Get(EntityId entity) { return m_Components[Find(entity)]; }
	T* TryGet(EntityId entity)
	{
		const size_t position = Find(entity);
		return position == NotFound ? nullptr : &m_Components[position];
	}

	template<typename... Args>
	T& Emplace(EntityRegistry& registry, EntityId entity, Args&&... args)
	{
		if constexpr (std::is_aggregate_v<T>)
			m_Components.push_back(T{ std::forward<Args>(args)... });
		else
			m_Components.emplace_back(std::forward<Args>(args)...);
		const size_t position = PushEntity(entity);
		m_OnConstruct.Publish(registry, entity);
		return m_Components[position];
	}

	T& Replace(EntityRegistry& registry, EntityId entity, T value)
	{
		const size_t position = Find(entity);
		m_Components[position] = std::move(value);
		m_OnUpdate.Publish(registry, entity);
		return m_Components[position];
	}

	bool Remove(EntityRegistry& registry, EntityId entity) override
	{
		if (!Contains(entity))
			return false;
		m_OnDestroy.Publish(registry, entity);
		// A listener may have changed the pool; look the entity up again.
		const size_t position = Find(entity);
		if (position == NotFound)
			return true;
		if (position + 1 != m_Components.size())
			m_Components[position] = std::move(m_Components.back());
		m_Components.pop_back();
		SwapOutEntity(position);
		return true;
	}

private:
	std::vector<T> m_Components;
};

}
