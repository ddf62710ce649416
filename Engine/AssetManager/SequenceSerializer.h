#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/Sequence.h"

#include <string>
#include <string_view>
#include <vector>

namespace YAML { class Node; }

namespace Zelvane {

// ".zvsequence": one YAML document whose root map holds "Sequence".
std::string SerializeSequence(const Sequence& sequence);
// Null when the root key is missing or the text is damaged (logged, naming `source`). Keys,
// triggers and events come sorted by time.
Ref<Sequence> DeserializeSequence(const std::string& text, AssetHandle handle, std::string_view source);

// Appends each item of exactly four numbers ([Time, x, y, z]) as a key; others are skipped.
void ReadSequenceKeys(const YAML::Node& items, std::vector<SequenceKey>& keys);

class SequenceAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
