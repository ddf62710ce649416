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

// The asset directory that record paths are joined with on this thread: the one of the
// innermost AssetDirectoryScope, else the active project's.
std::filesystem::path CurrentAssetDirectory();

// While it lives, the calling thread's loads and writes of records go under the directory: a
// manager's own, so that one kept after another project became active still reads its own
// project's files.
class AssetDirectoryScope
{
public:
	explicit AssetDirectoryScope(const std::filesystem::path& directory);
	~AssetDirectoryScope();
	AssetDirectoryScope(const AssetDirectoryScope&) = delete;
	AssetDirectoryScope& operator=(const AssetDirectoryScope&) = delete;

private:
	const std::filesystem::path* m_Previous;
};

// Where a record's file is read from: its FilePath unchanged, as a VFS path, in a packed game;
// under the current asset directory otherwise.
std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata);

// Where the record's file is on disk, a packed file first copied there (an existing copy is kept,
// so a file written since wins).
std::string AssetFileOnDisk(const AssetMetadata& metadata);

// The record's file read from disk (AssetFileOnDisk); null when it cannot be read.
std::unique_ptr<uint8_t[]> ReadAssetFileFromDisk(const AssetMetadata& metadata, uint64_t& size);

// Replaces the record's file under the current asset directory as a whole; a failure is
// logged and leaves the old file.
bool WriteAssetFile(const AssetMetadata& metadata, std::string_view bytes);

}
