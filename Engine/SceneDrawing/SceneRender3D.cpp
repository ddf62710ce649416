// One camera's view of a running scene: the 3D set-up, the opaque meshes with level of detail,
// culling and instanced batches, then the 2D passes and the scene's UI.
#include "SceneDrawing/SceneRenderer.h"

#include "Content/Mesh.h"
#include "Core/Profiling.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Renderer3D/Renderer3D.h"

#include <map>
#include <tuple>

namespace Zelvane {

namespace {
	// Draws that share all of this become one instanced draw; no entity is part of it.
	struct MeshBatchKey
	{
		// Identity is by address, which is enough because the map that uses these keys lives for
		// one SubmitOpaqueMeshes call.
		const MeshSource* Mesh = nullptr;
		int32_t Submesh = -1;
		uint32_t Layer = 0;
		const Texture2D* Maps[5] = {};
		bool TwoSided = false;
		glm::vec4 Albedo = glm::vec4(0.0f);
		glm::vec3 Emissive = glm::vec3(0.0f);
		float EmissiveStrength = 0.0f;
		float Metallic = 0.0f;
		float Roughness = 0.0f;
		float AlphaCutoff = 0.0f;

		// A draw property missing from this tuple would let draws that differ in it merge, and the
		// batch would show them all with the first one's slot. New fields of the key therefore
		// belong here too.
		auto Tied() const
		{
			return std::tie(Mesh, Submesh, Layer, Maps[0], Maps[1], Maps[2], Maps[3], Maps[4], TwoSided, Albedo.x, Albedo.y, Albedo.z,
				Albedo.w, Emissive.x, Emissive.y, Emissive.z, EmissiveStrength, Metallic, Roughness, AlphaCutoff);
		}
		bool operator<(const MeshBatchKey& other) const { return Tied() < other.Tied(); }
	};

	struct MeshBatch
	{
		Ref<MeshSource> Mesh;
		int32_t Submesh = -1;
		// The slot of the first draw, used for the whole batch; equal keys mean the others have
		// the same maps and resolved values.
		MaterialSlot Slot;
		uint32_t Layer = 0;
		std::vector<glm::mat4> Transforms;
		// Runs parallel to Transforms: element i of both belongs to the same draw.
		std::vector<int> EntityIDs;
	};

	MeshBatchKey MakeBatchKey(const MeshSource& mesh, int32_t submesh, uint32_t layer, const MaterialSlot& slot, const EffectiveMaterial& resolved)
	{
		MeshBatchKey key;
		key.Mesh = &mesh;
		key.Submesh = submesh;
		key.Layer = layer;
		// Without a material the five maps stay null, and the resolved values below still tell
		// such draws apart.
		if (const Material* material = slot.Material.Raw())
		{
			const Ref<Texture2D>* maps[5] = { &material->AlbedoMap, &material->NormalMap, &material->MetallicRoughnessMap, &material->AOMap,
				&material->EmissiveMap };
			for (int i = 0; i < 5; i++)
				key.Maps[i] = maps[i]->Raw();
		}
		key.TwoSided = resolved.TwoSided;
		key.Albedo = resolved.Albedo;
		key.Emissive = resolved.Emissive;
		key.EmissiveStrength = resolved.EmissiveStrength;
		key.Metallic = resolved.Metallic;
		key.Roughness = resolved.Roughness;
		key.AlphaCutoff = resolved.AlphaCutoff;
		return key;
	}

	// Below 0.999 (and NaN) the mesh belongs to the transparent pass.
	bool IsOpaque(const MaterialSlot& slot) { return ResolveMaterial(slot).Albedo.a >= 0.999f; }

