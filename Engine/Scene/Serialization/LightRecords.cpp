#include "Scene/Components/LightComponents.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	constexpr uint32_t AllLayers = 0xFFFFFFFFu;

	const auto s_DirectionalFields = std::make_tuple(
		Def("Enabled", &DirectionalLightComponent::Enabled, true),
		Keep("Color", &DirectionalLightComponent::Color),
		Keep("Intensity", &DirectionalLightComponent::Intensity),
		Def("CullingMask", &DirectionalLightComponent::CullingMask, AllLayers),
		Def("CastShadows", &DirectionalLightComponent::CastShadows, true));

	const auto s_PointFields = std::make_tuple(
		Def("Enabled", &PointLightComponent::Enabled, true),
		Keep("Color", &PointLightComponent::Color),
		Keep("Intensity", &PointLightComponent::Intensity),
		Keep("Range", &PointLightComponent::Range),
		Def("CullingMask", &PointLightComponent::CullingMask, AllLayers),
		Def("CastShadows", &PointLightComponent::CastShadows, true));

	// Mode is an 8-bit field: only the low 8 bits of the stored int are kept.
	const auto s_ReflectionProbeFields = std::make_tuple(
		Def("Enabled", &ReflectionProbeComponent::Enabled, true),
		Def("Mode", &ReflectionProbeComponent::Mode, 0),
		Def("Resolution", &ReflectionProbeComponent::Resolution, 128),
		Def("BoxSize", &ReflectionProbeComponent::BoxSize, glm::vec3(10.0f)),
		Def("BoxOffset", &ReflectionProbeComponent::BoxOffset, glm::vec3(0.0f)),
		Def("Intensity", &ReflectionProbeComponent::Intensity, 1.0f),
		Def("RealtimeInterval", &ReflectionProbeComponent::RealtimeInterval, 4));

	const auto s_IrradianceFields = std::make_tuple(
		Def("Enabled", &IrradianceVolumeComponent::Enabled, true),
		Def("BoxSize", &IrradianceVolumeComponent::BoxSize, glm::vec3(20.0f, 10.0f, 20.0f)),
		Def("BoxOffset", &IrradianceVolumeComponent::BoxOffset, glm::vec3(0.0f)),
		Def("GridX", &IrradianceVolumeComponent::GridX, 8),
		Def("GridY", &IrradianceVolumeComponent::GridY, 4),
		Def("GridZ", &IrradianceVolumeComponent::GridZ, 8),
		Def("Intensity", &IrradianceVolumeComponent::Intensity, 1.0f));

	const auto s_NavSurfaceFields = std::make_tuple(
		Def("Enabled", &NavMeshSurfaceComponent::Enabled, true),
		Def("CellSize", &NavMeshSurfaceComponent::CellSize, 0.3f),
		Def("CellHeight", &NavMeshSurfaceComponent::CellHeight, 0.2f),
		Def("AgentRadius", &NavMeshSurfaceComponent::AgentRadius, 0.4f),
		Def("AgentHeight", &NavMeshSurfaceComponent::AgentHeight, 2.0f),
		Def("AgentMaxClimb", &NavMeshSurfaceComponent::AgentMaxClimb, 0.4f),
		Def("AgentMaxSlope", &NavMeshSurfaceComponent::AgentMaxSlope, 45.0f),
		Def("CullingMask", &NavMeshSurfaceComponent::CullingMask, AllLayers));

	const auto s_NavAgentFields = std::make_tuple(
		Def("Enabled", &NavMeshAgentComponent::Enabled, true),
		Def("Speed", &NavMeshAgentComponent::Speed, 3.5f),
		Def("Acceleration", &NavMeshAgentComponent::Acceleration, 8.0f),
		Def("AngularSpeed", &NavMeshAgentComponent::AngularSpeed, 360.0f),
		Def("StoppingDistance", &NavMeshAgentComponent::StoppingDistance, 0.1f),
		Def("Radius", &NavMeshAgentComponent::Radius, 0.4f),
		Def("Height", &NavMeshAgentComponent::Height, 2.0f),
		Def("SeparationWeight", &NavMeshAgentComponent::SeparationWeight, 2.0f),
		Def("AutoBraking", &NavMeshAgentComponent::AutoBraking, true),
		Def("UpdateRotation", &NavMeshAgentComponent::UpdateRotation, true),
		Def("CullingMask", &NavMeshAgentComponent::CullingMask, AllLayers));

	const auto s_SpotFields = std::make_tuple(
		Def("Enabled", &SpotLightComponent::Enabled, true),
		Keep("Color", &SpotLightComponent::Color),
		Keep("Intensity", &SpotLightComponent::Intensity),
		Keep("Range", &SpotLightComponent::Range),
		Keep("InnerAngle", &SpotLightComponent::InnerAngle),
		Keep("OuterAngle", &SpotLightComponent::OuterAngle),
		Def("CullingMask", &SpotLightComponent::CullingMask, AllLayers),
		Def("CastShadows", &SpotLightComponent::CastShadows, true));

}

void AddLightRecords(std::vector<ComponentRecord>& records)
{
	records.push_back(TableRecord<DirectionalLightComponent, s_DirectionalFields>("DirectionalLightComponent"));
	records.push_back(TableRecord<PointLightComponent, s_PointFields>("PointLightComponent"));
	records.push_back(TableRecord<ReflectionProbeComponent, s_ReflectionProbeFields>("ReflectionProbeComponent"));
	records.push_back(TableRecord<IrradianceVolumeComponent, s_IrradianceFields>("IrradianceVolumeComponent"));
	records.push_back(TableRecord<NavMeshSurfaceComponent, s_NavSurfaceFields>("NavMeshSurfaceComponent"));
	records.push_back(TableRecord<NavMeshAgentComponent, s_NavAgentFields>("NavMeshAgentComponent"));
	records.push_back(TableRecord<SpotLightComponent, s_SpotFields>("SpotLightComponent"));
}

}
