/*
 * Clears the file system's change listeners when the manager is destroyed.
 */
#include "Asset/EditorAssetManager.h"

#include "Platform/Linux/FileSystem.h"

namespace Zelvane {

EditorAssetManager::~EditorAssetManager()
{
	FileSystem::ClearChangeListeners();
}

}
