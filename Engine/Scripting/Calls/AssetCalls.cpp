/*
 * Lets scripts load, unload and count assets, read text files, follow the asynchronous loader and
 * spawn prefabs. Handles cross the boundary as plain 64-bit numbers, and failures come back as
 * false, 0 or an empty string, not as exceptions raised here.
 */
#include "Asset/AssetContext.h"
#include "Asset/AssetManager.h"
#include "AssetManager/AsyncAssetLoader.h"
#include "Core/Log.h"
#include "Core/Profiling.h"
#include "Scene/Prefab.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/ScriptEngineData.h"
#include "Files/VFS.h"

namespace Zelvane::ScriptCalls {

namespace {
	// Fetched anew on each call, so a change of active manager is picked up. The result may be
	// null, and its callers test for that.
	Ref<AssetManagerBase> ActiveAssetManager() { return AssetContext::Get().ActiveManager(); }
}

bool AssetManager_IsLoaded(uint64_t handle)
{
	const Ref<AssetManagerBase> manager = ActiveAssetManager();
	return manager && manager->IsAssetLoaded(handle);
}

bool AssetManager_Load(uint64_t handle)
{
	const Ref<AssetManagerBase> manager = ActiveAssetManager();
	// The reference is dropped on return; the script learns only whether an asset was obtained.
	return manager && manager->GetAsset(handle);
}

bool AssetManager_UnloadAsset(uint64_t handle)
{
	return AssetManager::UnloadAsset(handle);
}

int32_t AssetManager_UnloadUnreferenced()
{
	const Ref<AssetManagerBase> manager = ActiveAssetManager();
	return manager ? int32_t(manager->UnloadUnreferenced()) : 0;
}

int32_t AssetManager_LoadedCount()
{
	const Ref<AssetManagerBase> manager = ActiveAssetManager();
	return manager ? int32_t(manager->GetLoadedAssets().size()) : 0;
}

Coral::String Assets_ReadTextFile(const Coral::String& relativePath)
{
	ZV_PROFILE_FUNC();
	const std::string given = ToNativeString(relativePath);
	// Stops here because an empty path joined to the asset directory would name the directory
	// itself.
	if (given.empty())
		return ToHostString({});
	// The player reads its packs; a game run from its project reads below the asset directory.
	const std::string path = ScriptApplication::Get().IsRuntime() ? given : (AssetContext::Get().AssetDirectory() / given).string();
	const VFS& files = VFS::Get();
	// A missing file and an empty one both return an empty string; only the logged error tells
	// them apart.
	if (!files.Exists(path))
	{
		ZV_CONSOLE_ERROR("[Assets] ReadTextFile: '{0}' not found.", given);
		return ToHostString({});
	}
	return ToHostString(files.ReadText(path));
}

void AsyncAssetLoader_Request(uint64_t handle) { AsyncAssetLoader::Request(handle); }
void AsyncAssetLoader_Reset() { AsyncAssetLoader::Reset(); }
int32_t AsyncAssetLoader_Pending() { return int32_t(AsyncAssetLoader::GetPendingCount()); }
float AsyncAssetLoader_Progress() { return AsyncAssetLoader::GetProgress(); }

// Returns what the prefab's spawn gives, or 0 without a scene or a loadable prefab. Only the
// second case is logged.
uint64_t Prefab_Instantiate(uint64_t prefabHandle)
{
	ZV_PROFILE_FUNC();
	Scene* scene = GetScriptScene();
	if (!scene)
		return 0;
	const Ref<Prefab> prefab = AssetManager::GetAsset<Prefab>(prefabHandle);
	if (!prefab)
	{
		ZV_CONSOLE_ERROR("A script asked to instantiate prefab {0}, which is not a loadable prefab.", prefabHandle);
		return 0;
	}
	return prefab->SpawnPrefab(Ref<Scene>(scene));
}

ZELVANE_CHECK_SCRIPT_CALLS_AssetManager();
ZELVANE_CHECK_SCRIPT_CALLS_Assets();
ZELVANE_CHECK_SCRIPT_CALLS_AsyncAssetLoader();
ZELVANE_CHECK_SCRIPT_CALLS_Prefab();

}
