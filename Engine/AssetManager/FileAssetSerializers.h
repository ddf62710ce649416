#pragma once

#include "Asset/AssetSerializer.h"

namespace Zelvane {

// Serializers of assets whose file another subsystem reads. None of them writes a file, and
// only the shader reader fails (when no renderer API is selected).

class Texture2DAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

class AudioFileAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

class FontAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

class ShaderAssetSerializer : public AssetSerializer
{
public:
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override {}
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
