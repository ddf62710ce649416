#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/StringTable.h"

#include <string>
#include <string_view>

namespace Zelvane {

// ".zvstringtable": one YAML document whose root map holds "StringTable".
std::string SerializeStringTable(const StringTable& table);
// Null when the root key is missing or the text is damaged (logged, naming `source`). The keys
// of the table come indexed.
Ref<StringTable> DeserializeStringTable(const std::string& text, AssetHandle handle, std::string_view source);

class StringTableAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
