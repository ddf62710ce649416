#include "Asset/AssetSerializer.h"

#include "Application/Application.h"
#include "Project/Project.h"

namespace Zelvane {

std::filesystem::path ResolveAssetPath(const AssetMetadata& metadata)
{
	if (Application::Get().IsRuntime())
		return metadata.FilePath;
	return Project::GetAssetDirectory() / metadata.FilePath;
}

}
