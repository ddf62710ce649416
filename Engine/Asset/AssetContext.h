#pragma once

#include "Asset/AssetManagerBase.h"
#include "Core/Ref.h"

#include <filesystem>
#include <functional>

namespace Zelvane {

// What asset code needs to know of the program above it. The application fills it in when it
// starts, before any worker runs; until then it answers as if no project were active.
struct AssetContext
{
	// The game runs from its packs (the application's IsRuntime flag).
	bool PackMode = false;
	// The active project's asset manager and folders, asked at every use: the active project and
	// its configuration may change at any time.
	Ref<AssetManagerBase> (*ActiveManager)() = [] { return Ref<AssetManagerBase>(); };
	std::filesystem::path (*ProjectDirectory)() = [] { return std::filesystem::path(); };
	std::filesystem::path (*AssetDirectory)() = [] { return std::filesystem::path(); };
	std::filesystem::path (*AssetRegistryPath)() = [] { return std::filesystem::path(); };
	// The handle that the active project's folder manager records for an asset file's path; 0
	// when it records none, or when the active manager is not one of a project folder.
	AssetHandle (*HandleFromFilePath)(const std::filesystem::path& path) = [](const std::filesystem::path&) { return AssetHandle(0); };
	// Callable from any thread: the task runs on the main thread at the start of a later frame.
	// It is moved into the queue, so what it holds is released there, not by the caller.
	void (*ScheduleOnMainThread)(std::function<void()> task) = [](std::function<void()>) {};

	static AssetContext& Get();
};

}
