#pragma once

#include "Core/Ref.h"
#include "Project/Project.h"

#include <filesystem>

namespace Zelvane {

// Reads the "gameproj" file into a project.
class ProjectSerializer
{
public:
	explicit ProjectSerializer(Ref<Project> project);

	// Fills the project's config, then applies its audio output mode and texture filter.
	bool Deserialize(const std::filesystem::path& path);

private:
	Ref<Project> m_Project;
};

}
