/*
 * Writes a scene as one YAML map and fills a scene from such a map. The entity blocks are handled
 * by DeserializeEntities and SerializeEntities, while the name, the dependency list and the
 * scene-wide settings are handled here. The settings go through field tables that serve reading
 * and writing alike, so a row added to a table changes both directions. A read swaps the global
 * script field store for an empty one before it touches the scene, and swaps the old one back if
 * anything throws. The dependency list can also be read by itself, without a scene.
 */
#include "Scene/SceneSerializer.h"

#include "Core/Log.h"
#include "Scene/ScriptFieldOverrides.h"
#include "Scene/Serialization/ComponentRecord.h"
#include "OS/FileSystem.h"
#include "Files/VFS.h"

#include <yaml-cpp/yaml.h>

#include <utility>

namespace Zelvane {

using namespace Yaml;

namespace {

	// All four keys are required: a camera block that lacks one ends the whole scene read, unlike
	// the Def rows of the tables below.
	const auto s_EditorCameraFields = std::make_tuple(
		Required("FocalPoint", &SceneEditorCamera::FocalPoint),
		Required("Distance", &SceneEditorCamera::Distance),
		Required("Pitch", &SceneEditorCamera::Pitch),
		Required("Yaw", &SceneEditorCamera::Yaw));

	const auto s_EnvironmentFields = std::make_tuple(
		Def("Map", &SceneEnvironment::Map),
		Def("Intensity", &SceneEnvironment::Intensity),
		Def("Rotation", &SceneEnvironment::Rotation),
		Def("Ambient", &SceneEnvironment::Ambient));

	const auto s_PostProcessFields = std::make_tuple(
		Def("BloomThreshold", &PostProcessSettings::BloomThreshold),
		Def("BloomKnee", &PostProcessSettings::BloomKnee),
		Def("BloomIntensity", &PostProcessSettings::BloomIntensity),
		Def("Exposure", &PostProcessSettings::Exposure),
		Def("TonemapMode", &PostProcessSettings::TonemapMode),
		Def("VignetteIntensity", &PostProcessSettings::VignetteIntensity),
		Def("VignetteRadius", &PostProcessSettings::VignetteRadius),
		Def("VignetteSoftness", &PostProcessSettings::VignetteSoftness),
		Def("Saturation", &PostProcessSettings::Saturation),
		Def("Contrast", &PostProcessSettings::Contrast),
		Def("Temperature", &PostProcessSettings::Temperature),
		Def("Tint", &PostProcessSettings::Tint),
		Def("ColorFilter", &PostProcessSettings::ColorFilter),
		Def("DoFFocusDistance", &PostProcessSettings::DoFFocusDistance),
		Def("DoFFocusRange", &PostProcessSettings::DoFFocusRange),
		Def("DoFMaxBlur", &PostProcessSettings::DoFMaxBlur),
		Def("MotionBlurStrength", &PostProcessSettings::MotionBlurStrength),
		Def("MotionBlurSamples", &PostProcessSettings::MotionBlurSamples),
		Def("SSAO", &PostProcessSettings::SSAO),
		Def("SSAORadius", &PostProcessSettings::SSAORadius),
		Def("SSAOBias", &PostProcessSettings::SSAOBias),
		Def("SSAOIntensity", &PostProcessSettings::SSAOIntensity),
		Def("SSAOPower", &PostProcessSettings::SSAOPower));

	const auto s_GizmoFields = std::make_tuple(
		Def("Grid", &SceneGizmos::Grid),
		Def("LightGizmos", &SceneGizmos::LightGizmos),
		Def("CameraGizmos", &SceneGizmos::CameraGizmos),
		Def("AudioGizmos", &SceneGizmos::AudioGizmos));

	// NaN counts as not zero, so a NaN ambient is written and kept.
	bool HasEnvironment(const SceneEnvironment& environment)
	{
		const glm::vec3& a = environment.Ambient;
		// Only the map and the ambient colour are tested. With both unset the block is left out,
		// whatever Intensity and Rotation hold.
		return !environment.Map.empty() || !(a.x == 0.0f && a.y == 0.0f && a.z == 0.0f);
	}

	// Each block is optional, and one that is absent leaves the scene's present values alone. It
	// runs inside the try block of Deserialize, which handles what a bad block throws.
	void ReadSettings(const YAML::Node& root, Scene& scene)
	{
		if (const YAML::Node camera = root["EditorCamera"])
		{
			ReadFields(camera, scene.EditorCamera, s_EditorCameraFields);
			// Records that the file had the block, because WriteSettings writes the camera only
			// when this is set. It is set after the fields, so a block that throws does not count
			// as present.
			scene.EditorCamera.Present = true;
		}
		if (const YAML::Node environment = root["Environment"])
		{
			ReadFields(environment, scene.Environment, s_EnvironmentFields);
			// Comes after the fields are filled, so that whatever is rebuilt later sees the new
			// values.
			scene.InvalidateEnvironmentMap();
		}
		if (const YAML::Node postProcess = root["PostProcess"])
			ReadFields(postProcess, scene.PostProcess, s_PostProcessFields);
		if (const YAML::Node gizmos = root["Gizmos"])
		{
			ReadFields(gizmos, scene.Gizmos, s_GizmoFields);
			scene.Gizmos.Present = true;
		}
	}

