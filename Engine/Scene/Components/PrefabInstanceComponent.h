#pragma once

#include "Asset/Asset.h"
#include "Core/UUID.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Zelvane {

// Marks an entity of a scene file as an instance of a prefab; nothing at run time reads it.
struct PrefabInstanceComponent
{
	AssetHandle Source = 0;
	UUID SourceRoot = 0;
	std::unordered_map<UUID, UUID> Links;                           // instance entity -> prefab entity
	std::unordered_map<UUID, std::unordered_set<std::string>> Overrides; // instance entity -> component names
};

}
