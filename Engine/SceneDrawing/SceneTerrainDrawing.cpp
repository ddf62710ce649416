// Terrains and the foliage scattered over them, drawn after the opaque meshes.
#include "SceneDrawing/SceneRenderer.h"

#include "Asset/AssetManager.h"
#include "Content/BuiltInMeshes.h"
#include "Content/Foliage.h"
#include "Content/MaterialSlot.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DTypes.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {
	uint32_t LayerOf(const EntityRegistry& registry, EntityId entity)
	{
		const IDComponent* id = registry.TryGet<IDComponent>(entity);
		return id ? id->Layer : 0;
	}

	// The prototype's mesh, looked up once it exists; a failed lookup is tried again next frame.
	const Ref<Mesh>& PrototypeMesh(FoliagePrototype& prototype)
	{
		if (!prototype.MeshRef)
			prototype.MeshRef = AssetManager::GetAsset<Mesh>(prototype.Mesh ? prototype.Mesh : GetBuiltInConeMesh());
		return prototype.MeshRef;
	}
}

void SceneRenderer::SubmitTerrains(Scene& scene, const FrustumPlanes& planes, const glm::vec3& cameraPosition, bool culling)
{
	EntityRegistry& registry = scene.Registry;
	for (EntityId entity : registry.ViewOf<TerrainComponent, TransformComponent>())
	{
		TerrainComponent& component = registry.Get<TerrainComponent>(entity);
		if (!component.Enabled || !component.TerrainRef || !scene.IsEntityVisible(entity))
			continue;
		TerrainAsset& terrain = *component.TerrainRef;
		const TerrainView view{ registry.Get<TransformComponent>(entity).GetWorldTransform(), cameraPosition };
		terrain.Update(view);
		if (terrain.Chunks.empty() || !terrain.TerrainMaterial)
			continue;

		MaterialSlot slot;
		slot.Material = terrain.TerrainMaterial;
		const uint32_t layer = LayerOf(registry, entity);
		for (const TerrainChunk& chunk : terrain.Chunks)
		{
			if (chunk.LODs.empty())
				continue;
			if (culling && !IsAABBInFrustum(planes, chunk.Min, chunk.Max, view.World))
			{
				Renderer3D::AddCulledObject();
				continue;
			}
			// A level still building on the workers gives way to one that is built.
			const Ref<MeshSource>* mesh = chunk.BuiltLevel(terrain.LevelAtDistance(terrain.DistanceTo(chunk, view), chunk.LODs.size()));
			if (mesh)
				Renderer3D::SubmitMesh(*mesh, view.World, slot, int(entity), -1, layer);
		}
	}
}

void SceneRenderer::SubmitFoliage(Scene& scene, const glm::vec3& cameraPosition)
{
	EntityRegistry& registry = scene.Registry;
	for (EntityId entity : registry.ViewOf<TransformComponent, FoliageComponent, TerrainComponent>())
	{
		FoliageComponent& foliage = registry.Get<FoliageComponent>(entity);
		const Ref<TerrainAsset>& terrain = registry.Get<TerrainComponent>(entity).TerrainRef;
		if (!foliage.Enabled || !terrain || !scene.IsEntityVisible(entity))
			continue;
		terrain->Update();
		ScatterFoliage(foliage, *terrain);

		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		const uint32_t layer = LayerOf(registry, entity);
		const size_t count = std::min(foliage.Prototypes.size(), foliage.Instances.size());
		for (size_t i = 0; i < count; i++)
		{
			FoliagePrototype& prototype = foliage.Prototypes[i];
			const Ref<Mesh>& mesh = PrototypeMesh(prototype);
			if (!mesh || !mesh->Source)
				continue;
			MaterialSlot slot;
			slot.Albedo = prototype.Albedo;
			slot.Metallic = prototype.Metallic;
			slot.Roughness = prototype.Roughness;
			slot.TwoSided = prototype.TwoSided;
			const float maxDistance = std::max(1.0f, prototype.MaxDistance);
			const float fadeRange = std::max(0.01f, prototype.FadeRange);
			const float fadeStart = maxDistance - fadeRange;
			const float maxSquared = maxDistance * maxDistance;
			// Below 0 when the fade starts at the camera: every distance fades.
			const float fadeStartSquared = fadeStart > 0.0f ? fadeStart * fadeStart : -1.0f;

			// Written straight into the renderer's instance records, which a warm frame reuses. Each
			// instance takes the next free record and keeps it only when in range, so that no branch
			// stands before the store.
			const std::vector<FoliageInstance>& instances = foliage.Instances[i];
			InstanceData* out = Renderer3D::ReserveInstances(uint32_t(instances.size()));
			uint32_t placed = 0;
			for (const FoliageInstance& instance : instances)
			{
				const glm::mat4 local(glm::vec4(instance.Rotation[0], 0.0f), glm::vec4(instance.Rotation[1], 0.0f), glm::vec4(instance.Rotation[2], 0.0f),
					glm::vec4(instance.Position, 1.0f));
				glm::mat4& matrix = out[placed].Transform;
				matrix = world * glm::scale(local, glm::vec3(instance.Scale));
				out[placed].EntityID = int(entity);
				// The scale leaves the position column alone: it is the instance's place in the world.
				// Squared distances keep the square root out of the tests that most instances pass.
				const glm::vec3 offset = glm::vec3(matrix[3]) - cameraPosition;
				const float squared = glm::dot(offset, offset);
				if (squared > maxSquared)
					continue;
				if (squared > fadeStartSquared)
				{
					const float fade = std::clamp((maxDistance - std::sqrt(squared)) / fadeRange, 0.0f, 1.0f);
					matrix[0] *= fade;
					matrix[1] *= fade;
					matrix[2] *= fade;
				}
				placed++;
			}
			if (placed == 1)
				Renderer3D::SubmitMesh(mesh->Source, out[0].Transform, slot, int(entity), -1, layer);
			else if (placed > 1)
				Renderer3D::SubmitReservedInstances(mesh->Source, -1, slot, placed, layer);
		}
	}
}

}
