// The frame's first render step: the scene's environment and post-process settings handed to the
// 3D renderer, then the shadow passes of the chosen lights.
#include "SceneDrawing/SceneRenderer.h"

#include "Asset/AssetContext.h"
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Renderer/Texture.h"
#include "Renderer3D/PostProcessing.h"
#include "Renderer3D/Renderer3D.h"

#include <cmath>

namespace Zelvane {

namespace {
	constexpr uint32_t AllLayers = 0xFFFFFFFF;

	// Cascade c covers the camera's depth range between the fractions f(c) and f(c + 1).
	float CascadeSplit(int i) { return std::pow(float(i) * 0.25f, 2.5f); }

	// Serves the directional, spot and point light components alike, which share the field names
	// Enabled and CastShadows.
	template<typename Light>
	bool CastsShadow(const Light& light, const Scene& scene, EntityId entity)
	{
		return light.Enabled && light.CastShadows && scene.IsActiveInHierarchy(entity);
	}

	// Loads the environment image when Map has changed and hands the environment to the renderer.
	void UpdateEnvironmentMap(const SceneEnvironment& environment, SceneDrawingState& state)
	{
		if (environment.Map != state.LoadedEnvironmentMap)
		{
			// The path is recorded before the load, so one load is tried per change of Map,
			// whatever comes of it. The old texture is dropped first, and an empty Map leaves
			// none.
			state.LoadedEnvironmentMap = environment.Map;
			state.EnvironmentMapTexture = nullptr;
			if (!environment.Map.empty())
				state.EnvironmentMapTexture = Texture2D::CreateFromHDR((AssetContext::Get().AssetDirectory() / environment.Map).string());
		}
		Renderer3D::SetEnvironment(state.EnvironmentMapTexture, environment.Intensity, environment.Rotation);
		Renderer3D::SetAmbientColor(environment.Ambient);
		Renderer3D::UpdateEnvironmentMaps();
	}

	// The meshes that cast into the shadow pass of lightViewProjection under ShadowLayerMask.
	void DrawShadowCasters(Scene& scene, const glm::mat4& lightViewProjection, bool culling)
	{
		EntityRegistry& registry = scene.Registry;
		// The planes are the light's, not the camera's: a mesh outside the picture can still throw
		// its shadow into it.
		const FrustumPlanes planes = ExtractFrustumPlanes(lightViewProjection);
		for (EntityId entity : registry.ViewOf<TransformComponent, MeshComponent>())
		{
			const MeshComponent& component = registry.Get<MeshComponent>(entity);
			if (!component.Enabled || !scene.ShouldCastShadow(entity) || !component.MeshRef || !component.MeshRef->Source)
				continue;
			const Ref<MeshSource>& source = component.MeshRef->Source;
			const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
			if (culling)
			{
				glm::vec3 min, max;
				GetSubmeshBounds(*source, component.SubmeshIndex, min, max);
				if (!IsAABBInFrustum(planes, min, max, world))
					continue;
			}
			// The whole mesh casts, whatever part the component shows.
			Renderer3D::SubmitShadowCaster(source, world, -1);
		}
	}
}

// Runs every shadow pass on each call: four cascades, four spot slots and six point faces. A slot
// without a light still opens and closes its pass, with an identity matrix, but submits no
// casters. For each kind of light the matrices are computed first, then the passes run, then the
// same matrices go to the renderer.
void SceneRenderer::RenderShadowMaps(Scene& scene, const glm::mat4& cameraViewProjection)
{
	SceneDrawingState& state = SceneDrawingState::Of(scene);
	EntityRegistry& registry = scene.Registry;
	UpdateEnvironmentMap(scene.Environment, state);

	const PostProcessSettings& post = scene.PostProcess;
	Renderer3D::SetSSAOEnabled(post.SSAO);
	if (post.SSAO)
		Renderer3D::SetSSAOParams(post.SSAORadius, post.SSAOBias, post.SSAOIntensity, post.SSAOPower);
	Renderer3D::SetBloomParams(post.BloomThreshold, post.BloomKnee, post.BloomIntensity, post.Exposure, post.TonemapMode);
	Renderer3D::SetColorGrading(ColorGradingOf(post));

	glm::mat4 cascades[4] = { glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f) };
	bool directional = false;
	uint32_t directionalMask = AllLayers;
	for (EntityId entity : registry.ViewOf<DirectionalLightComponent, TransformComponent>())
	{
		const auto& light = registry.Get<DirectionalLightComponent>(entity);
		if (!CastsShadow(light, scene, entity))
			continue;
		// Column 2 of the world matrix is the light's local Z axis; any scale in it is divided out
		// by ShadowDirection.
		const glm::vec3 direction = glm::vec3(registry.Get<TransformComponent>(entity).GetWorldTransform()[2]);
		// The splits are 0, 0.031, 0.177, 0.487 and 1, from i / 4 raised to 2.5. Cascades close to
		// the camera cover thin slices and so get finer shadow detail.
		for (int c = 0; c < 4; c++)
			cascades[c] = ComputeCascadeMatrix(cameraViewProjection, direction, CascadeSplit(c), CascadeSplit(c + 1));
		directional = true;
		directionalMask = light.CullingMask;
		// Just the first casting directional light found gets the cascades.
		break;
	}

