#pragma once

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSerializer.h"

#include <fstream>
#include <string>

namespace Zelvane::Testing {

// Writes text as a scene file in the test's folder and returns its path.
inline std::string WriteSceneFile(const std::string& text, const std::string& name = "Test.zelvane")
{
	std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
	return name;
}

// A scene read from text; Loaded says whether Deserialize succeeded.
struct LoadedScene
{
	Ref<Zelvane::Scene> Scene;
	bool Loaded = false;
};

inline LoadedScene LoadScene(const std::string& text)
{
	LoadedScene result{ Ref<Zelvane::Scene>::Create(), false };
	result.Loaded = SceneSerializer(result.Scene).Deserialize(WriteSceneFile(text));
	return result;
}

// The scene of one entity whose map holds the given lines (indented by the caller's two spaces).
inline std::string OneEntity(const std::string& blocks)
{
	return "Scene: S\nEntities:\n  - Entity: 7\n" + blocks;
}

inline Entity Only(const Ref<Scene>& scene)
{
	return scene->GetEntityByUUID(7);
}

}
