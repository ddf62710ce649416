#pragma once

#include "Asset/AssetSerializer.h"

namespace Zelvane {

// The material file (".zvmaterial"): fixed surface values and map handles, the shader handle,
// the shader block's values by member name and extra textures by sampler name.
class MaterialAssetSerializer : public AssetSerializer
{
public:
	// Writes under the project's asset directory; a file that can't be opened gets nothing.
	void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const override;
	// False, with nothing made, for a file without "Material" and (with an error) a malformed one.
	bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const override;
};

}
