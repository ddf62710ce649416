#pragma once

#include "Asset/Asset.h"

#include <filesystem>

namespace Zelvane {

// The registry record of one asset.
struct AssetMetadata
{
	AssetHandle Handle = 0;
	AssetType Type = AssetType::None;
	std::filesystem::path FilePath; // as the registry stores it; empty for memory assets
	bool IsLoaded = false;
	bool IsMemoryOnly = false;

	// Only such records are loaded, reloaded, counted as valid or written to.
	bool IsUsable() const { return Handle != 0 && !IsMemoryOnly; }
};

// The record handed out for a handle that has none. Nothing writes to it: every write of a
// manager to a record is guarded by IsUsable.
AssetMetadata& EmptyAssetMetadata();

}
