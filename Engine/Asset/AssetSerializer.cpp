#include "Asset/AssetSerializer.h"

#include "Asset/AssetContext.h"
#include "Platform/Linux/FileSystem.h"

namespace Zelvane {

std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata)
{
	const AssetContext& context = AssetContext::Get();
	if (context.PackMode)
		return metadata.FilePath;
	return context.AssetDirectory() / metadata.FilePath;
}

bool WriteAssetFile(const AssetMetadata& metadata, std::string_view bytes)
{
	return FileSystem::WriteReplacing(AssetContext::Get().AssetDirectory() / metadata.FilePath, bytes);
}

}
