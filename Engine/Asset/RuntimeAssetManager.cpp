#include "Asset/RuntimeAssetManager.h"

#include "Core/Log.h"
#include "Platform/Linux/FileSystem.h"

namespace Zelvane {

RuntimeAssetManager::RuntimeAssetManager()
{
	ZV_CORE_INFO("[AssetManager] Loading the Asset Registry");
}

RuntimeAssetManager::~RuntimeAssetManager()
{
	FileSystem::ClearChangeListeners();
}

Ref<Asset> RuntimeAssetManager::GetAsset(AssetHandle handle)
{
	// No registry is read yet, so no handle is known.
	return nullptr;
}

}
