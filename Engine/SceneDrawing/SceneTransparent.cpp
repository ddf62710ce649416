// The passes around the main view: every render-texture camera's own frame, and the transparent
// meshes of the last camera drawn, far to near.
#include "SceneDrawing/SceneRenderer.h"

#include "Asset/AssetManager.h"
#include "Content/Mesh.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer3D/Renderer3D.h"

#include <algorithm>

namespace Zelvane {

namespace {
	// Whatever the opaque pass leaves, NaN included, so that no mesh is lost between the two.
	bool IsTransparent(const MaterialSlot& slot) { return !(ResolveMaterial(slot).Albedo.a >= 0.999f); }
}

// Each camera goes through three passes in a fixed order: the scene, the transparent meshes, then
// the tonemap. The tonemap comes last because it reads the framebuffers the first two have filled.
void SceneRenderer::RenderToRenderTextures(Scene& scene, const Ref<CommandBuffer>& commandBuffer, uint32_t viewportWidth,
	uint32_t viewportHeight)
{
	if (!commandBuffer)
		return;
	EntityRegistry& registry = scene.Registry;
	for (EntityId entity : registry.ViewOf<CameraComponent, TransformComponent>())
	{
		auto& camera = registry.Get<CameraComponent>(entity);
		if (!camera.Enabled || camera.TargetTexture == 0 || !scene.IsActiveInHierarchy(entity))
			continue;
		Ref<RenderTextureAsset> target = AssetManager::GetAsset<RenderTextureAsset>(camera.TargetTexture);
		if (!target)
			continue;
		// Both viewport sides must be known: a target that follows a 0 by 720 viewport keeps its
		// own Width and Height.
		const bool follow = target->FollowViewport == 1 && viewportWidth != 0 && viewportHeight != 0;
		target->CreateTargets(follow ? viewportWidth : target->Width, follow ? viewportHeight : target->Height);
		// Tested before the first pass begins, so that skipping a target leaves no render pass
		// open.
		if (!target->SceneFramebuffer || !target->OITFramebuffer || !target->PostFramebuffer)
			continue;

		// Takes the size the target reports after CreateTargets, not the size asked for, so that
		// the camera and the framebuffers agree.
		camera.Camera.SetViewportSize(target->TargetWidth, target->TargetHeight);
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		commandBuffer->BeginRenderPass(target->ScenePass);
		target->SceneFramebuffer->ClearAttachment(1, -1);
		RenderFromCamera(scene, camera.Camera, world, true, camera.CullingMask, target->TargetWidth, target->TargetHeight);
		commandBuffer->EndRenderPass();

		Renderer3D::SetViewportTarget(target->SceneFramebuffer);
		commandBuffer->BeginRenderPass(target->OITPass);
		target->OITFramebuffer->ClearAttachment(2, -1);
		// No camera is passed in: the collection reads the position and view-projection held by
		// Renderer3D, so this has to follow RenderFromCamera for the same camera.
		RenderTransparent(scene);
		commandBuffer->EndRenderPass();

		commandBuffer->BeginRenderPass(target->PostPass);
		Renderer3D::DrawTonemap(target->SceneFramebuffer, target->OITFramebuffer, false, false);
		commandBuffer->EndRenderPass();
	}
}

// Fills the scene's list for the current camera and returns false when it stays empty. The items
// point at the mesh reference, slot and bone matrices instead of copying them, so the list must be
// submitted while those are still in place.
bool SceneRenderer::CollectTransparent(Scene& scene)
{
	EntityRegistry& registry = scene.Registry;
	const glm::vec3 cameraPosition = Renderer3D::GetCameraPosition();
	const FrustumPlanes planes = ExtractFrustumPlanes(Renderer3D::GetViewProjection());
	const bool culling = Renderer3D::IsFrustumCullingEnabled();
	// Static because items keep its address after this function has returned.
	static const std::vector<glm::mat4> NoBones;

	std::vector<TransparentDrawItem>& items = SceneDrawingState::Of(scene).TransparentItems;
	// The cameras of a scene share this list; without the clear, one camera would draw the items
	// of the camera before it.
	items.clear();
	for (EntityId entity : registry.ViewOf<TransformComponent, MeshComponent>())
	{
		const MeshComponent& component = registry.Get<MeshComponent>(entity);
		if (!IsMeshInPass(scene, entity, component, IsTransparent))
			continue;
		const Ref<MeshSource>& source = component.MeshRef->Source;
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		// One test on the whole mesh's bounds, so an entity counts as one culled object however
		// many parts it has.
		if (culling && !IsAABBInFrustum(planes, source->BoundsMin, source->BoundsMax, world))
		{
			Renderer3D::AddCulledObject();
			continue;
		}

		const AnimatorComponent* animator = registry.TryGet<AnimatorComponent>(entity);
		const IDComponent* id = registry.TryGet<IDComponent>(entity);
		ForEachMeshPartInPass(component, *source, component.SubmeshIndex, IsTransparent, [&](const MaterialSlot& slot, int32_t submesh) {
			TransparentDrawItem& item = items.emplace_back();
			item.World = world;
			item.Mesh = &source;
			item.Slot = &slot;
			item.Entity = entity;
			// Measured to the entity's origin, so the parts of one mesh all get the same distance.
			item.Distance = glm::length(glm::vec3(world[3]) - cameraPosition);
			item.BoneMatrices = animator ? &animator->BoneMatrices : &NoBones;
			item.SubmeshIndex = submesh;
			item.Layer = id ? id->Layer : 0;
		});
	}

	// Distances 2, 9 and 5 are drawn as 9, 5, 2; items at equal distance have no set order.
	std::sort(items.begin(), items.end(), [](const TransparentDrawItem& a, const TransparentDrawItem& b) { return a.Distance > b.Distance; });
	return !items.empty();
}

// Submits what the last CollectTransparent on this scene left. The list is not emptied here, so a
// second call submits the same items again.
void SceneRenderer::SubmitTransparent(Scene& scene)
{
	for (const TransparentDrawItem& item : SceneDrawingState::Of(scene).TransparentItems)
		Renderer3D::SubmitTransparentMesh(*item.Mesh, item.World, *item.Slot, int(item.Entity), *item.BoneMatrices, item.SubmeshIndex, item.Layer);
}

void SceneRenderer::RenderTransparent(Scene& scene)
{
	if (CollectTransparent(scene))
		SubmitTransparent(scene);
}

}
