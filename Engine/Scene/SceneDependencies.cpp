/*
 * Gathers the asset handles named by a fixed choice of component types into one set and returns
 * them sorted. A type contributes only through its own ForEachStored call, so a new component
 * field that holds a handle has to be added here by hand. The environment map is handled apart:
 * its invalidation is passed on to the drawing's state for the scene.
 */
#include "Audio/AudioComponents.h"
#include "Content/ParticleComponents.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Scene.h"
#include "Renderer/Texture.h"

#include <algorithm>
#include <unordered_set>

namespace Zelvane {

namespace {

	template<typename T, typename Visit>
	void ForEachStored(const EntityRegistry& registry, Visit visit)
	{
		for (const EntityId entity : registry.ViewOf<T>())
			visit(*registry.TryGet<T>(entity));
	}

}

std::vector<AssetHandle> Scene::CollectDependencies() const
{
	std::unordered_set<uint64_t> handles;
	// Zero means that no asset is named; the set absorbs handles shared by several components.
	auto add = [&](uint64_t handle) {
		if (handle != 0)
			handles.insert(handle);
	};
	ForEachStored<SpriteComponent>(Registry, [&](const SpriteComponent& sprite) {
		add(sprite.TextureHandle);
		add(sprite.NormalHandle);
		add(sprite.MaterialHandle);
	});
	ForEachStored<MeshComponent>(Registry, [&](const MeshComponent& mesh) {
		add(mesh.Mesh);
		add(mesh.BaseMaterial.GetMaterialHandle());
		for (const MaterialSlot& slot : mesh.MaterialSlots)
			add(slot.GetMaterialHandle());
	});
	ForEachStored<TerrainComponent>(Registry, [&](const TerrainComponent& terrain) { add(terrain.Terrain); });
	ForEachStored<TilemapComponent>(Registry, [&](const TilemapComponent& tilemap) {
		add(tilemap.TilemapData);
		add(tilemap.Palette);
	});
	ForEachStored<ParticleSystemComponent>(Registry, [&](const ParticleSystemComponent& particles) { add(particles.ParticleAsset); });
	ForEachStored<AudioSourceComponent>(Registry, [&](const AudioSourceComponent& source) { add(source.Clip); });
	ForEachStored<UIImageComponent>(Registry, [&](const UIImageComponent& image) { add(image.Texture); });
	// Sorted, so that a saved file does not depend on the set's layout.
	std::vector<uint64_t> sorted(handles.begin(), handles.end());
	// Textures 9 and 3 on two sprites and a tilemap palette 9 come out as 3, 9.
	std::sort(sorted.begin(), sorted.end());
	return std::vector<AssetHandle>(sorted.begin(), sorted.end());
}

void Scene::InvalidateEnvironmentMap()
{
	// A scene never drawn has loaded no map.
	if (SceneDrawingSlot* drawing = FindSystemState<SceneDrawingSlot>(SceneSystemSlot::Drawing))
		drawing->InvalidateEnvironmentMap();
}

}
