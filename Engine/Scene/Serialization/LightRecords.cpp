/*
 * Describes the light, reflection probe, irradiance volume and navigation components as flat
 * tables of keys. No component here needs code of its own: AddLightRecords passes each table to
 * TableRecord, which supplies the functions that test for, write and read the component. What
 * differs between fields is the rule for a missing key, either the default-made value or the value
 * already held.
 */
#include "Scene/Components/LightComponents.h"
#include "Scene/Components/NavigationComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	constexpr uint32_t AllLayers = 0xFFFFFFFFu;

	// Keep leaves Color and Intensity as the component holds them when the key is missing or does
	// not convert, while Def assigns the value from a default-made component.
	const auto s_DirectionalFields = std::make_tuple(
		Def("Enabled", &DirectionalLightComponent::Enabled),
		Keep("Color", &DirectionalLightComponent::Color),
		Keep("Intensity", &DirectionalLightComponent::Intensity),
		Def("CullingMask", &DirectionalLightComponent::CullingMask),
		Def("CastShadows", &DirectionalLightComponent::CastShadows));

	// Range follows the Keep rule as well, like the colour and intensity.
	const auto s_PointFields = std::make_tuple(
		Def("Enabled", &PointLightComponent::Enabled),
		Keep("Color", &PointLightComponent::Color),
		Keep("Intensity", &PointLightComponent::Intensity),
		Keep("Range", &PointLightComponent::Range),
		Def("CullingMask", &PointLightComponent::CullingMask),
		Def("CastShadows", &PointLightComponent::CastShadows));

	// Mode is an 8-bit field: only the low 8 bits of the stored int are kept.
	const auto s_ReflectionProbeFields = std::make_tuple(
		Def("Enabled", &ReflectionProbeComponent::Enabled),
		Def("Mode", &ReflectionProbeComponent::Mode),
		Def("Resolution", &ReflectionProbeComponent::Resolution),
		Def("BoxSize", &ReflectionProbeComponent::BoxSize),
		Def("BoxOffset", &ReflectionProbeComponent::BoxOffset),
		Def("Intensity", &ReflectionProbeComponent::Intensity),
		Def("RealtimeInterval", &ReflectionProbeComponent::RealtimeInterval));

	// The three grid counts are separate keys and fall back separately: a block with only GridX
	// set to 8 keeps that 8 and takes the defaults for GridY and GridZ.
	const auto s_IrradianceFields = std::make_tuple(
		Def("Enabled", &IrradianceVolumeComponent::Enabled),
		Def("BoxSize", &IrradianceVolumeComponent::BoxSize),
		Def("BoxOffset", &IrradianceVolumeComponent::BoxOffset),
		Def("GridX", &IrradianceVolumeComponent::GridX),
		Def("GridY", &IrradianceVolumeComponent::GridY),
		Def("GridZ", &IrradianceVolumeComponent::GridZ),
		Def("Intensity", &IrradianceVolumeComponent::Intensity));

	// The table stores the settings only; it has no key for a built mesh.
	const auto s_NavSurfaceFields = std::make_tuple(
		Def("Enabled", &NavMeshSurfaceComponent::Enabled),
		Def("CellSize", &NavMeshSurfaceComponent::CellSize),
		Def("CellHeight", &NavMeshSurfaceComponent::CellHeight),
		Def("AgentRadius", &NavMeshSurfaceComponent::AgentRadius),
		Def("AgentHeight", &NavMeshSurfaceComponent::AgentHeight),
		Def("AgentMaxClimb", &NavMeshSurfaceComponent::AgentMaxClimb),
		Def("AgentMaxSlope", &NavMeshSurfaceComponent::AgentMaxSlope),
		Def("CullingMask", &NavMeshSurfaceComponent::CullingMask));

	// Written in this order but looked up by key, so entries can be moved without making saved
	// scenes unreadable; only the text of new saves changes.
	const auto s_NavAgentFields = std::make_tuple(
		Def("Enabled", &NavMeshAgentComponent::Enabled),
		Def("Speed", &NavMeshAgentComponent::Speed),
		Def("Acceleration", &NavMeshAgentComponent::Acceleration),
		Def("AngularSpeed", &NavMeshAgentComponent::AngularSpeed),
		Def("StoppingDistance", &NavMeshAgentComponent::StoppingDistance),
		Def("Radius", &NavMeshAgentComponent::Radius),
		Def("Height", &NavMeshAgentComponent::Height),
		Def("SeparationWeight", &NavMeshAgentComponent::SeparationWeight),
		Def("AutoBraking", &NavMeshAgentComponent::AutoBraking),
		Def("UpdateRotation", &NavMeshAgentComponent::UpdateRotation),
		Def("CullingMask", &NavMeshAgentComponent::CullingMask));

	// The two cone angles use Keep too, each on its own, so a file that gives only one leaves the
	// other as it was.
	const auto s_SpotFields = std::make_tuple(
		Def("Enabled", &SpotLightComponent::Enabled),
		Keep("Color", &SpotLightComponent::Color),
		Keep("Intensity", &SpotLightComponent::Intensity),
		Keep("Range", &SpotLightComponent::Range),
		Keep("InnerAngle", &SpotLightComponent::InnerAngle),
		Keep("OuterAngle", &SpotLightComponent::OuterAngle),
		Def("CullingMask", &SpotLightComponent::CullingMask),
		Def("CastShadows", &SpotLightComponent::CastShadows));

}

// The tables are passed as template arguments by reference, so they must stay objects at namespace
// scope and cannot become locals of this function.
void AddLightRecords(std::vector<ComponentRecord>& records)
{
	// The string is the block key in saved scenes and is given apart from the type, so renaming
	// the class need not change the file format.
	records.push_back(TableRecord<DirectionalLightComponent, s_DirectionalFields>("DirectionalLightComponent"));
	records.push_back(TableRecord<PointLightComponent, s_PointFields>("PointLightComponent"));
	records.push_back(TableRecord<ReflectionProbeComponent, s_ReflectionProbeFields>("ReflectionProbeComponent"));
	records.push_back(TableRecord<IrradianceVolumeComponent, s_IrradianceFields>("IrradianceVolumeComponent"));
	// The navigation components are registered with the lights, and their position here is their
	// position in the caller's list.
	records.push_back(TableRecord<NavMeshSurfaceComponent, s_NavSurfaceFields>("NavMeshSurfaceComponent"));
	records.push_back(TableRecord<NavMeshAgentComponent, s_NavAgentFields>("NavMeshAgentComponent"));
	records.push_back(TableRecord<SpotLightComponent, s_SpotFields>("SpotLightComponent"));
}

}
