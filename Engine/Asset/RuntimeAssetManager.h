#pragma once

#include "Asset/AssetManagerBase.h"

namespace Zelvane {

// Asset manager of a packed game: its registry comes from the packs.
class RuntimeAssetManager : public AssetManagerBase
{
public:
	RuntimeAssetManager();
	~RuntimeAssetManager() override;

	Ref<Asset> GetAsset(AssetHandle handle) override;
};

}
