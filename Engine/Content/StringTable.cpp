#include "Content/StringTable.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Zelvane {

namespace {

	uint64_t Load8(const char* bytes)
	{
		uint64_t word;
		std::memcpy(&word, bytes, 8);
		return word;
	}

	uint32_t Load4(const char* bytes)
	{
		uint32_t word;
		std::memcpy(&word, bytes, 4);
		return word;
	}

	// The last 1 to 8 of `size` bytes (all of them when fewer) as one word, read with overlapping
	// loads so that nothing past the end is touched and no byte-wise copy is needed.
	uint64_t TailWord(const char* bytes, size_t size)
	{
		if (size >= 8)
			return Load8(bytes + size - 8);
		if (size >= 4)
			return Load4(bytes) | uint64_t(Load4(bytes + size - 4)) << 32;
		if (size > 0)
			return uint8_t(bytes[0]) | uint64_t(uint8_t(bytes[size / 2])) << 8 | uint64_t(uint8_t(bytes[size - 1])) << 16;
		return 0;
	}

	// Eight bytes a step with a multiply-xorshift mix: keys are short, and the look-up runs for
	// every localised text every frame. The size is mixed in, so the overlapping tail keeps keys
	// of one size apart.
	uint64_t KeyHash(std::string_view key)
	{
		uint64_t hash = key.size() * 0x9E3779B97F4A7C15ull;
		size_t done = 0;
		for (; done + 8 < key.size(); done += 8)
		{
			hash = (hash ^ Load8(key.data() + done)) * 0xBF58476D1CE4E5B9ull;
			hash ^= hash >> 31;
		}
		// The full finaliser: the tail's differing bytes tend to sit in its high end.
		hash ^= TailWord(key.data(), key.size());
		hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
		hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
		return hash ^ (hash >> 31);
	}

	// Byte-for-byte equality of `size` bytes, inline for short runs such as keys and language
	// names, where a call to memcmp costs more than the compare.
	bool SameBytes(const char* a, const char* b, size_t size)
	{
		if (size > 16)
			return std::memcmp(a, b, size) == 0;
		if (size >= 8)
			return Load8(a) == Load8(b) && Load8(a + size - 8) == Load8(b + size - 8);
		return TailWord(a, size) == TailWord(b, size);
	}

}

size_t StringTable::GetLanguageIndex(std::string_view language) const
{
	for (size_t i = 0; i < Languages.size(); i++)
		if (Languages[i].size() == language.size() && SameBytes(Languages[i].data(), language.data(), language.size()))
			return i;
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
		const size_t mask = m_KeySlots.size() - 1;
		for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
		{
			const KeySlot& candidate = m_KeySlots[slot];
			if (candidate.Entry == UINT32_MAX)
				return nullptr;
			if (candidate.Hash != hash || candidate.KeySize != key.size())
				continue;
			const StringTableEntry& entry = Entries[candidate.Entry];
			if (key.size() <= InlineKeyBytes ? SameBytes(candidate.KeyHead, key.data(), key.size()) : entry.Key == key)
				return &entry;
		}
	}
	// Entries changed since they were indexed: the first match in list order.
	const auto entry = std::find_if(Entries.begin(), Entries.end(), [&](const StringTableEntry& e) { return e.Key == key; });
	return entry != Entries.end() ? &*entry : nullptr;
}

void StringTable::IndexKeys()
{
	m_KeySlots.assign(Entries.empty() ? 0 : std::bit_ceil(Entries.size() * 2), KeySlot());
	const size_t mask = m_KeySlots.size() - 1;
	for (uint32_t i = 0; i < Entries.size(); i++)
	{
		const std::string& key = Entries[i].Key;
		const uint64_t hash = KeyHash(key);
		for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
		{
			KeySlot& candidate = m_KeySlots[slot];
			if (candidate.Entry == UINT32_MAX)
			{
				candidate.Hash = hash;
				candidate.Entry = i;
				candidate.KeySize = uint32_t(key.size());
				std::memcpy(candidate.KeyHead, key.data(), std::min(key.size(), InlineKeyBytes));
				break;
			}
			if (candidate.Hash == hash && Entries[candidate.Entry].Key == key)
				break; // a later duplicate: the first stays
		}
	}
	m_IndexedCount = Entries.size();
}

}
