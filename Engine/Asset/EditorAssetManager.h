#pragma once

#include "Asset/AssetManagerBase.h"

namespace Zelvane {

// Asset manager of an unpacked project: its registry file lies under the project's folder.
class EditorAssetManager : public AssetManagerBase
{
public:
	EditorAssetManager() = default;
	~EditorAssetManager() override;

	Ref<Asset> GetAsset(AssetHandle handle) override;
};

}
