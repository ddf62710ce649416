#pragma once

// The scene's drawing: each step reads the scene and keeps its own state in the scene's drawing
// slot (SceneDrawingState).
#include "Core/Ref.h"
#include "Scene/Registry/EntityId.h"
#include "SceneDrawing/FrustumPlanes.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

class CommandBuffer;
class Scene;
class SceneCamera;
class TileAsset;

namespace SceneRenderer {

	// Draws the scene from its first primary, enabled and active camera; nothing without one.
	void OnRenderRuntime(Scene& scene);
	// Draws the scene as the camera at cameraWorld sees it; a size of 0 means the scene's viewport.
	void RenderFromCamera(Scene& scene, const SceneCamera& camera, const glm::mat4& cameraWorld, bool drawUI, uint32_t layerMask,
		uint32_t viewportWidth, uint32_t viewportHeight);
	// The screen-space UI over the finished picture; refills the scene's UI.HitRects.
	void RenderOverlayUI(Scene& scene, uint32_t width, uint32_t height);

	// The 2D content seen through viewProjection, inside the render pass that is open.
	void RenderScene2D(Scene& scene, const glm::mat4& viewProjection, const glm::mat4& view, const glm::vec3& cameraPosition);
	void RenderParticleSystems(Scene& scene, const glm::vec3& cameraRight, const glm::vec3& cameraUp);
	void RenderGpuParticles(Scene& scene, const glm::vec3& cameraRight, const glm::vec3& cameraUp, const glm::mat4& viewProjection);
	// Every cell of the entity's tilemap that the camera's visible rectangle lets through.
	void DrawTilemap(Scene& scene, EntityId entity);
	// The frame an animated tile shows at SceneTime: the tile itself without frames, with a frame
	// rate of 0 or less, or when that frame's asset does not load.
	Ref<TileAsset> ResolveTileFrame(const Scene& scene, const Ref<TileAsset>& tile);

	// Steps of the scene renderer.
	void RenderSceneContent(Scene& scene, const glm::mat4& viewProjection, const glm::vec3& cameraPosition, const glm::mat4& view,
		const glm::mat4& projection, bool drawUI, uint32_t layerMask, const void* cameraKey, uint32_t viewportWidth, uint32_t viewportHeight);
	// The lights this camera shades with, handed to the 3D renderer; logged when their types or
	// ranges change.
	void GatherLights(Scene& scene, const FrustumPlanes& planes, const glm::vec3& cameraPosition);
	void RenderShadowMaps(Scene& scene, const glm::mat4& cameraViewProjection);
	// The opaque meshes this camera sees, submitted one by one or in instanced batches.
	void SubmitOpaqueMeshes(Scene& scene, const FrustumPlanes& planes, const glm::vec3& cameraPosition, const glm::mat4& projection);
	// Each terrain chunk in view at the level of detail its distance picks.
	void SubmitTerrains(Scene& scene, const FrustumPlanes& planes, const glm::vec3& cameraPosition, bool culling);
	// Each foliage prototype's instances within its draw distance, faded out towards it.
	void SubmitFoliage(Scene& scene, const glm::vec3& cameraPosition);
	void RenderToRenderTextures(Scene& scene, const Ref<CommandBuffer>& commandBuffer, uint32_t viewportWidth, uint32_t viewportHeight);
	// The transparent meshes in view, kept far to near for SubmitTransparent; false when there are none.
	bool CollectTransparent(Scene& scene);
	void SubmitTransparent(Scene& scene);
	// Both of the above.
	void RenderTransparent(Scene& scene);
	void RenderUI(Scene& scene, uint32_t width, uint32_t height, const glm::mat4& viewProjection, const glm::mat4& projection, bool overlay,
		uint32_t layerMask);
	// The canvas's elements, laid out before; scale takes canvas units to the 2D scene's pixels.
	// Clipping only in the overlay pass.
	void RenderUICanvasElements(Scene& scene, EntityId canvas, const glm::vec2& scale, const glm::mat4& parentMatrix, float canvasHeight,
		bool clipEnabled);

}

}
