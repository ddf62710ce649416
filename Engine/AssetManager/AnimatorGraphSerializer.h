#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/AnimatorGraph.h"

#include <string>
#include <string_view>

namespace Zelvane {

// ".zvanimator": one YAML document whose root map holds "Animator".
std::string SerializeAnimatorGraph(const AnimatorGraph& graph);
// Null when the root key is missing (silently) or the text is damaged: not YAML, or a map where a
// list belongs (logged, naming `source`).
Ref<AnimatorGraph> DeserializeAnimatorGraph(const std::string& text, AssetHandle handle, std::string_view source);

class AnimatorGraphAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
