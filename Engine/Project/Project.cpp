#include "Project/Project.h"

#include "Asset/AssetContext.h"
#include "AssetManager/EditorAssetManager.h"
#include "Asset/ReadMostlyMutex.h"
#include "AssetManager/RuntimeAssetManager.h"
#include "OS/FileSystem.h"
#include "Project/ProjectSerializer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace Zelvane {

namespace {

	Ref<Project> s_ActiveProject;
	// Worker threads copy the manager while the main thread may replace it; copies, far more
	// frequent than replacements, share the lock.
	Ref<AssetManagerBase> s_AssetManager;
	ReadMostlyMutex s_AssetManagerLock;

	// Swaps the holder under its lock; the previous manager is released by the caller, outside it.
	Ref<AssetManagerBase> ExchangeAssetManager(Ref<AssetManagerBase> manager)
	{
		std::scoped_lock lock(s_AssetManagerLock);
		std::swap(s_AssetManager, manager);
		return manager;
	}

	// Which asset manager a project gets: the packed game's or the project folder's.
	bool IsRuntimeApplication()
	{
		return AssetContext::Get().PackMode;
	}

}

Ref<Project> Project::Load(const std::filesystem::path& path)
{
	Ref<Project> project = Ref<Project>::Create();
	ProjectSerializer serializer(project);
	if (!serializer.Deserialize(path))
		return nullptr;

	project->GetConfig().ProjectDirectory = path.parent_path();
	SetActive(project);
	return s_ActiveProject;
}

void Project::SetActive(Ref<Project> project)
{
	// The old manager goes before the new one is built: it writes its own project's registry
	// file (an editor manager) or clears the change listeners (the runtime one) as it goes.
	if (s_ActiveProject)
		ExchangeAssetManager(nullptr);

	s_ActiveProject = project;
	if (s_ActiveProject)
	{
		// What a save killed midway left beside the project file and the registry; the editor
		// manager's scan clears the asset folder's.
		const std::filesystem::path& folder = s_ActiveProject->GetConfig().ProjectDirectory;
		FileSystem::RemoveStaleTemporaries(folder.empty() ? "." : folder);
		if (IsRuntimeApplication())
			ExchangeAssetManager(Ref<RuntimeAssetManager>::Create());
		else
			ExchangeAssetManager(Ref<EditorAssetManager>::Create());
	}
}

Ref<Project> Project::GetActive()
{
	return s_ActiveProject;
}

Ref<AssetManagerBase> Project::GetAssetManager()
{
	std::shared_lock lock(s_AssetManagerLock);
	return s_AssetManager;
}

std::filesystem::path Project::GetAssetDirectory()
{
	if (!s_ActiveProject)
		return {};
	const ProjectConfig& config = s_ActiveProject->GetConfig();
	return config.ProjectDirectory / config.AssetDirectory;
}

std::filesystem::path Project::GetAssetRegistryPath()
{
	if (!s_ActiveProject)
		return {};
	const ProjectConfig& config = s_ActiveProject->GetConfig();
	return config.ProjectDirectory / config.AssetRegistryPath;
}

void SetGlobalTextureFilter(int32_t filter)
{
	GlobalTextureFilter = filter;
	if (const auto rebuild = GetRendererCapabilities().RebuildSamplers)
		rebuild(static_cast<uint32_t>(filter));
}

}
