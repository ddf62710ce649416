/*
 * Finds the text of a key in one language through an open-addressed hash index over the entry
 * list. Both Lookup overloads end in FindEntry, which probes the slots that IndexKeys built and
 * falls back to a linear scan while the entry count differs from the indexed one. A missing key or
 * value yields the key argument itself by reference, so the caller's string must outlive the
 * result.
 */
#include "Asset/StringTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Zelvane {

namespace {

	// Eight bytes a step with a multiply-xorshift mix: keys are short, and the look-up runs for
	// every localised text every frame.
	uint64_t KeyHash(std::string_view key)
	{
		uint64_t hash = key.size() * 0x9E3779B97F4A7C15ull;
		size_t done = 0;
		for (; done + 8 <= key.size(); done += 8)
		{
			uint64_t word;
			std::memcpy(&word, key.data() + done, 8);
			hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
			hash ^= hash >> 31;
		}
		// The last 0 to 7 bytes, padded with zeros: an 11-byte key takes one loop step and leaves
		// 3 here. The length seeded above keeps keys apart that differ in trailing zero bytes.
		uint64_t rest = 0;
		std::memcpy(&rest, key.data() + done, key.size() - done);
		hash = (hash ^ rest) * 0x94D049BB133111EBull;
		return hash ^ (hash >> 29);
	}

}

size_t StringTable::GetLanguageIndex(std::string_view language) const
{
	for (size_t i = 0; i < Languages.size(); i++)
		if (Languages[i] == language)
			return i;
	// An unknown language falls back to the first one.
	return 0;
}

const std::string& StringTable::Lookup(const std::string& key, std::string_view language) const
{
	return Lookup(key, GetLanguageIndex(language));
}

const std::string& StringTable::Lookup(const std::string& key, size_t languageIndex) const
{
	const StringTableEntry* entry = FindEntry(key);
	if (entry && languageIndex < entry->Values.size())
		return entry->Values[languageIndex];
	return key;
}

const StringTableEntry* StringTable::FindEntry(const std::string& key) const
{
	if (m_IndexedCount == Entries.size())
	{
		if (m_KeySlots.empty())
			return nullptr;
		const uint64_t hash = KeyHash(key);
		const auto tag = uint32_t(hash >> 32);
		const size_t mask = m_KeySlots.size() - 1;
		// Ends at a free slot at the latest, since IndexKeys leaves at least half of them free.
		for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
		{
			const KeySlot& candidate = m_KeySlots[slot];
			if (candidate.Entry == UINT32_MAX)
				return nullptr;
			if (candidate.Tag == tag && Entries[candidate.Entry].Key == key)
				return &Entries[candidate.Entry];
		}
	}
	// Entries changed since they were indexed: the first match in list order.
	const auto entry = std::find_if(Entries.begin(), Entries.end(), [&](const StringTableEntry& e) { return e.Key == key; });
	return entry != Entries.end() ? &*entry : nullptr;
}

void StringTable::IndexKeys()
{
	// A power of two, so that the mask can replace a modulo: 5 entries give 10, rounded up to 16
	// slots and mask 15.
	m_KeySlots.assign(Entries.empty() ? 0 : std::bit_ceil(Entries.size() * 2), KeySlot());
	const size_t mask = m_KeySlots.size() - 1;
	for (uint32_t i = 0; i < Entries.size(); i++)
	{
		const uint64_t hash = KeyHash(Entries[i].Key);
		const auto tag = uint32_t(hash >> 32);
		for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
		{
			KeySlot& candidate = m_KeySlots[slot];
			if (candidate.Entry == UINT32_MAX)
			{
				candidate = { tag, i };
				break;
			}
			if (candidate.Tag == tag && Entries[candidate.Entry].Key == Entries[i].Key)
				break; // a later duplicate: the first stays
		}
	}
	m_IndexedCount = Entries.size();
}

}
