#pragma once

#include "Asset/AssetSerializer.h"
#include "Content/RenderTextureAsset.h"

#include <cstdint>
#include <string>

namespace Zelvane {

// ".zvrendertexture", 40 bytes: "ZVRT", version 1, Width, Height, TargetVariant, FollowViewport
// (u32 each) and the clear colour (four f32), little-endian and packed.
std::string SerializeRenderTexture(const RenderTextureAsset& renderTexture);
// Null for another magic or fewer than the 24 bytes up to the colour; a colour cut short keeps
// the rest of its default. The size comes back clamped.
Ref<RenderTextureAsset> DeserializeRenderTexture(const uint8_t* data, uint64_t size, AssetHandle handle);

class RenderTextureAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