	// What the per-mesh rule needs of one visible entity.
	struct MeshDraw
	{
		const Ref<MeshSource>* Mesh = nullptr;
		glm::mat4 World = glm::mat4(1.0f);
		EntityId Entity = NullEntity;
		uint32_t Layer = 0;
		const AnimatorComponent* Animator = nullptr;
		const MeshComponent* Component = nullptr;
		bool Lightmapped = false;
	};
}

// Each entity goes through the pass filter, the level of detail and the frustum test, in that
// order, before its parts reach submit. Skinned parts and those that cannot be batched are
// submitted at once, while the rest wait in batches until every entity has been seen.
void SceneRenderer::SubmitOpaqueMeshes(Scene& scene, const FrustumPlanes& planes, const glm::vec3& cameraPosition, const glm::mat4& projection)
{
	EntityRegistry& registry = scene.Registry;
	const bool culling = Renderer3D::IsFrustumCullingEnabled();
	const bool batching = Renderer3D::IsDrawSortingEnabled();
	static const std::vector<glm::mat4> NoBones;
	std::map<MeshBatchKey, MeshBatch> batches;

	auto submit = [&](const MeshDraw& draw, const MaterialSlot& slot, int32_t submesh) {
		const Ref<MeshSource>& mesh = *draw.Mesh;
		// Skinned meshes leave here, so they take neither a lightmap nor a place in a batch.
		if (!mesh->Skeleton.Bones.empty() && mesh->SkinnedVertexBuffer)
		{
			Renderer3D::SubmitSkinnedMesh(mesh, draw.World, slot, int(draw.Entity), draw.Animator ? draw.Animator->BoneMatrices : NoBones,
				submesh, draw.Layer);
			return;
		}
		if (draw.Lightmapped)
			Renderer3D::SetLightmapScaleOffset(draw.Component->LightmapScaleOffset);
		// A lightmapped draw has its own scale and offset, set just before it, and a resolved
		// shader is not part of the key; neither can share an instanced draw.
		if (!batching || draw.Lightmapped || (slot.Material && slot.Material->ResolvedShader))
		{
			Renderer3D::SubmitMesh(mesh, draw.World, slot, int(draw.Entity), submesh, draw.Layer);
			return;
		}
		MeshBatch& batch = batches[MakeBatchKey(*mesh, submesh, draw.Layer, slot, ResolveMaterial(slot))];
		if (!batch.Mesh)
		{
			batch.Mesh = mesh;
			batch.Submesh = submesh;
			batch.Slot = slot;
			batch.Layer = draw.Layer;
		}
		batch.Transforms.push_back(draw.World);
		batch.EntityIDs.push_back(int(draw.Entity));
	};

	for (EntityId entity : registry.ViewOf<MeshComponent, TransformComponent>())
	{
		const MeshComponent& component = registry.Get<MeshComponent>(entity);
		if (!IsMeshInPass(scene, entity, component, IsOpaque))
			continue;

		MeshDraw draw;
		// IsMeshInPass has already ruled out a null MeshRef or Source. ApplyLODGroup may redirect
		// this pointer into lodMesh, which lives until the end of the iteration and so outlasts
		// the submission.
		draw.Mesh = &component.MeshRef->Source;
		draw.World = registry.Get<TransformComponent>(entity).GetWorldTransform();
		int32_t submesh = component.SubmeshIndex;
		Ref<Mesh> lodMesh;
		// The level is picked before culling so that the bounds tested are those of the mesh and
		// submesh really drawn.
		if (!ApplyLODGroup(registry, entity, draw.World, cameraPosition, projection, draw.Mesh, submesh, lodMesh))
		{
			Renderer3D::AddCulledObject();
			continue;
		}
		if (culling)
		{
			glm::vec3 min, max;
			GetSubmeshBounds(**draw.Mesh, submesh, min, max);
			if (!IsAABBInFrustum(planes, min, max, draw.World))
			{
				Renderer3D::AddCulledObject();
				continue;
			}
		}
		draw.Entity = entity;
		const IDComponent* id = registry.TryGet<IDComponent>(entity);
		draw.Layer = id ? id->Layer : 0;
		draw.Animator = registry.TryGet<AnimatorComponent>(entity);
		draw.Component = &component;
		draw.Lightmapped = component.LightmapStatic && component.LightmapIndex >= 0 && Renderer3D::HasLightmaps();
		ForEachMeshPartInPass(component, **draw.Mesh, submesh, IsOpaque, [&](const MaterialSlot& slot, int32_t part) { submit(draw, slot, part); });
	}

	// A key seen once goes out as a plain draw. Three entities with the same mesh, submesh,
	// material values and layer give one instanced draw with three transforms.
	for (const auto& [key, batch] : batches)
	{
		if (batch.Transforms.size() == 1)
			Renderer3D::SubmitMesh(batch.Mesh, batch.Transforms.front(), batch.Slot, batch.EntityIDs.front(), batch.Submesh, batch.Layer);
		else
			Renderer3D::SubmitMeshInstanced(batch.Mesh, batch.Submesh, batch.Slot, batch.Transforms, batch.EntityIDs, batch.Layer);
	}
}

void SceneRenderer::RenderSceneContent(Scene& scene, const glm::mat4& viewProjection, const glm::vec3& cameraPosition, const glm::mat4& view,
	const glm::mat4& projection, bool drawUI, uint32_t layerMask, const void* cameraKey, uint32_t viewportWidth, uint32_t viewportHeight)
{
	ScopedFrameTimer timer("Render/SceneContent");
	ZV_PROFILE_FUNC();
	scene.RenderLayerMask = layerMask;
	const PostProcessSettings& post = scene.PostProcess;
	Renderer3D::BeginScene(viewProjection, cameraPosition);

	// A perspective matrix has -1 in this element and an orthographic one 0.
	if (std::abs(projection[2][3]) > 0.5f)
	{
		// Near and far are solved back out of the matrix, for clip depth from -1 to 1. With near 1
		// and far 3 the two elements [2][2] and [3][2] are -2 and -3, so -3 / (-2 - 1) gives 1 and
		// -3 / (-2 + 1) gives 3.
		const float nearPlane = projection[3][2] / (projection[2][2] - 1.0f);
		const float farPlane = projection[3][2] / (projection[2][2] + 1.0f);
		Renderer3D::SetDepthOfField(post.DoFFocusDistance, post.DoFFocusRange, post.DoFMaxBlur, nearPlane, farPlane);
	}
	else
	{
		// An orthographic view gets a maximum blur of 0; near and far are fixed numbers here, not
		// taken from the matrix.
		Renderer3D::SetDepthOfField(post.DoFFocusDistance, post.DoFFocusRange, 0.0f, 0.1f, 1000.0f);
	}

	const glm::mat4 inverseViewProjection = glm::inverse(viewProjection);
	// Lightmap baking and calls without a key neither read nor write the history, so they cannot
	// disturb the next frame's blur.
	if (!Renderer3D::IsBakingLightmaps() && cameraKey)
	{
		PreviousViewProjection& previous = SceneDrawingState::Of(scene).PreviousViewProjections[reinterpret_cast<uint64_t>(cameraKey)];
		// On a key's first frame there is no earlier matrix: the current one stands in and the
		// strength is 0. The entry is a reference, so it may be overwritten only after this call
		// has read it.
		Renderer3D::SetMotionBlur(inverseViewProjection, previous.Valid ? previous.ViewProjection : viewProjection,
			previous.Valid ? post.MotionBlurStrength : 0.0f, static_cast<float>(post.MotionBlurSamples));
		previous.ViewProjection = viewProjection;
		previous.Valid = true;
	}
	else
	{
		Renderer3D::SetMotionBlur(inverseViewProjection, viewProjection, 0.0f, 0.0f);
	}

	// One set of planes serves lights, meshes and terrain, so they agree on what is in view.
	const FrustumPlanes planes = ExtractFrustumPlanes(viewProjection);
	GatherLights(scene, planes, cameraPosition);
	SubmitOpaqueMeshes(scene, planes, cameraPosition, projection);
	SubmitTerrains(scene, planes, cameraPosition, Renderer3D::IsFrustumCullingEnabled());
	SubmitFoliage(scene, cameraPosition);
	Renderer3D::EndMeshSubmission();
	Renderer3D::DrawSkybox(view, projection);

	RenderScene2D(scene, viewProjection, view, cameraPosition);
	// Width and height fall back separately, so a call may give just one of them.
	if (drawUI)
		RenderUI(scene, viewportWidth ? viewportWidth : scene.ViewportWidth, viewportHeight ? viewportHeight : scene.ViewportHeight,
			viewProjection, projection, false, layerMask);
}

}
