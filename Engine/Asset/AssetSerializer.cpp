/*
 * Turns asset records into file paths and moves their bytes. Reads follow the pack mode, while
 * writes always go under the current asset directory, which a scope object can override for its
 * own thread.
 */
#include "Asset/AssetSerializer.h"

#include "Asset/AssetContext.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

namespace Zelvane {

namespace {
	thread_local const std::filesystem::path* t_AssetDirectory = nullptr;
}

std::filesystem::path CurrentAssetDirectory()
{
	return t_AssetDirectory ? *t_AssetDirectory : AssetContext::Get().AssetDirectory();
}

// Keeps the address, not a copy, so the directory must outlive the scope. The previous pointer is
// saved so that scopes can nest, and they must end in reverse order.
AssetDirectoryScope::AssetDirectoryScope(const std::filesystem::path& directory) : m_Previous(t_AssetDirectory)
{
	t_AssetDirectory = &directory;
}

AssetDirectoryScope::~AssetDirectoryScope()
{
	t_AssetDirectory = m_Previous;
}

std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata)
{
	if (AssetContext::Get().PackMode)
		return metadata.FilePath;
	return CurrentAssetDirectory() / metadata.FilePath;
}

std::string AssetFileOnDisk(const AssetMetadata& metadata)
{
	const std::string path = ResolveAssetPath(metadata).string();
	VFS::Get().CopyToDisk(path, false);
	return path;
}

std::unique_ptr<uint8_t[]> ReadAssetFileFromDisk(const AssetMetadata& metadata, uint64_t& size)
{
	// The returned pointer takes ownership of the array and frees it with delete[].
	return std::unique_ptr<uint8_t[]>(FileSystem::ReadBytes(AssetFileOnDisk(metadata), size));
}

bool WriteAssetFile(const AssetMetadata& metadata, std::string_view bytes)
{
	return FileSystem::WriteReplacing(CurrentAssetDirectory() / metadata.FilePath, bytes);
}

}
