/*
 * Stores ids in a power-of-two table, probing from an id's home slot until the id or a free slot
 * turns up. insert and reserve grow the table through Rehash before it passes half load, so a
 * probe always meets a free slot and ends. No method removes a single id, so probe chains stay
 * unbroken.
 */
#include "Core/UUIDSet.h"

#include <algorithm>
#include <bit>

namespace Zelvane {

namespace {
	constexpr size_t MinimumSlots = 16;

	// Slots for count ids at no more than half load.
	size_t SlotsFor(size_t count) { return std::max(MinimumSlots, std::bit_ceil(count * 2)); }
}

UUIDSet::UUIDSet(std::initializer_list<uint64_t> ids)
{
	reserve(ids.size());
	for (uint64_t id : ids)
		insert(id);
}

// Fibonacci hashing: the high bits of the product, as ids in tests and files are often small
// consecutive numbers.
size_t UUIDSet::HomeSlot(uint64_t id) const
{
	return size_t((id * 0x9E3779B97F4A7C15ull) >> m_Shift);
}

bool UUIDSet::insert(uint64_t id)
{
	if (id == 0)
	{
		const bool added = !m_HasZero;
		m_HasZero = true;
		m_Size += added;
		return added;
	}
	// With 16 slots the eighth id still fits (16 > 16 is false); the ninth gives 18 and grows the
	// table to 32.
	if ((m_Size + 1) * 2 > m_Slots.size())
		Rehash(SlotsFor(m_Size + 1));
	const size_t mask = m_Slots.size() - 1;
	for (size_t slot = HomeSlot(id);; slot = (slot + 1) & mask)
	{
		if (m_Slots[slot] == id)
			return false;
		if (m_Slots[slot] == 0)
		{
			m_Slots[slot] = id;
			++m_Size;
			return true;
		}
	}
}

bool UUIDSet::contains(uint64_t id) const
{
	if (id == 0)
		return m_HasZero;
	// HomeSlot needs a table: m_Shift starts at 64, an undefined shift for a 64-bit value.
	if (m_Slots.empty())
		return false;
	const size_t mask = m_Slots.size() - 1;
	for (size_t slot = HomeSlot(id);; slot = (slot + 1) & mask)
	{
		if (m_Slots[slot] == id)
			return true;
		if (m_Slots[slot] == 0)
			return false;
	}
}

void UUIDSet::clear()
{
	std::fill(m_Slots.begin(), m_Slots.end(), 0);
	m_Size = 0;
	m_HasZero = false;
}

void UUIDSet::reserve(size_t count)
{
	if (count * 2 > m_Slots.size())
		Rehash(SlotsFor(count));
}

void UUIDSet::Rehash(size_t slotCount)
{
	std::vector<uint64_t> old(slotCount, 0);
	old.swap(m_Slots);
	// 16 slots give a shift of 60, leaving the top 4 bits as an index from 0 to 15.
	m_Shift = uint32_t(64 - std::countr_zero(slotCount));
	const size_t mask = slotCount - 1;
	for (uint64_t id : old)
	{
		if (id == 0)
			continue;
		size_t slot = HomeSlot(id);
		while (m_Slots[slot] != 0)
			slot = (slot + 1) & mask;
		m_Slots[slot] = id;
	}
}

bool UUIDSet::operator==(const UUIDSet& other) const
{
	// Ids are distinct, so with equal sizes a one-way containment test is enough.
	return m_Size == other.m_Size && std::all_of(other.begin(), other.end(), [this](uint64_t id) { return contains(id); });
}

}
