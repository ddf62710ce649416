#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/ParticleAsset.h"

#include <string>
#include <string_view>

namespace Zelvane {

// ".zvparticle": one YAML document whose root map holds "Particle", every key always written.
std::string SerializeParticleAsset(const ParticleAsset& effect);
// Null when the root key is missing or the text is damaged (logged, naming `source`). An empty
// gradient or size curve comes back built from the start and end values.
Ref<ParticleAsset> DeserializeParticleAsset(const std::string& text, AssetHandle handle, std::string_view source);

class ParticleAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
