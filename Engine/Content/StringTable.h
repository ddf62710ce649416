#pragma once

#include "Asset/Asset.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvane {

struct StringTableEntry
{
	std::string Key;
	std::vector<std::string> Values; // Values[i] is the text in Languages[i]; may be shorter or longer
};

// The localisation asset: language names and, per key, one text per language.
class StringTable : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::StringTable; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	// The first language named exactly so (byte for byte); 0 when none is.
	size_t GetLanguageIndex(std::string_view language) const;
	// The text of the first entry with the key in the language, or the key itself when no entry
	// has the key or the entry has no text there. The result may refer to `key`.
	const std::string& Lookup(const std::string& key, std::string_view language) const;
	const std::string& Lookup(const std::string& key, size_t languageIndex) const;

	// Indexes the keys for Lookup; call after changing Entries (the reader does).
	void IndexKeys();

	std::vector<std::string> Languages = { "English" };
	std::vector<StringTableEntry> Entries;

private:
	const StringTableEntry* FindEntry(const std::string& key) const;

	// Open addressing over the keys' full hashes, at most half full; a slot names the first entry
	// of its key and holds the key's first bytes, so that a look-up of a short key reads one slot
	// and then only the text's entry.
	static constexpr size_t InlineKeyBytes = 16;
	struct alignas(32) KeySlot
	{
		uint64_t Hash = 0;
		uint32_t Entry = UINT32_MAX; // none
		uint32_t KeySize = 0;
		char KeyHead[InlineKeyBytes] = {}; // the key's first bytes, zero after its end
	};
	std::vector<KeySlot> m_KeySlots;
	size_t m_IndexedCount = 0;
};

}