	// Emits bare key and value pairs, so the caller must have a YAML map open and no key waiting
	// for its value.
	void WriteSettings(YAML::Emitter& out, const Scene& scene)
	{
		if (scene.EditorCamera.Present)
		{
			out << YAML::Key << "EditorCamera" << YAML::Value;
			WriteMap(out, scene.EditorCamera, s_EditorCameraFields);
		}
		if (HasEnvironment(scene.Environment))
		{
			out << YAML::Key << "Environment" << YAML::Value;
			WriteMap(out, scene.Environment, s_EnvironmentFields);
		}
		// Written without a condition, unlike the three blocks around it.
		out << YAML::Key << "PostProcess" << YAML::Value;
		WriteMap(out, scene.PostProcess, s_PostProcessFields);
		if (scene.Gizmos.Present)
		{
			out << YAML::Key << "Gizmos" << YAML::Value;
			WriteMap(out, scene.Gizmos, s_GizmoFields);
		}
	}
}

void SceneSerializer::ClearEntities(Scene& scene)
{
	// Walks every slot the registry has, including those that hold no living entity now.
	for (uint32_t index = 0; index < scene.Registry.SlotCount(); ++index)
	{
		// A slot's index and its current version make up the id a living entity there would have;
		// Valid then filters out the free slots.
		const EntityId entity = MakeEntityId(index, scene.Registry.CurrentVersion(index));
		if (scene.Registry.Valid(entity))
			scene.Registry.Destroy(entity);
	}
	// The entities were destroyed directly in the registry, so the index is emptied separately;
	// otherwise it would go on naming ids that are gone.
	scene.EntityMap.clear();
}

bool SceneSerializer::Serialize(const std::string& path)
{
	return FileSystem::WriteReplacing(path, SerializeToYaml());
}

// The scene must not be null. The order of the keys is fixed here: name, entities, dependencies,
// then the settings.
std::string SceneSerializer::SerializeToYaml()
{
	YAML::Emitter out;
	out << YAML::BeginMap;
	// The placeholder for an empty name is one that GetSceneName takes as no name, so the next
	// read falls back to the file name.
	out << YAML::Key << "Scene" << YAML::Value << (m_Scene->Name.empty() ? std::string("Untitled") : m_Scene->Name);
	out << YAML::Key << "Entities" << YAML::Value << YAML::BeginSeq;
	SerializeEntities(out);
	out << YAML::EndSeq;
	// Kept at the top level as plain numbers, which lets ReadDependencies find them without
	// reading any entity.
	out << YAML::Key << "Dependencies" << YAML::Value << YAML::BeginSeq;
	for (const AssetHandle handle : m_Scene->CollectDependencies())
		out << uint64_t(handle);
	out << YAML::EndSeq;
	WriteSettings(out, *m_Scene);
	out << YAML::EndMap;
	return out.c_str();
}

bool SceneSerializer::Deserialize(const std::string& path)
{
	const std::string text = VFS::Get().ReadText(path);
	YAML::Node root;
	try
	{
		root = LoadWithoutAliases(text);
	}
	catch (const YAML::ParserException& error)
	{
		ZV_CORE_ERROR("Failed to load .zelvane file {0}'\n\t{1}", path, error.msg.empty() ? std::string("Unknown exception") : error.msg);
		return false;
	}

	// The map test has to come first, because subscripting a scalar throws and no try block covers
	// this line. Up to here neither the scene nor the script store has been touched, so returning
	// needs no undoing.
	if (!root.IsMap() || !root["Scene"])
		return false;

	// The file's script values go into a fresh store, so that the running scene keeps its own
	// until the read has succeeded.
	ScriptFieldOverrides::Store running = ScriptFieldOverrides::Exchange({});
	// Any other error of a damaged file (a required key missing, a value of the wrong form)
	// ends the read here: the scene is emptied again, keeping nothing it read, and the caller
	// does not use it.
	try
	{
		m_Scene->Name = GetSceneName(ReadText(root["Scene"]), path);
		// The first flag sends script values to the global store instead of returning them; the
		// second empties that store first.
		DeserializeEntities(root, false, true);
		ReadSettings(root, *m_Scene);
		// The previous scene's script values are still held in the local store and are dropped
		// with it on this return.
		return true;
	}
	catch (const std::exception& error)
	{
		ZV_CORE_ERROR("[Scene] Failed to read scene file '{0}': {1}", path, error.what());
	}
	// Reached only after an exception. Entities made before the throw are still in the scene and
	// go here.
	ClearEntities(*m_Scene);
	// Puts the previous values back; the returned store, partly filled from the damaged file, is
	// discarded.
	ScriptFieldOverrides::Exchange(std::move(running));
	return false;
}

std::vector<AssetHandle> SceneSerializer::ReadDependencies(const std::string& path)
{
	// Declared outside the try block so that handles read before an error survive it.
	std::vector<AssetHandle> handles;
	try
	{
		const YAML::Node root = YAML::Load(VFS::Get().ReadText(path));
		// A root that is no map is replaced by a null node, which tests false just like a missing
		// key, so both give an empty list.
		if (const YAML::Node dependencies = root.IsMap() ? root["Dependencies"] : YAML::Node())
			for (const YAML::Node& handle : dependencies)
				handles.push_back(ReadOr<uint64_t>(handle, 0));
	}
	catch (const std::exception&)
	{
		// The list as far as it was read.
	}
	return handles;
}

std::string SceneSerializer::GetSceneName(const std::string& storedName, const std::string& path)
{
	// Both spellings count as no name, so a scene deliberately called "Untitled" also takes its
	// file's name.
	if (!storedName.empty() && storedName != "Untitled" && storedName != "Unititled")
		return storedName;
	// Accepts both kinds of separator. The folder is cut off before the dot is looked for, so
	// "v1.2/Cave" gives "Cave" and not "v1".
	const size_t slash = path.find_last_of("/\\");
	std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
	// Only the last extension goes: "Maps/Level.1.zelvane" becomes "Level.1". A name without a dot
	// stays whole.
	if (const size_t dot = fileName.find_last_of('.'); dot != std::string::npos)
		fileName.resize(dot);
	return fileName;
}

}
