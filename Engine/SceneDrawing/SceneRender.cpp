#include "Scene/Scene.h"

#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/SceneCamera.h"
#include "Renderer/RendererCapabilities.h"

namespace Zelvane {

void RenderFromCamera(Scene& scene, const SceneCamera& camera, const glm::mat4& cameraWorld, bool drawUI, uint32_t layerMask,
	uint32_t viewportWidth, uint32_t viewportHeight)
{
	const glm::mat4 view = CalculateViewMatrix(cameraWorld);
	const glm::mat4& projection = camera.GetProjection();
	scene.RenderSceneContent(projection * view, glm::vec3(cameraWorld[3]), view, projection, drawUI, layerMask, &camera,
		viewportWidth, viewportHeight);
}

void Scene::OnRenderRuntime()
{
	ZV_PROFILE_FUNC();
	for (EntityId entity : Registry.ViewOf<TransformComponent, CameraComponent>())
	{
		const auto& camera = Registry.Get<CameraComponent>(entity);
		if (!camera.Primary || !camera.Enabled || !IsActiveInHierarchy(entity))
			continue;
		RenderFromCamera(*this, camera.Camera, Registry.Get<TransformComponent>(entity).GetWorldTransform(), true,
			camera.CullingMask, 0, 0);
		return;
	}
}

void Scene::RenderOverlayUI(uint32_t width, uint32_t height)
{
	UI.HitRects.clear();
	UIHitList = &UI.HitRects;
	UIFlipY = GetRendererCapabilities().TargetRowZeroIsTop;
	RenderUI(width, height, glm::mat4(1.0f), glm::mat4(1.0f), true, 0xFFFFFFFF);
	UIHitList = nullptr;
	UIFlipY = false;
}

}
