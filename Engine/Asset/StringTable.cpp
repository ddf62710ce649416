#include "Asset/StringTable.h"

#include <algorithm>

namespace Zelvane {

size_t StringTable::GetLanguageIndex(std::string_view language) const
{
	for (size_t i = 0; i < Languages.size(); i++)
		if (Languages[i] == language)
			return i;
	return 0;
}

const std::string& StringTable::Lookup(const std::string& key, std::string_view language) const
{
	return Lookup(key, GetLanguageIndex(language));
}

const std::string& StringTable::Lookup(const std::string& key, size_t languageIndex) const
{
	const StringTableEntry* found = nullptr;
	if (m_KeyOrder.size() == Entries.size())
	{
		const auto position = std::lower_bound(m_KeyOrder.begin(), m_KeyOrder.end(), key,
			[this](uint32_t entry, const std::string& wanted) { return Entries[entry].Key < wanted; });
		if (position != m_KeyOrder.end() && Entries[*position].Key == key)
			found = &Entries[*position];
	}
	else
	{
		// Entries changed since they were indexed: the first match in list order.
		const auto entry = std::find_if(Entries.begin(), Entries.end(), [&](const StringTableEntry& e) { return e.Key == key; });
		if (entry != Entries.end())
			found = &*entry;
	}
	if (found && languageIndex < found->Values.size())
		return found->Values[languageIndex];
	return key;
}

void StringTable::IndexKeys()
{
	m_KeyOrder.resize(Entries.size());
	for (uint32_t i = 0; i < m_KeyOrder.size(); i++)
		m_KeyOrder[i] = i;
	std::stable_sort(m_KeyOrder.begin(), m_KeyOrder.end(),
		[this](uint32_t a, uint32_t b) { return Entries[a].Key < Entries[b].Key; });
}

}
