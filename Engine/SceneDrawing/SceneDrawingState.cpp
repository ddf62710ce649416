#include "SceneDrawing/SceneDrawingState.h"

#include "Renderer/Texture.h"

namespace Zelvane {

SceneDrawingState::~SceneDrawingState() = default;

void SceneDrawingState::InvalidateEnvironmentMap()
{
	EnvironmentMapTexture = nullptr;
	LoadedEnvironmentMap.clear();
}

SceneDrawingState& SceneDrawingState::Of(Scene& scene)
{
	// Only the drawing puts a state in the slot, so the slot holds this type.
	if (!scene.Drawing)
		scene.Drawing = std::make_unique<SceneDrawingState>();
	return static_cast<SceneDrawingState&>(*scene.Drawing);
}

}