	// A scene with meshes samples the shadow targets in its lit draws: they are made before its
	// first frame's passes, as for a light that casts.
	const auto meshes = registry.ViewOf<MeshComponent>();
	if (meshes.begin() != meshes.end())
		Renderer3D::PrepareShadowTargets();

	Renderer3D::ResetShadowAllocation();
	const bool culling = Renderer3D::IsFrustumCullingEnabled();
	// DrawShadowCasters works under this mask, so it has to hold the mask of the light whose
	// passes come next.
	scene.ShadowLayerMask = directionalMask;
	for (int c = 0; c < 4; c++)
	{
		Renderer3D::BeginShadowCascade(c, cascades[c]);
		if (directional)
			DrawShadowCasters(scene, cascades[c], culling);
		Renderer3D::EndShadowPass();
	}
	Renderer3D::SetCascadeMatrices(cascades, directional);

	glm::vec3 sceneMin, sceneMax;
	// Measured once for both spot and point lights. Without a mesh the box is unusable, and the
	// flag makes FitShadowNearFar rely on the range alone.
	const bool anyBounds = ComputeSceneBounds(registry, sceneMin, sceneMax);

	glm::mat4 spots[4] = { glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f) };
	uint32_t spotMasks[4] = { AllLayers, AllLayers, AllLayers, AllLayers };
	int32_t spotCount = 0;
	// Rebuilt on each call, so a light that has stopped casting loses its slot.
	state.SpotShadowSlots.clear();
	for (EntityId entity : registry.ViewOf<SpotLightComponent, TransformComponent>())
	{
		// A fifth casting light gets no slot; lights that do not cast are skipped below without
		// using one up.
		if (spotCount == 4)
			break;
		const auto& light = registry.Get<SpotLightComponent>(entity);
		if (!CastsShadow(light, scene, entity))
			continue;
		const int32_t slot = spotCount++;
		state.SpotShadowSlots[entity] = slot;
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		const glm::vec3 position(world[3]);
		float nearPlane, farPlane;
		FitShadowNearFar(position, sceneMin, sceneMax, light.Range, anyBounds, nearPlane, farPlane);
		spots[slot] = ComputeSpotShadowMatrix(position, glm::vec3(world[2]), light.OuterAngle, nearPlane, farPlane);
		spotMasks[slot] = light.CullingMask;
	}
	for (int32_t s = 0; s < 4; s++)
	{
		Renderer3D::BeginSpotShadow(s, spots[s]);
		scene.ShadowLayerMask = spotMasks[s];
		if (s < spotCount)
			DrawShadowCasters(scene, spots[s], culling);
		Renderer3D::EndShadowPass();
	}
	Renderer3D::SetSpotShadowMatrices(spots);

	glm::mat4 faces[6] = { glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f) };
	glm::vec3 pointPosition(0.0f);
	float pointFar = 1.0f;
	uint32_t pointMask = AllLayers;
	// ShadowCasterEntity keeps its old value when no light casts, so it means something only while
	// this flag is true.
	state.ShadowCasterValid = false;
	for (EntityId entity : registry.ViewOf<PointLightComponent, TransformComponent>())
	{
		const auto& light = registry.Get<PointLightComponent>(entity);
		if (!CastsShadow(light, scene, entity))
			continue;
		pointPosition = glm::vec3(registry.Get<TransformComponent>(entity).GetWorldTransform()[3]);
		float nearPlane;
		// Also sets pointFar, which goes to the renderer below with the position; without a
		// casting light they stay at 1 and the origin.
		FitShadowNearFar(pointPosition, sceneMin, sceneMax, light.Range, anyBounds, nearPlane, pointFar);
		ComputePointShadowMatrices(pointPosition, nearPlane, pointFar, faces);
		state.ShadowCasterValid = true;
		state.ShadowCasterEntity = entity;
		pointMask = light.CullingMask;
		// One point light fills all six faces, so the search ends here.
		break;
	}
	for (int32_t f = 0; f < 6; f++)
	{
		Renderer3D::BeginPointShadowFace(f, faces[f]);
		scene.ShadowLayerMask = pointMask;
		if (state.ShadowCasterValid)
			DrawShadowCasters(scene, faces[f], culling);
		Renderer3D::EndShadowPass();
	}
	Renderer3D::SetPointShadowMatrices(faces, pointPosition, pointFar);
}

}
