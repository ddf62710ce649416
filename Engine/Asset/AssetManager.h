#pragma once

#include "Asset/AssetContext.h"
#include "Asset/AssetManagerBase.h"

#include <utility>

namespace Zelvane {

// Typed access to the active asset manager. A handle that names an asset of another kind gives
// nothing rather than a wrongly typed reference.
class AssetManager
{
public:
	template<typename T>
	static Ref<T> GetAsset(AssetHandle handle)
	{
		Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
		if (!manager)
			return {};
		Ref<Asset> asset = manager->GetAsset(handle);
		if (!asset || asset->GetAssetType() != T::GetStaticType())
			return {};
		return asset.As<T>();
	}

	// Makes a T from args under a new random handle and registers it with the active manager as
	// a memory asset; 0 when no manager is active.
	template<typename T, typename... Args>
	static AssetHandle CreateMemoryAsset(Args&&... args)
	{
		return CreateMemoryAssetWithHandle<T>(AssetHandle(), std::forward<Args>(args)...);
	}

	// The same under the caller's handle, replacing a memory asset registered under it.
	template<typename T, typename... Args>
	static AssetHandle CreateMemoryAssetWithHandle(AssetHandle handle, Args&&... args)
	{
		Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
		if (!manager)
			return 0;
		Ref<T> asset = Ref<T>::Create(std::forward<Args>(args)...);
		asset->Handle = handle;
		manager->AddMemoryAsset(asset);
		return handle;
	}

	static bool IsMemoryAsset(AssetHandle handle)
	{
		Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
		return manager && manager->IsMemoryAsset(handle);
	}

	// Drops a loaded asset that nothing else holds; false without an active manager.
	static bool UnloadAsset(AssetHandle handle)
	{
		Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
		return manager && manager->UnloadAsset(handle);
	}

	static bool RemoveMemoryAsset(AssetHandle handle)
	{
		Ref<AssetManagerBase> manager = AssetContext::Get().ActiveManager();
		return manager && manager->RemoveMemoryAsset(handle);
	}
};

}
