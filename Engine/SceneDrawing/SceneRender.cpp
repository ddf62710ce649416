/*
 * Provides the entry points that turn a running scene into a picture: one goes through a camera,
 * the other lays the UI over the result. The camera path derives view, projection and eye position
 * and hands them to RenderSceneContent. The overlay path lends the scene's hit list to the drawing
 * state while RenderUI runs.
 */
#include "SceneDrawing/SceneRenderer.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "Scene/SceneCamera.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

void SceneRenderer::RenderFromCamera(Scene& scene, const SceneCamera& camera, const glm::mat4& cameraWorld, bool drawUI, uint32_t layerMask,
	uint32_t viewportWidth, uint32_t viewportHeight)
{
	const glm::mat4 view = CalculateViewMatrix(cameraWorld);
	const glm::mat4& projection = camera.GetProjection();
	// The camera's address is the key of its motion blur history, so the same object has to be
	// passed each frame.
	RenderSceneContent(scene, projection * view, glm::vec3(cameraWorld[3]), view, projection, drawUI, layerMask, &camera,
		viewportWidth, viewportHeight);
}

void SceneRenderer::OnRenderRuntime(Scene& scene)
{
	ZV_PROFILE_FUNC();
	EntityRegistry& registry = scene.Registry;
	for (EntityId entity : registry.ViewOf<TransformComponent, CameraComponent>())
	{
		const auto& camera = registry.Get<CameraComponent>(entity);
		if (!camera.Primary || !camera.Enabled || !scene.IsActiveInHierarchy(entity))
			continue;
		RenderFromCamera(scene, camera.Camera, registry.Get<TransformComponent>(entity).GetWorldTransform(), true,
			camera.CullingMask, 0, 0);
		return;
	}
}

void SceneRenderer::RenderOverlayUI(Scene& scene, uint32_t width, uint32_t height)
{
	SceneDrawingState& state = SceneDrawingState::Of(scene);
	scene.UI.HitRects.clear();
	state.UIHitList = &scene.UI.HitRects;
	state.UIFlipY = GetRendererCapabilities().TargetRowZeroIsTop;
	RenderUI(scene, width, height, glm::mat4(1.0f), glm::mat4(1.0f), true, 0xFFFFFFFF);
	// The list is lent for this one call; later UI passes must not add to it.
	state.UIHitList = nullptr;
	state.UIFlipY = false;
}

}
