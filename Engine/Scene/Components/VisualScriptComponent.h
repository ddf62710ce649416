#pragma once

#include "Asset/Asset.h"

#include <glm/glm.hpp>

#include <string>
#include <unordered_map>

namespace Zelvane {

struct VisualScriptComponent
{
	bool Enabled = true;
	AssetHandle Graph = 0;
	bool Started = false;                               // runtime
	std::unordered_map<std::string, glm::vec4> Variables; // runtime; never saved
};

}
