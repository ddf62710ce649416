#include "Project/ProjectSerializer.h"

#include "Audio/AudioManager.h"
#include "Core/Log.h"
#include "Files/VFS.h"

#include <yaml-cpp/yaml.h>

namespace Zelvane {

namespace {

	// A key that is missing keeps its default; a sequence or map where text belongs throws.
	void ReadPath(const YAML::Node& map, const char* key, std::filesystem::path& out)
	{
		if (const YAML::Node value = map[key])
			out = value.as<std::string>();
	}

	std::vector<std::string> ReadStrings(const YAML::Node& map, const char* key)
	{
		std::vector<std::string> strings;
		if (const YAML::Node sequence = map[key])
		{
			for (const YAML::Node& element : sequence)
				strings.push_back(element.as<std::string>());
		}
		return strings;
	}

	// A value that is not an integer gives 0.
	void ReadInteger(const YAML::Node& map, const char* key, int32_t& out)
	{
		if (const YAML::Node value = map[key])
			out = value.as<int32_t>(0);
	}

	// False when there is no "Project" map; throws on values of the wrong shape.
	bool ReadConfig(const YAML::Node& root, ProjectConfig& config)
	{
		const YAML::Node project = root["Project"];
		if (!project || !project.IsMap())
			return false;

		if (const YAML::Node title = project["Title"])
			config.Name = title.as<std::string>();
		ReadPath(project, "StartScene", config.StartScene);
		ReadPath(project, "ScriptModule", config.ScriptModulePath);
		ReadPath(project, "AssetDirectory", config.AssetDirectory);
		ReadPath(project, "AssetRegistryPath", config.AssetRegistryPath);

		config.LayerNames = ReadStrings(project, "LayerNames");
		config.LayerNames.resize(Project::LayerCount);
		if (config.LayerNames[0].empty())
			config.LayerNames[0] = "Default";

		config.Packages = ReadStrings(project, "Packages");
		ReadInteger(project, "AudioOutput", config.AudioOutput);
		ReadInteger(project, "TextureFilter", config.TextureFilter);
		return true;
	}

}

ProjectSerializer::ProjectSerializer(Ref<Project> project)
	: m_Project(std::move(project))
{
}

bool ProjectSerializer::Deserialize(const std::filesystem::path& path)
{
	const std::string pathText = path.string();
	const std::string text = VFS::Get().ReadText(pathText);
	if (text.empty())
	{
		ZV_CORE_ERROR("Failed to load the project file '{0}': file not found or empty", pathText);
		return false;
	}

	// Read into a copy, so a file that fails halfway leaves the project as it was.
	ProjectConfig config = m_Project->GetConfig();
	try
	{
		if (!ReadConfig(YAML::Load(text), config))
			return false;
	}
	catch (const std::exception& e)
	{
		const std::string message = *e.what() ? e.what() : "Unknown exception";
		ZV_CORE_ERROR("Failed to load the project file '{0}'\n     {1}", pathText, message);
		return false;
	}
	catch (...)
	{
		ZV_CORE_ERROR("Failed to load the project file '{0}'\n     {1}", pathText, "Unknown exception");
		return false;
	}

	const ProjectConfig& stored = m_Project->GetConfig() = std::move(config);
	AudioManager::Get().SetOutputMode(stored.AudioOutput);
	SetGlobalTextureFilter(stored.TextureFilter == 0 ? 1 : stored.TextureFilter);
	return true;
}

}
