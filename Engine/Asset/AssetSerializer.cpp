#include "Asset/AssetSerializer.h"

#include "Asset/AssetContext.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

namespace Zelvane {

std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata)
{
	const AssetContext& context = AssetContext::Get();
	if (context.PackMode)
		return metadata.FilePath;
	return context.AssetDirectory() / metadata.FilePath;
}

std::string AssetFileOnDisk(const AssetMetadata& metadata)
{
	const std::string path = ResolveAssetPath(metadata).string();
	VFS::Get().CopyToDisk(path, false);
	return path;
}

std::unique_ptr<uint8_t[]> ReadAssetFileFromDisk(const AssetMetadata& metadata, uint64_t& size)
{
	return std::unique_ptr<uint8_t[]>(FileSystem::ReadBytes(AssetFileOnDisk(metadata), size));
}

bool WriteAssetFile(const AssetMetadata& metadata, std::string_view bytes)
{
	return FileSystem::WriteReplacing(AssetContext::Get().AssetDirectory() / metadata.FilePath, bytes);
}

}
