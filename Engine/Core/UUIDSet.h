#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace Zelvane {

// A hash set of u64 UUIDs in one flat table (open addressing, linear probing), so that filling it
// makes no allocation per id: a scene switch fills two of these with every entity it carries.
// The members are named as the standard sets' are.
class UUIDSet
{
public:
	// Visits the id 0 first when it is in the set, then the table's ids in slot order.
	class const_iterator
	{
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = uint64_t;
		using difference_type = std::ptrdiff_t;
		using pointer = const uint64_t*;
		using reference = const uint64_t&;

		const_iterator() = default;
		reference operator*() const { return m_Position == 0 ? Zero : m_Set->m_Slots[m_Position - 1]; }
		const_iterator& operator++()
		{
			++m_Position;
			SkipFree();
			return *this;
		}
		const_iterator operator++(int)
		{
			const_iterator before = *this;
			++*this;
			return before;
		}
		bool operator==(const const_iterator& other) const { return m_Position == other.m_Position; }

	private:
		friend class UUIDSet;
		static constexpr uint64_t Zero = 0;

		// Position 0 stands for the id 0, position k + 1 for slot k.
		const_iterator(const UUIDSet* set, size_t position) : m_Set(set), m_Position(position) { SkipFree(); }
		void SkipFree()
		{
			if (m_Position == 0 && !m_Set->m_HasZero)
				++m_Position;
			while (m_Position > 0 && m_Position <= m_Set->m_Slots.size() && m_Set->m_Slots[m_Position - 1] == 0)
				++m_Position;
		}

		const UUIDSet* m_Set = nullptr;
		size_t m_Position = 0;
	};
	using iterator = const_iterator;
	using value_type = uint64_t;

	UUIDSet() = default;
	UUIDSet(std::initializer_list<uint64_t> ids);

	// False when the id was in the set already.
	bool insert(uint64_t id);
	bool contains(uint64_t id) const;
	size_t size() const { return m_Size; }
	bool empty() const { return m_Size == 0; }
	// Keeps the table, so that filling the set again allocates nothing.
	void clear();
	// Room for count ids in all without growing.
	void reserve(size_t count);

	const_iterator begin() const { return const_iterator(this, 0); }
	const_iterator end() const { return const_iterator(this, m_Slots.size() + 1); }

	// The same ids, whatever order they went in.
	bool operator==(const UUIDSet& other) const;

private:
	size_t HomeSlot(uint64_t id) const;
	void Rehash(size_t slotCount);

	// 0 marks a free slot; the id 0 itself is kept in m_HasZero. The slot count is 0 or a power of
	// two, at least twice the ids it holds.
	std::vector<uint64_t> m_Slots;
	uint32_t m_Shift = 64;
	size_t m_Size = 0;
	bool m_HasZero = false;
};

}
