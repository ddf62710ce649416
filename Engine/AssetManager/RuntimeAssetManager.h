#pragma once

#include "AssetManager/RegistryAssetManager.h"

namespace Zelvane {

// Asset manager of a packed game: its registry is the VFS entry "zvreg", read once at construction.
class RuntimeAssetManager : public RegistryAssetManager
{
public:
	RuntimeAssetManager();
	~RuntimeAssetManager() override;

	void DeserializeAssetRegistry();
};

}
