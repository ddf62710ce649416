#include "Asset/EditorAssetManager.h"

#include "Platform/Linux/FileSystem.h"

namespace Zelvane {

EditorAssetManager::~EditorAssetManager()
{
	FileSystem::ClearChangeListeners();
}

Ref<Asset> EditorAssetManager::GetAsset(AssetHandle handle)
{
	// No registry is read yet, so no handle is known.
	return nullptr;
}

}
