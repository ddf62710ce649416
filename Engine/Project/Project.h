#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Zelvane {

class AssetManagerBase;

struct ProjectConfig
{
	std::string Name = "Unnamed";
	std::filesystem::path ProjectDirectory; // folder of the project file
	std::filesystem::path AssetDirectory;   // relative to ProjectDirectory
	std::filesystem::path ScriptModulePath;
	std::filesystem::path AssetRegistryPath = "assets.zvreg"; // relative to ProjectDirectory
	std::filesystem::path StartScene;
	std::vector<std::string> LayerNames; // 32 after loading; layer 0 is never unnamed
	int32_t AudioOutput = 0;             // 0 by playback device, 1 off, 2 binaural
	int32_t TextureFilter = 0;           // 1 linear, 2 point; 0 applies as 1
	std::vector<std::string> Packages;
};

// The game being played. Loading a project makes it the active one, and activating a
// project creates the process-wide asset manager.
class Project : public Asset
{
public:
	static constexpr size_t LayerCount = 32;

	ProjectConfig& GetConfig() { return m_Config; }
	const ProjectConfig& GetConfig() const { return m_Config; }

	// Null when the file cannot be read; the active project then stays as it was.
	static Ref<Project> Load(const std::filesystem::path& path);
	static void SetActive(Ref<Project> project);
	static Ref<Project> GetActive();
	static Ref<AssetManagerBase> GetAssetManager();

	// ProjectDirectory joined with the asset folder and the registry file of the active project.
	static std::filesystem::path GetAssetDirectory();
	static std::filesystem::path GetAssetRegistryPath();

private:
	ProjectConfig m_Config;
};

// Filter for textures created from now on (1 linear, 2 point).
void SetGlobalTextureFilter(int32_t filter);

}
