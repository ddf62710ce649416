#pragma once

#include "Asset/AssetMetadata.h"
#include "Core/Ref.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Zelvane {

// Reader and writer of one asset kind; stateless, so one instance may serve any thread.
class AssetSerializer
{
public:
	virtual ~AssetSerializer() = default;

	virtual void Serialize(const AssetMetadata& metadata, const Ref<Asset>& asset) const = 0;
	// On success the new asset, carrying the record's handle, replaces what asset held.
	virtual bool Load(const AssetMetadata& metadata, Ref<Asset>& asset) const = 0;
};

// Where a record's file is read from: its FilePath unchanged, as a VFS path, in a packed game;
// under the active project's asset directory otherwise.
std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata);

// Where the record's file is on disk, a packed file first copied there (an existing copy is kept,
// so a file written since wins).
std::string AssetFileOnDisk(const AssetMetadata& metadata);

// The record's file read from disk (AssetFileOnDisk); null when it cannot be read.
std::unique_ptr<uint8_t[]> ReadAssetFileFromDisk(const AssetMetadata& metadata, uint64_t& size);

// Replaces the record's file under the project's asset directory as a whole; a failure is
// logged and leaves the old file.
bool WriteAssetFile(const AssetMetadata& metadata, std::string_view bytes);

}
