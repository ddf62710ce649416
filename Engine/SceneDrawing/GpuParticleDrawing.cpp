/*
 * Draws the particle systems whose asset is simulated on the GPU; RenderParticleSystems skips
 * exactly these and draws the rest. Each visible system passes its asset, world matrix and camera
 * axes to GpuParticleSystem, keyed by the entity's persistent id.
 */
#include "SceneDrawing/SceneRenderer.h"

#include "Asset/AssetManager.h"
#include "Content/GpuParticleSystem.h"
#include "Content/ParticleComponents.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "Renderer/Texture.h"

namespace Zelvane {

void SceneRenderer::RenderGpuParticles(Scene& scene, const glm::vec3& cameraRight, const glm::vec3& cameraUp, const glm::mat4& viewProjection)
{
	if (!GpuParticleSystem::IsInitialized())
		return;
	// Right x up points back toward the viewer: right (1, 0, 0) and up (0, 1, 0) give (0, 0, 1).
	const glm::vec3 forward = glm::normalize(glm::cross(cameraRight, cameraUp));
	EntityRegistry& registry = scene.Registry;
	for (EntityId entity : registry.ViewOf<ParticleSystemComponent, TransformComponent>())
	{
		const ParticleSystemComponent& system = registry.Get<ParticleSystemComponent>(entity);
		if (!system.Enabled || !system.LoadedAsset || !system.LoadedAsset->GpuSimulate || !scene.IsEntityVisible(entity))
			continue;
		ParticleAsset& asset = *system.LoadedAsset;
		// The texture is cached in the asset, which DrawParticles fills in the same way, so either
		// path may load it first.
		if (!asset.CachedTexture && asset.Texture != 0)
			asset.CachedTexture = RenderTextureAsset::ResolveTexture(asset.Texture);
		const IDComponent* id = registry.TryGet<IDComponent>(entity);
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		// An entity without an IDComponent is drawn under id 0.
		GpuParticleSystem::Render(id ? uint64_t(id->ID) : 0, asset, viewProjection, world, cameraRight, cameraUp, forward);
	}
}

}
