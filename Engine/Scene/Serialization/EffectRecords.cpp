#include "Asset/AssetManager.h"
#include "Content/AnimationComponents.h"
#include "Content/ParticleComponents.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	const auto s_TerrainFields = std::make_tuple(
		Def("Enabled", &TerrainComponent::Enabled, true),
		Def("Terrain", &TerrainComponent::Terrain, 0),
		Def("GenerateCollider", &TerrainComponent::GenerateCollider, true),
		Def("Friction", &TerrainComponent::Friction, 0.6f),
		Def("Restitution", &TerrainComponent::Restitution, 0.0f));

	void ReadTerrain(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& terrain = entity.AddComponent<TerrainComponent>();
		ReadFields(block, terrain, s_TerrainFields);
		if (terrain.Terrain != 0)
			terrain.TerrainRef = AssetManager::GetAsset<TerrainAsset>(terrain.Terrain);
	}

	const auto s_FoliageHead = std::make_tuple(
		Def("Enabled", &FoliageComponent::Enabled, true),
		Def("DensityMapRes", &FoliageComponent::DensityMapRes, 128u));

	const auto s_PrototypeFields = std::make_tuple(
		Def("Mesh", &FoliagePrototype::Mesh, 0),
		Def("Albedo", &FoliagePrototype::Albedo, glm::vec4(0.24f, 0.5f, 0.22f, 1.0f)),
		Def("Metallic", &FoliagePrototype::Metallic, 0.0f),
		Def("Roughness", &FoliagePrototype::Roughness, 0.85f),
		Def("TwoSided", &FoliagePrototype::TwoSided, true),
		Def("Density", &FoliagePrototype::Density, 0.12f),
		Def("ScaleMin", &FoliagePrototype::ScaleMin, 0.7f),
		Def("ScaleMax", &FoliagePrototype::ScaleMax, 1.4f),
		Def("MaxDistance", &FoliagePrototype::MaxDistance, 90.0f),
		Def("FadeRange", &FoliagePrototype::FadeRange, 18.0f),
		Def("SlopeLimit", &FoliagePrototype::SlopeLimit, 40.0f),
		Def("AlignToNormal", &FoliagePrototype::AlignToNormal, false),
		Def("Seed", &FoliagePrototype::Seed, 1337u));

	void WriteFoliage(YAML::Emitter& out, const Entity& entity)
	{
		const auto& foliage = entity.GetComponent<FoliageComponent>();
		out << YAML::BeginMap;
		WriteFields(out, foliage, s_FoliageHead);
		if (!foliage.DensityData.empty())
			out << YAML::Key << "DensityData" << YAML::Value << YAML::Binary(foliage.DensityData.data(), foliage.DensityData.size());
		out << YAML::Key << "Prototypes" << YAML::Value << YAML::BeginSeq;
		for (const FoliagePrototype& prototype : foliage.Prototypes)
			WriteMap(out, prototype, s_PrototypeFields);
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadFoliage(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& foliage = entity.AddComponent<FoliageComponent>();
		ReadFields(block, foliage, s_FoliageHead);
		if (const YAML::Node density = block["DensityData"])
		{
			foliage.DensityData = Yaml::ReadBinary(density);
		}
		if (const YAML::Node prototypes = block["Prototypes"])
			for (const YAML::Node& item : prototypes)
				ReadFields(item, foliage.Prototypes.emplace_back(), s_PrototypeFields);
		// Scattered again from what was read.
		foliage.NeedsScatter = true;
	}

	const auto s_ParticleFields = std::make_tuple(
		Def("Enabled", &ParticleSystemComponent::Enabled, true),
		Def("ParticleAsset", &ParticleSystemComponent::ParticleAsset, 0),
		Def("PlayOnAwake", &ParticleSystemComponent::PlayOnAwake, true));

	void ReadParticles(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& particles = entity.AddComponent<ParticleSystemComponent>();
		ReadFields(block, particles, s_ParticleFields);
		if (particles.ParticleAsset != 0)
			particles.LoadedAsset = AssetManager::GetAsset<ParticleAsset>(particles.ParticleAsset);
	}

	const auto s_AnimatorFields = std::make_tuple(
		Def("Enabled", &AnimatorComponent::Enabled, true),
		Def("AnimationIndex", &AnimatorComponent::AnimationIndex, 0),
		Def("Clip", &AnimatorComponent::Clip, 0),
		Def("Graph", &AnimatorComponent::Graph, 0),
		Def("PlaybackSpeed", &AnimatorComponent::PlaybackSpeed, 1.0f),
		Def("Playing", &AnimatorComponent::Playing, true),
		Def("Loop", &AnimatorComponent::Loop, true));

	const auto s_AnimatorEventFields = std::make_tuple(
		Def("Time", &AnimatorEvent::Time, 0.0f),
		Def("FunctionName", &AnimatorEvent::FunctionName, std::string()),
		Def("FloatParam", &AnimatorEvent::FloatParam, 0.0f),
		Def("ClipIndex", &AnimatorEvent::ClipIndex, -1));

	void WriteAnimator(YAML::Emitter& out, const Entity& entity)
	{
		const auto& animator = entity.GetComponent<AnimatorComponent>();
		out << YAML::BeginMap;
		WriteFields(out, animator, s_AnimatorFields);
		if (!animator.Events.empty())
		{
			out << YAML::Key << "Events" << YAML::Value << YAML::BeginSeq;
			for (const AnimatorEvent& event : animator.Events)
				WriteMap(out, event, s_AnimatorEventFields);
			out << YAML::EndSeq;
		}
		out << YAML::EndMap;
	}

	void ReadAnimator(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& animator = entity.AddComponent<AnimatorComponent>();
		ReadFields(block, animator, s_AnimatorFields);
		if (const YAML::Node events = block["Events"])
			for (const YAML::Node& item : events)
				ReadFields(item, animator.Events.emplace_back(), s_AnimatorEventFields);
	}

	const auto s_SequenceFields = std::make_tuple(
		Def("Enabled", &SequenceDirectorComponent::Enabled, true),
		Def("Sequence", &SequenceDirectorComponent::Sequence, 0),
		Def("PlayOnStart", &SequenceDirectorComponent::PlayOnStart, true),
		Def("Loop", &SequenceDirectorComponent::Loop, false),
		Def("Speed", &SequenceDirectorComponent::Speed, 1.0f));

	const auto s_LocalizedTextFields = std::make_tuple(
		Def("Enabled", &LocalizedTextComponent::Enabled, true),
		Def("Table", &LocalizedTextComponent::Table, 0),
		Def("Key", &LocalizedTextComponent::Key, std::string()));

	const auto s_VisualScriptFields = std::make_tuple(
		Def("Enabled", &VisualScriptComponent::Enabled, true),
		Def("Graph", &VisualScriptComponent::Graph, 0));

	const auto s_ConstraintFields = std::make_tuple(
		Def("SolveType", &IKConstraint::SolveType, 0),
		Def("EndEffectorBone", &IKConstraint::EndEffectorBone, std::string()),
		Def("ChainLength", &IKConstraint::ChainLength, 3),
		Def("TargetEntity", &IKConstraint::TargetEntity, 0),
		Def("TargetPosition", &IKConstraint::TargetPosition, glm::vec3(0.0f)),
		Def("PoleEntity", &IKConstraint::PoleEntity, 0),
		Def("PolePosition", &IKConstraint::PolePosition, glm::vec3(0.0f)),
		Def("AimAxis", &IKConstraint::AimAxis, glm::vec3(0.0f, 0.0f, 1.0f)),
		Def("Weight", &IKConstraint::Weight, 1.0f),
		Def("Enabled", &IKConstraint::Enabled, true));

	void WriteIK(YAML::Emitter& out, const Entity& entity)
	{
		const auto& ik = entity.GetComponent<IKComponent>();
		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << ik.Enabled;
		out << YAML::Key << "Constraints" << YAML::Value << YAML::BeginSeq;
		for (const IKConstraint& constraint : ik.Constraints)
			WriteMap(out, constraint, s_ConstraintFields);
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadIK(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& ik = entity.AddComponent<IKComponent>();
		ik.Enabled = ReadOr(block["Enabled"], true);
		if (const YAML::Node constraints = block["Constraints"])
			for (const YAML::Node& item : constraints)
				ReadFields(item, ik.Constraints.emplace_back(), s_ConstraintFields);
	}

}

void AddEffectRecords(std::vector<ComponentRecord>& records)
{
	records.push_back({ "TerrainComponent", &HasComponentOf<TerrainComponent>, &WriteTableBlock<TerrainComponent, s_TerrainFields>, &ReadTerrain });
	records.push_back({ "FoliageComponent", &HasComponentOf<FoliageComponent>, &WriteFoliage, &ReadFoliage });
	records.push_back({ "ParticleSystemComponent", &HasComponentOf<ParticleSystemComponent>, &WriteTableBlock<ParticleSystemComponent, s_ParticleFields>, &ReadParticles });
	records.push_back({ "AnimatorComponent", &HasComponentOf<AnimatorComponent>, &WriteAnimator, &ReadAnimator });
	records.push_back(TableRecord<SequenceDirectorComponent, s_SequenceFields>("SequenceDirectorComponent"));
	records.push_back(TableRecord<LocalizedTextComponent, s_LocalizedTextFields>("LocalizedTextComponent"));
	records.push_back(TableRecord<VisualScriptComponent, s_VisualScriptFields>("VisualScriptComponent"));
	records.push_back({ "IKComponent", &HasComponentOf<IKComponent>, &WriteIK, &ReadIK });
}

}
