#include "Scene/Scene.h"

#include "Asset/AssetManager.h"
#include "Content/GpuParticleSystem.h"
#include "Content/ParticleComponents.h"
#include "Scene/Components.h"
#include "Renderer/Texture.h"

namespace Zelvane {

void Scene::RenderGpuParticles(const glm::vec3& cameraRight, const glm::vec3& cameraUp, const glm::mat4& viewProjection)
{
	if (!GpuParticleSystem::IsInitialized())
		return;
	const glm::vec3 forward = glm::normalize(glm::cross(cameraRight, cameraUp));
	for (EntityId entity : Registry.ViewOf<ParticleSystemComponent, TransformComponent>())
	{
		const ParticleSystemComponent& system = Registry.Get<ParticleSystemComponent>(entity);
		if (!system.Enabled || !system.LoadedAsset || !system.LoadedAsset->GpuSimulate || !IsEntityVisible(entity))
			continue;
		ParticleAsset& asset = *system.LoadedAsset;
		if (!asset.CachedTexture && asset.Texture != 0)
			asset.CachedTexture = AssetManager::GetAsset<Texture2D>(asset.Texture);
		const IDComponent* id = Registry.TryGet<IDComponent>(entity);
		const glm::mat4 world = Registry.Get<TransformComponent>(entity).GetWorldTransform();
		GpuParticleSystem::Render(id ? uint64_t(id->ID) : 0, asset, viewProjection, world, cameraRight, cameraUp, forward);
	}
}

}
