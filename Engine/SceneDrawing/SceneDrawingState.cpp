/*
 * Implements the per-scene drawing state, which lives in the scene's Drawing slot.
 */
#include "SceneDrawing/SceneDrawingState.h"

#include "Renderer/Texture.h"

namespace Zelvane {

// Defined here because the header only declares Texture2D.
SceneDrawingState::~SceneDrawingState() = default;

// Texture and name are cleared together, so the name never stands for a dropped texture.
void SceneDrawingState::InvalidateEnvironmentMap()
{
	EnvironmentMapTexture = nullptr;
	LoadedEnvironmentMap.clear();
}

SceneDrawingState& SceneDrawingState::Of(Scene& scene)
{
	return scene.SystemState<SceneDrawingState>(SceneSystemSlot::Drawing);
}

}
