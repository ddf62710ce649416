/*
 * Collects the scene's directional, point and spot lights into one list of LightData, runs
 * SelectLights on it and passes it to Renderer3D. Shadow indices are read from SceneDrawingState,
 * so the shadow casters must be chosen before GatherLights runs. A signature of the list, kept per
 * scene, limits the log to real changes.
 */
#include "SceneDrawing/SceneRenderer.h"

#include "Core/Log.h"
#include "Scene/Components.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "SceneDrawing/SceneRenderQueries.h"
#include "Renderer3D/Renderer3D.h"

#include <cmath>
#include <string>

namespace Zelvane {

namespace {
	// Types and truncated ranges in order: the log is written again only when these change. An
	// empty list has a signature of its own, so that a scene without lights is reported once
	// although the stored signature starts empty.
	void BuildLightSignature(const std::vector<LightData>& lights, std::string& out)
	{
		out.clear();
		if (lights.empty())
			out = "none";
		for (const LightData& light : lights)
		{
			// A directional light and a point light of range 5.5 give "0:1000;1:550;". Position
			// and colour are left out, so moving or recolouring a light logs nothing.
			out += std::to_string(light.Type);
			out += ':';
			out += std::to_string(static_cast<long long>(light.Range * 100.0f));
			out += ';';
		}
	}
}

void SceneRenderer::GatherLights(Scene& scene, const FrustumPlanes& planes, const glm::vec3& cameraPosition)
{
	EntityRegistry& registry = scene.Registry;
	SceneDrawingState& state = SceneDrawingState::Of(scene);
	// Kept across frames so that gathering allocates nothing once warm.
	static std::vector<LightData> s_Lights;
	static std::string s_Signature;
	// The static lists serve every scene in turn, so the last call's lights must go first, and two
	// calls may not overlap.
	s_Lights.clear();

	for (EntityId entity : registry.ViewOf<DirectionalLightComponent, TransformComponent>())
	{
		const auto& light = registry.Get<DirectionalLightComponent>(entity);
		if (!light.Enabled || !scene.IsActiveInHierarchy(entity))
			continue;
		LightData& data = s_Lights.emplace_back();
		data.Type = 0;
		data.Position = glm::vec3(0.0f);
		// The light's direction is the entity's world z axis.
		data.Direction = glm::vec3(registry.Get<TransformComponent>(entity).GetWorldTransform()[2]);
		data.Color = light.Color * light.Intensity;
		// A fixed value, as the component's range plays no part for this type.
		data.Range = 10.0f;
		data.CullingMask = light.CullingMask;
	}
	for (EntityId entity : registry.ViewOf<PointLightComponent, TransformComponent>())
	{
		const auto& light = registry.Get<PointLightComponent>(entity);
		// Written as a negation so that a NaN range is rejected along with zero and negative ones.
		if (!light.Enabled || !scene.IsActiveInHierarchy(entity) || !(light.Range > 0.0f))
			continue;
		LightData& data = s_Lights.emplace_back();
		data.Type = 1;
		data.Position = glm::vec3(registry.Get<TransformComponent>(entity).GetWorldTransform()[3]);
		data.Direction = glm::vec3(0.0f, -1.0f, 0.0f);
		data.Color = light.Color * light.Intensity;
		data.Range = light.Range;
		// Only the chosen caster gets index 0; -1 means no shadow.
		data.ShadowIndex = state.ShadowCasterValid && state.ShadowCasterEntity == entity ? 0 : -1;
		data.CullingMask = light.CullingMask;
	}
	for (EntityId entity : registry.ViewOf<SpotLightComponent, TransformComponent>())
	{
		const auto& light = registry.Get<SpotLightComponent>(entity);
		if (!light.Enabled || !scene.IsActiveInHierarchy(entity) || !(light.Range > 0.0f))
			continue;
		const glm::mat4 world = registry.Get<TransformComponent>(entity).GetWorldTransform();
		LightData& data = s_Lights.emplace_back();
		data.Type = 2;
		data.Position = glm::vec3(world[3]);
		data.Direction = glm::vec3(world[2]);
		data.Color = light.Color * light.Intensity;
		data.Range = light.Range;
		// Cosines let a cone test compare dot products directly; a wider angle has the smaller
		// cosine.
		data.CosInner = std::cos(glm::radians(light.InnerAngle));
		data.CosOuter = std::cos(glm::radians(light.OuterAngle));
		// Spot lights have their own slots 0 to 3, separate from the point light's index 0. A
		// light without an entry casts no shadow.
		const auto slot = state.SpotShadowSlots.find(entity);
		data.ShadowIndex = slot != state.SpotShadowSlots.end() ? slot->second : -1;
		data.CullingMask = light.CullingMask;
	}

	SelectLights(s_Lights, planes, cameraPosition);

	// Built after SelectLights, so it describes the list that the renderer receives.
	BuildLightSignature(s_Lights, s_Signature);
	if (s_Signature != state.LightSignature)
	{
		state.LightSignature = s_Signature;
		if (s_Lights.empty())
		{
			ZV_CORE_WARN("[Lights] The scene has no enabled lights; it will render black.");
		}
		else
		{
			ZV_CORE_TRACE("[Lights] {0} light(s):", s_Lights.size());
			for (const LightData& light : s_Lights)
				ZV_CORE_TRACE("[Lights]   type {0} at ({1:.1f}, {2:.1f}, {3:.1f}) colour ({4:.2f}, {5:.2f}, {6:.2f}) range {7:.2f}", light.Type,
					light.Position.x, light.Position.y, light.Position.z, light.Color.x, light.Color.y, light.Color.z, light.Range);
		}
	}

	// Sent on every call, even when the list is empty, so that lights from an earlier call do not
	// remain.
	Renderer3D::SetLights(s_Lights);
}

}
