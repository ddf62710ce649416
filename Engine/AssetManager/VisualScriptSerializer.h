#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/VisualScript.h"

#include <string>
#include <string_view>

namespace Zelvane {

// ".zvvisualscript": one YAML document whose root map holds "VisualScript".
std::string SerializeVisualScript(const VisualScript& graph);
// Null when the root key is missing or the text is damaged (logged, naming `source`). The nodes
// come with their kinds resolved.
Ref<VisualScript> DeserializeVisualScript(const std::string& text, AssetHandle handle, std::string_view source);

class VisualScriptAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
