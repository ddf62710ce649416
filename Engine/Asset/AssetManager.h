#pragma once

#include "Asset/AssetManagerBase.h"
#include "Project/Project.h"

namespace Zelvane {

// Typed access to the active asset manager. A handle that names an asset of another kind gives
// nothing rather than a wrongly typed reference.
class AssetManager
{
public:
	template<typename T>
	static Ref<T> GetAsset(AssetHandle handle)
	{
		Ref<AssetManagerBase> manager = Project::GetAssetManager();
		if (!manager)
			return {};
		Ref<Asset> asset = manager->GetAsset(handle);
		if (!asset || asset->GetAssetType() != T::GetStaticType())
			return {};
		return asset.As<T>();
	}
};

}
