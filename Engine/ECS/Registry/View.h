/*
 * Joins several component pools by walking the smallest one and looking up each of its entities in
 * all of them, so the cost follows the rarest component. The iterator yields entity ids, while
 * Each passes the components themselves, reached through the positions the lookup found. Both
 * count down from the end and compare their place with the pool's current size, because the loop
 * body may shrink the pool.
 */
#pragma once

#include "ECS/Registry/ComponentPool.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Zelvane {

// The entities that hold every one of Ts, in the order of the smallest pool from its last
// element to its first. Removing the current entity's components while iterating is allowed.
template<typename... Ts>
class View
{
	static constexpr size_t Count = sizeof...(Ts);
	using Positions = std::array<size_t, Count>;

public:
	explicit View(ComponentPool<Ts>*... pools) : m_Pools(pools...)
	{
		const std::array<PoolBase*, Count> all{ static_cast<PoolBase*>(pools)... };
		for (PoolBase* pool : all)
		{
			if (!pool)
			{
				// One missing pool means no entity can match, so any lead chosen so far is dropped
				// and the view is empty.
				m_Lead = nullptr;
				return;
			}
			if (!m_Lead || pool->Size() < m_Lead->Size())
				m_Lead = pool;
		}
	}

	class Iterator
	{
	public:
		Iterator(const View* view, size_t remaining) : m_View(view), m_Remaining(remaining) { Settle(); }
		EntityId operator*() const { return m_View->m_Lead->Packed()[m_Remaining - 1]; }
		Iterator& operator++()
		{
			--m_Remaining;
			Settle();
			return *this;
		}
		bool operator==(const Iterator& other) const { return m_Remaining == other.m_Remaining; }

	private:
		// Moves down to the nearest entity that all pools hold, or to 0, which equals end(). The
		// position is first cut to the pool's size in case the loop body removed several elements.
		void Settle()
		{
			if (!m_View->m_Lead)
				return;
			const auto& packed = m_View->m_Lead->Packed();
			if (m_Remaining > packed.size())
				m_Remaining = packed.size();
			Positions positions;
			while (m_Remaining > 0 && !m_View->FindAll(packed[m_Remaining - 1], m_Remaining - 1, positions))
				--m_Remaining;
		}

		const View* m_View;
		size_t m_Remaining;
	};

	Iterator begin() const { return Iterator(this, m_Lead ? m_Lead->Size() : 0); }
	Iterator end() const { return Iterator(this, 0); }

	template<typename T>
	T& Get(EntityId entity) const { return std::get<ComponentPool<T>*>(m_Pools)->Get(entity); }

	// fn(EntityId, Ts&...) or fn(Ts&...).
	template<typename F>
	void Each(F&& fn) const
	{
		EachImpl(fn, std::index_sequence_for<Ts...>{});
	}

private:
	bool FindAll(EntityId entity, size_t hint, Positions& positions) const
	{
		return FindAllImpl(entity, hint, positions, std::index_sequence_for<Ts...>{});
	}
	template<size_t... I>
	bool FindAllImpl(EntityId entity, size_t hint, Positions& positions, std::index_sequence<I...>) const
	{
		// The fold stops at the first pool without the entity, leaving later positions unset, so
		// they may be read only after a true result. The hint is the entity's place in the lead
		// pool.
		return (((positions[I] = std::get<I>(m_Pools)->Find(entity, hint)) != PoolBase::NotFound) && ...);
	}

	template<typename F, size_t... I>
	void EachImpl(F& fn, std::index_sequence<I...> sequence) const
	{
		if (!m_Lead)
			return;
		Positions positions;
		for (size_t i = m_Lead->Size(); i-- > 0;)
		{
			if (i >= m_Lead->Size())
			{
				// The callback removed more than the current element. If 4 remain when i is 6, i
				// becomes 4 and the loop's own decrement continues at 3; an emptied pool ends the
				// loop.
				i = m_Lead->Size();
				continue;
			}
			const EntityId entity = m_Lead->Packed()[i];
			if (!FindAllImpl(entity, i, positions, sequence))
				continue;
			// A callable that accepts both forms gets the entity id.
			if constexpr (std::is_invocable_v<F&, EntityId, Ts&...>)
				fn(entity, std::get<I>(m_Pools)->At(positions[I])...);
			else
				fn(std::get<I>(m_Pools)->At(positions[I])...);
		}
	}

	std::tuple<ComponentPool<Ts>*...> m_Pools;
	PoolBase* m_Lead = nullptr;
};

}
