#pragma once

#include "Scene/Registry/ComponentPool.h"

#include <algorithm>
#include <array>
#include <cstring>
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
		return (((positions[I] = std::get<I>(m_Pools)->Find(entity, hint)) != PoolBase::NotFound) && ...);
	}

	// Pools filled together hold the same ids at the same positions. A run of positions where
	// every pool agrees is walked straight over the component arrays, without look-ups.
	static constexpr size_t RunLength = 256;

	template<size_t... I>
	bool RunAligned(size_t begin, size_t end, std::index_sequence<I...>) const
	{
		const EntityId* lead = m_Lead->Packed().data() + begin;
		const size_t bytes = (end - begin) * sizeof(EntityId);
		auto agrees = [&](const PoolBase* pool) {
			return pool == m_Lead || (pool->Size() >= end && std::memcmp(pool->Packed().data() + begin, lead, bytes) == 0);
		};
		return (agrees(std::get<I>(m_Pools)) && ...);
	}

	template<typename F>
	static void Call(F& fn, EntityId entity, Ts&... components)
	{
		if constexpr (std::is_invocable_v<F&, EntityId, Ts&...>)
			fn(entity, components...);
		else
			fn(components...);
	}

	template<typename F, size_t... I>
	void EachImpl(F& fn, std::index_sequence<I...> sequence) const
	{
		if (!m_Lead)
			return;
		Positions positions;
		size_t remaining = m_Lead->Size();
		while (remaining > 0)
		{
			// The callback may have removed the current entity's components (or more).
			remaining = std::min(remaining, m_Lead->Size());
			if (remaining == 0)
				break;
			const size_t begin = remaining > RunLength ? remaining - RunLength : 0;
			if (RunAligned(begin, remaining, sequence))
			{
				const std::array<uint64_t, Count> changes{ std::get<I>(m_Pools)->Changes()... };
				const EntityId* ids = m_Lead->Packed().data();
				const std::tuple<Ts*...> data{ std::get<I>(m_Pools)->Data()... };
				while (remaining > begin)
				{
					--remaining;
					Call(fn, ids[remaining], std::get<I>(data)[remaining]...);
					// Any change to a pool, even one that leaves its size (an addition that moved
					// the storage and a removal), ends the straight walk; the rest goes through look-ups.
					if (((std::get<I>(m_Pools)->Changes() != changes[I]) || ...))
						break;
				}
				continue;
			}
			while (remaining > begin)
			{
				--remaining;
				if (remaining >= m_Lead->Size())
					continue;
				const EntityId entity = m_Lead->Packed()[remaining];
				if (FindAllImpl(entity, remaining, positions, sequence))
					Call(fn, entity, std::get<I>(m_Pools)->At(positions[I])...);
			}
		}
	}

	std::tuple<ComponentPool<Ts>*...> m_Pools;
	PoolBase* m_Lead = nullptr;
};

}
