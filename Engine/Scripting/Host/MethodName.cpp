/*
 * Numbers each distinct method name by its position in a process-wide table and keeps its UTF-16
 * form there.
 */
#include "Scripting/Host/MethodName.h"

#include <deque>
#include <unordered_map>

namespace Coral {

namespace {

	struct NameEntry
	{
		std::string Text;
		std::u16string Wide;
	};

	struct NameTable
	{
		std::unordered_map<std::string, int32_t> Ids;
		std::deque<NameEntry> Entries; // stable addresses
	};

	NameTable& Names()
	{
		static NameTable table;
		return table;
	}

}

MethodName::MethodName(std::string_view name)
{
	NameTable& table = Names();
	// The entry count serves as the next id, so the third new name gets 2; a known name keeps its
	// id and adds no entry.
	auto [it, inserted] = table.Ids.try_emplace(std::string(name), int32_t(table.Entries.size()));
	if (inserted)
	{
		String wide = String::New(name);
		table.Entries.push_back({ std::string(name), std::u16string(wide.Data, size_t(wide.Length)) });
		String::Free(wide);
	}
	m_Id = it->second;
	m_Text = &table.Entries[size_t(m_Id)].Text;
	m_Wide = &table.Entries[size_t(m_Id)].Wide;
}

}
