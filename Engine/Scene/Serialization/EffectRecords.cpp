/*
 * Maps terrain, foliage, particle, animator, sequence, localized text, visual script and IK
 * components to and from YAML blocks. Tables of key and member pairs drive both directions, so a
 * flat component needs only its table. Components that hold lists, or that must look up an asset
 * after loading, add their own functions, which still use the tables for the plain fields. A
 * reader adds the component to the entity first and then fills it in place. AddEffectRecords ties
 * each key to its functions and appends the result to the caller's list.
 */
#include "Asset/AssetManager.h"
#include "Content/AnimationComponents.h"
#include "Content/BuiltInMeshes.h"
#include "Content/ParticleComponents.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Components/VisualScriptComponent.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	// The string is the key in saved scenes and the table order is the order in which keys are
	// written. A key that is missing or does not convert takes the value of a default-made
	// component, so renaming a string makes older files fall back to that default.
	const auto s_TerrainFields = std::make_tuple(
		Def("Enabled", &TerrainComponent::Enabled),
		Def("Terrain", &TerrainComponent::Terrain),
		Def("GenerateCollider", &TerrainComponent::GenerateCollider),
		Def("Friction", &TerrainComponent::Friction),
		Def("Restitution", &TerrainComponent::Restitution));

	// Has its own reader because the block stores only the asset id; the reference to the asset
	// must be looked up again after each load.
	void ReadTerrain(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& terrain = entity.AddComponent<TerrainComponent>();
		ReadFields(block, terrain, s_TerrainFields);
		// The id must have been read by now. An id of 0 means no terrain is set, and the lookup is
		// skipped.
		if (terrain.Terrain != 0)
			terrain.TerrainRef = AssetManager::GetAsset<TerrainAsset>(terrain.Terrain);
	}

	// Holds only the plain fields; WriteFoliage and ReadFoliage handle the density bytes and the
	// prototype list by hand.
	const auto s_FoliageHead = std::make_tuple(
		Def("Enabled", &FoliageComponent::Enabled),
		Def("DensityMapRes", &FoliageComponent::DensityMapRes));

	// Used once per item of the Prototypes list, so a key missing from one prototype falls back
	// for that prototype alone.
	const auto s_PrototypeFields = std::make_tuple(
		Def("Mesh", &FoliagePrototype::Mesh),
		Def("Albedo", &FoliagePrototype::Albedo),
		Def("Metallic", &FoliagePrototype::Metallic),
		Def("Roughness", &FoliagePrototype::Roughness),
		Def("TwoSided", &FoliagePrototype::TwoSided),
		Def("Density", &FoliagePrototype::Density),
		Def("ScaleMin", &FoliagePrototype::ScaleMin),
		Def("ScaleMax", &FoliagePrototype::ScaleMax),
		Def("MaxDistance", &FoliagePrototype::MaxDistance),
		Def("FadeRange", &FoliagePrototype::FadeRange),
		Def("SlopeLimit", &FoliagePrototype::SlopeLimit),
		Def("AlignToNormal", &FoliagePrototype::AlignToNormal),
		Def("Seed", &FoliagePrototype::Seed));

	void WriteFoliage(YAML::Emitter& out, const Entity& entity)
	{
		const auto& foliage = entity.GetComponent<FoliageComponent>();
		out << YAML::BeginMap;
		WriteFields(out, foliage, s_FoliageHead);
		// Empty density data leaves the key out altogether. ReadFoliage then finds no node and
		// does not touch DensityData.
		if (!foliage.DensityData.empty())
			out << YAML::Key << "DensityData" << YAML::Value << YAML::Binary(foliage.DensityData.data(), foliage.DensityData.size());
		// Written even when there are no prototypes, which gives an empty list.
		out << YAML::Key << "Prototypes" << YAML::Value << YAML::BeginSeq;
		for (const FoliagePrototype& prototype : foliage.Prototypes)
			WriteMap(out, prototype, s_PrototypeFields);
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadFoliage(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& foliage = entity.AddComponent<FoliageComponent>();
		ReadFields(block, foliage, s_FoliageHead);
		// The node converts to false when the key is absent, so blocks without density data are
		// read without error.
		if (const YAML::Node density = block["DensityData"])
		{
			foliage.DensityData = Yaml::ReadBinary(density);
		}
		// Built-in meshes are registered only when the block has this key, and before the first
		// prototype is read.
		if (const YAML::Node prototypes = block["Prototypes"])
		{
			RegisterBuiltInMeshes(); // so that a prototype naming a built-in mesh resolves
			// Each item is read straight into a freshly appended prototype. The reference from
			// emplace_back is used only within that call, so later growth of the vector cannot
			// leave it dangling.
			for (const YAML::Node& item : prototypes)
				ReadFields(item, foliage.Prototypes.emplace_back(), s_PrototypeFields);
		}
		// Scattered again from what was read.
		foliage.NeedsScatter = true;
	}

	const auto s_ParticleFields = std::make_tuple(
		Def("Enabled", &ParticleSystemComponent::Enabled),
		Def("ParticleAsset", &ParticleSystemComponent::ParticleAsset),
		Def("PlayOnAwake", &ParticleSystemComponent::PlayOnAwake));

	void ReadParticles(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& particles = entity.AddComponent<ParticleSystemComponent>();
		ReadFields(block, particles, s_ParticleFields);
		// As with terrain, 0 means no asset, and the lookup needs the id that ReadFields has just
		// stored.
		if (particles.ParticleAsset != 0)
			particles.LoadedAsset = AssetManager::GetAsset<ParticleAsset>(particles.ParticleAsset);
	}

	// Clip and Graph are stored as plain field values; ReadAnimator looks up no asset for them.
	const auto s_AnimatorFields = std::make_tuple(
		Def("Enabled", &AnimatorComponent::Enabled),
		Def("AnimationIndex", &AnimatorComponent::AnimationIndex),
		Def("Clip", &AnimatorComponent::Clip),
		Def("Graph", &AnimatorComponent::Graph),
		Def("PlaybackSpeed", &AnimatorComponent::PlaybackSpeed),
		Def("Playing", &AnimatorComponent::Playing),
		Def("Loop", &AnimatorComponent::Loop));

	const auto s_AnimatorEventFields = std::make_tuple(
		Def("Time", &AnimatorEvent::Time),
		Def("FunctionName", &AnimatorEvent::FunctionName),
		Def("FloatParam", &AnimatorEvent::FloatParam),
		Def("ClipIndex", &AnimatorEvent::ClipIndex));

	void WriteAnimator(YAML::Emitter& out, const Entity& entity)
	{
		const auto& animator = entity.GetComponent<AnimatorComponent>();
		out << YAML::BeginMap;
		WriteFields(out, animator, s_AnimatorFields);
		// An animator without events gets no Events key, which ReadAnimator takes as nothing to
		// add.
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
		// Events are appended in file order, so their order survives a save and a load.
		if (const YAML::Node events = block["Events"])
			for (const YAML::Node& item : events)
				ReadFields(item, animator.Events.emplace_back(), s_AnimatorEventFields);
	}

	// This table and the next two describe flat components, which need no functions of their own
	// and are registered through TableRecord.
	const auto s_SequenceFields = std::make_tuple(
		Def("Enabled", &SequenceDirectorComponent::Enabled),
		Def("Sequence", &SequenceDirectorComponent::Sequence),
		Def("PlayOnStart", &SequenceDirectorComponent::PlayOnStart),
		Def("Loop", &SequenceDirectorComponent::Loop),
		Def("Speed", &SequenceDirectorComponent::Speed));

	const auto s_LocalizedTextFields = std::make_tuple(
		Def("Enabled", &LocalizedTextComponent::Enabled),
		Def("Table", &LocalizedTextComponent::Table),
		Def("Key", &LocalizedTextComponent::Key));

	const auto s_VisualScriptFields = std::make_tuple(
		Def("Enabled", &VisualScriptComponent::Enabled),
		Def("Graph", &VisualScriptComponent::Graph));

	// Describes one item of the Constraints list. Enabled here belongs to the single constraint
	// and is separate from the switch on the whole IKComponent.
	const auto s_ConstraintFields = std::make_tuple(
		Def("SolveType", &IKConstraint::SolveType),
		Def("EndEffectorBone", &IKConstraint::EndEffectorBone),
		Def("ChainLength", &IKConstraint::ChainLength),
		Def("TargetEntity", &IKConstraint::TargetEntity),
		Def("TargetPosition", &IKConstraint::TargetPosition),
		Def("PoleEntity", &IKConstraint::PoleEntity),
		Def("PolePosition", &IKConstraint::PolePosition),
		Def("AimAxis", &IKConstraint::AimAxis),
		Def("Weight", &IKConstraint::Weight),
		Def("Enabled", &IKConstraint::Enabled));

	void WriteIK(YAML::Emitter& out, const Entity& entity)
	{
		const auto& ik = entity.GetComponent<IKComponent>();
		out << YAML::BeginMap;
		// The component has one plain field beside its list, so it is written by hand instead of
		// through a table; ReadIK must use the same key.
		out << YAML::Key << "Enabled" << YAML::Value << ik.Enabled;
		out << YAML::Key << "Constraints" << YAML::Value << YAML::BeginSeq;
		for (const IKConstraint& constraint : ik.Constraints)
			WriteMap(out, constraint, s_ConstraintFields);
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadIK(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& ik = entity.AddComponent<IKComponent>();
		// A block without this key is read as enabled.
		ik.Enabled = ReadOr(block["Enabled"], true);
		if (const YAML::Node constraints = block["Constraints"])
			for (const YAML::Node& item : constraints)
				ReadFields(item, ik.Constraints.emplace_back(), s_ConstraintFields);
	}

}

// Each record gives the block key, the test for the component, the writer and the reader, in that
// order. The key must match the one in saved scenes, or their blocks are no longer found.
void AddEffectRecords(std::vector<ComponentRecord>& records)
{
	// Pairs the general table writer with a special reader: saving needs only the fields, while
	// loading must also fetch the asset.
	records.push_back({ "TerrainComponent", &HasComponentOf<TerrainComponent>, &WriteTableBlock<TerrainComponent, s_TerrainFields>, &ReadTerrain });
	records.push_back({ "FoliageComponent", &HasComponentOf<FoliageComponent>, &WriteFoliage, &ReadFoliage });
	records.push_back({ "ParticleSystemComponent", &HasComponentOf<ParticleSystemComponent>, &WriteTableBlock<ParticleSystemComponent, s_ParticleFields>, &ReadParticles });
	records.push_back({ "AnimatorComponent", &HasComponentOf<AnimatorComponent>, &WriteAnimator, &ReadAnimator });
	// For flat components TableRecord builds the whole record from the table, given as a template
	// argument.
	records.push_back(TableRecord<SequenceDirectorComponent, s_SequenceFields>("SequenceDirectorComponent"));
	records.push_back(TableRecord<LocalizedTextComponent, s_LocalizedTextFields>("LocalizedTextComponent"));
	records.push_back(TableRecord<VisualScriptComponent, s_VisualScriptFields>("VisualScriptComponent"));
	records.push_back({ "IKComponent", &HasComponentOf<IKComponent>, &WriteIK, &ReadIK });
}

}
