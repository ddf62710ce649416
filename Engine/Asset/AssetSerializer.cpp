#include "Asset/AssetSerializer.h"

#include "Asset/AssetContext.h"

namespace Zelvane {

std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata)
{
	const AssetContext& context = AssetContext::Get();
	if (context.PackMode)
		return metadata.FilePath;
	return context.AssetDirectory() / metadata.FilePath;
}

}
