/*
 * Converts the rendering components to and from YAML, and text anchors to and from their names.
 * Flat components are described by tables of keys and member pointers. Components with nested
 * maps, lists or references to assets get their own functions, which mix such tables with keys
 * handled by hand. A reader adds the component, fills it from the block and then resolves the
 * stored handles into asset references, so a handle has to be read before its reference is
 * fetched. AddRenderRecords ties the names to these functions.
 */
#include "Scene/Serialization/RenderRecords.h"

#include "Asset/AssetContext.h"
#include "Asset/AssetManager.h"
#include "Content/BuiltInMeshes.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Components/LightComponents.h"
#include "Content/AnimationComponents.h"
#include "Scene/Serialization/ComponentRecord.h"

namespace Zelvane {

using namespace Yaml;

namespace {

	// The position in this array is the stored anchor number: "BottomLeft" is 6, from row 2 * 3 +
	// column 0. Reordering the names changes what existing numbers mean. Both conversion functions
	// use 8 as the last index, so a longer list needs them changed too.
	const char* const s_TextAnchorNames[] = {
		"TopLeft", "TopCenter", "TopRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
		"BottomLeft", "BottomCenter", "BottomRight",
	};

	// TextComponent: the anchor sits between these two tables and is stored by name.
	const auto s_TextHead = std::make_tuple(
		Def("Enabled", &TextComponent::Enabled),
		Keep("FontHandle", &TextComponent::FontHandle),
		Keep("Color", &TextComponent::Color),
		Keep("Text", &TextComponent::Text));
	const auto s_TextTail = std::make_tuple(
		Keep("MaxWidth", &TextComponent::MaxWidth),
		Keep("ExtraLineSpacing", &TextComponent::ExtraLineSpacing),
		Def("RichText", &TextComponent::RichText),
		Keep("Kerning", &TextComponent::Kerning),
		Keep("Scaling", &TextComponent::Scaling));

	void WriteText(YAML::Emitter& out, const Entity& entity)
	{
		const auto& text = entity.GetComponent<TextComponent>();
		out << YAML::BeginMap;
		WriteFields(out, text, s_TextHead);
		// The name goes into the file in place of the number, so anchor 4 appears as MiddleCenter.
		out << YAML::Key << "Anchor" << YAML::Value << TextAnchorToString(text.Anchor);
		WriteFields(out, text, s_TextTail);
		out << YAML::EndMap;
	}

	void ReadText(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& text = entity.AddComponent<TextComponent>();
		ReadFields(block, text, s_TextHead);
		// The fallback is the name of the anchor the new component already has, so a block without
		// the key converts that name straight back to the same number. The Yaml:: prefix is needed
		// because the ReadText defined here hides the helper of the same name.
		text.Anchor = TextAnchorFromString(Yaml::ReadText(block["Anchor"], TextAnchorToString(text.Anchor)));
		ReadFields(block, text, s_TextTail);
		// Neither table holds the font reference, so it is fetched here. It must follow the read
		// of s_TextHead, which supplies FontHandle.
		text.FontRef = AssetManager::GetAsset<Font>(text.FontHandle);
	}

	// These are members of SceneCamera and not of CameraComponent, so they are stored in a nested
	// map and need a table of their own.
	const auto s_CameraProjection = std::make_tuple(
		StrictKeep("ProjectionType", &SceneCamera::ProjectionType),
		Keep("PerspectiveFOV", &SceneCamera::PerspectiveFOV),
		Keep("PerspectiveNear", &SceneCamera::PerspectiveNear),
		Keep("PerspectiveFar", &SceneCamera::PerspectiveFar),
		Keep("OrthographicSize", &SceneCamera::OrthographicSize),
		Keep("OrthographicNear", &SceneCamera::OrthographicNear),
		Keep("OrthographicFar", &SceneCamera::OrthographicFar));
	const auto s_CameraTail = std::make_tuple(
		Keep("Primary", &CameraComponent::Primary),
		Keep("FixedAspectRatio", &CameraComponent::FixedAspectRatio),
		Def("TargetTexture", &CameraComponent::TargetTexture),
		Def("CullingMask", &CameraComponent::CullingMask));

	void WriteCamera(YAML::Emitter& out, const Entity& entity)
	{
		const auto& camera = entity.GetComponent<CameraComponent>();
		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << camera.Enabled;
		out << YAML::Key << "Camera" << YAML::Value;
		// The projection gets its own map under "Camera"; the tail keys after it are back on the
		// level of the component.
		WriteMap(out, camera.Camera, s_CameraProjection);
		WriteFields(out, camera, s_CameraTail);
		out << YAML::EndMap;
	}

	void ReadCamera(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& camera = entity.AddComponent<CameraComponent>();
		// A block without the key gives an enabled camera.
		camera.Enabled = ReadOr(block["Enabled"], true);
		if (const YAML::Node projection = block["Camera"])
		{
			ReadFields(projection, camera.Camera, s_CameraProjection);
			// The table sets the members directly through their pointers, so what the camera
			// derives from them is stale until this call. It has to come after ReadFields. Without
			// a "Camera" map nothing was changed and the call is skipped.
			camera.Camera.RecalculateProjection();
		}
		ReadFields(block, camera, s_CameraTail);
	}

	// The table covers the handles but not TextureRef, MaterialRef and NormalRef. Writing
	// therefore needs nothing more than the table, while reading goes through ReadSprite, which
	// resolves the references.
	const auto s_SpriteFields = std::make_tuple(
		Def("Enabled", &SpriteComponent::Enabled),
		Keep("Color", &SpriteComponent::Color),
		Keep("TilingFactor", &SpriteComponent::TilingFactor),
		Def("SortingOrder", &SpriteComponent::SortingOrder),
		Keep("TextureHandle", &SpriteComponent::TextureHandle),
		Def("CastShadows", &SpriteComponent::CastShadows),
		IfPresent("NormalHandle", &SpriteComponent::NormalHandle, 0),
		IfPresent("MaterialHandle", &SpriteComponent::MaterialHandle, 0),
		Def("UVRect", &SpriteComponent::UVRect));

	// "TexturePath", an older form naming the texture by its file: only a project's own asset
	// manager can look a path up, so a packed game ignores the key (0).
	AssetHandle TextureHandleFromPath(const YAML::Node& path)
	{
		// A missing key, a list or a map yields 0. The test must come before Scalar(), which
		// throws on a node that does not exist.
		if (!path || !path.IsScalar())
			return 0;
		return AssetContext::Get().HandleFromFilePath(path.Scalar());
	}

	void ReadSprite(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& sprite = entity.AddComponent<SpriteComponent>();
		// Remembered because the handle's value alone does not tell whether the block named a
		// texture or the component kept the one it started with.
		const bool hadHandle = bool(block["TextureHandle"]);
		const AssetHandle fromPath = TextureHandleFromPath(block["TexturePath"]);
		// Set before the table is read, so that a "TextureHandle" in the same block takes
		// precedence over the path, while a block with just the path keeps the handle found here.
		if (fromPath != 0)
			sprite.TextureHandle = fromPath;
		ReadFields(block, sprite, s_SpriteFields);
		// The texture is resolved only if the block named one by handle or by a path that was
		// found. Otherwise TextureRef stays as the constructor left it.
		if (hadHandle || fromPath != 0)
			sprite.TextureRef = RenderTextureAsset::ResolveTexture(sprite.TextureHandle);
		// Both conditions count: the key must be in the block, and 0 stands for no material, so
		// there is nothing to fetch. The normal map below follows the same rule.
		if (block["MaterialHandle"] && sprite.MaterialHandle != 0)
			sprite.MaterialRef = AssetManager::GetAsset<Material>(sprite.MaterialHandle);
		if (block["NormalHandle"] && sprite.NormalHandle != 0)
			sprite.NormalRef = RenderTextureAsset::ResolveTexture(sprite.NormalHandle);
	}

	const auto s_SpriteAnimationFields = std::make_tuple(
		Def("Enabled", &SpriteAnimationComponent::Enabled),
		Def("Columns", &SpriteAnimationComponent::Columns),
		Def("Rows", &SpriteAnimationComponent::Rows),
		Def("FrameCount", &SpriteAnimationComponent::FrameCount),
		Def("FPS", &SpriteAnimationComponent::FPS),
		Def("Loop", &SpriteAnimationComponent::Loop),
		Def("Playing", &SpriteAnimationComponent::Playing),
		Def("StartFrame", &SpriteAnimationComponent::StartFrame));

	const auto s_Light2DFields = std::make_tuple(
		Def("Enabled", &Light2DComponent::Enabled),
		Def("LightType", &Light2DComponent::LightType),
		Def("Color", &Light2DComponent::Color),
		Def("Intensity", &Light2DComponent::Intensity),
		Def("Radius", &Light2DComponent::Radius),
		Def("InnerAngle", &Light2DComponent::InnerAngle),
		Def("OuterAngle", &Light2DComponent::OuterAngle),
		Def("ZDistance", &Light2DComponent::ZDistance));

	// Enabled and Positions come before these keys and are handled by hand in WriteLine and
	// ReadLine.
	const auto s_LineTail = std::make_tuple(
		Keep("StartWidth", &LineRendererComponent::StartWidth),
		Keep("EndWidth", &LineRendererComponent::EndWidth),
		Keep("StartColor", &LineRendererComponent::StartColor),
		Keep("EndColor", &LineRendererComponent::EndColor),
		Def("Loop", &LineRendererComponent::Loop),
		Def("UseWorldSpace", &LineRendererComponent::UseWorldSpace));

	void WriteLine(YAML::Emitter& out, const Entity& entity)
	{
		const auto& line = entity.GetComponent<LineRendererComponent>();
		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << line.Enabled;
		// Written even for a line without points. ReadLine then finds the key and clears the list,
		// so an empty line comes back empty whatever points a new component starts with.
		out << YAML::Key << "Positions" << YAML::Value << YAML::BeginSeq;
		for (const glm::vec3& position : line.Positions)
			out << position;
		out << YAML::EndSeq;
		WriteFields(out, line, s_LineTail);
		out << YAML::EndMap;
	}

	void ReadLine(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& line = entity.AddComponent<LineRendererComponent>();
		line.Enabled = ReadOr(block["Enabled"], true);
		if (const YAML::Node positions = block["Positions"])
		{
			// The file's points replace the ones the new component has. Without this, a component
			// starting with two points and a file with three would end up with five.
			line.Positions.clear();
			for (const YAML::Node& position : positions)
				line.Positions.push_back(ReadStrict<glm::vec3>(position));
		}
		ReadFields(block, line, s_LineTail);
	}

	const auto s_CircleFields = std::make_tuple(
		Def("Enabled", &CircleComponent::Enabled),
		Keep("Color", &CircleComponent::Color),
		Keep("Thickness", &CircleComponent::Thickness),
		Keep("Fade", &CircleComponent::Fade));

	// MeshComponent: the base material's handle, its surface values and the slot handles sit
	// between the head and the lightmap keys.
	const auto s_MeshHead = std::make_tuple(
		Def("Enabled", &MeshComponent::Enabled),
		Def("Mesh", &MeshComponent::Mesh),
		Def("SubmeshIndex", &MeshComponent::SubmeshIndex));
	// These keys belong to MaterialSlot but are written straight into the mesh's map, with no
	// nesting. They must therefore differ from the keys in s_MeshHead and s_MeshTail.
	const auto s_MeshSurface = std::make_tuple(
		Keep("OverrideMask", &MaterialSlot::OverrideMask),
		Keep("Albedo", &MaterialSlot::Albedo),
		Keep("Metallic", &MaterialSlot::Metallic),
		Keep("Roughness", &MaterialSlot::Roughness),
		Keep("Emissive", &MaterialSlot::Emissive),
		Keep("EmissiveStrength", &MaterialSlot::EmissiveStrength),
		Keep("TwoSided", &MaterialSlot::TwoSided),
		Keep("AlphaCutoff", &MaterialSlot::AlphaCutoff));
	// The stored lightmap index is never read: every load starts without a lightmap.
	const auto s_MeshTail = std::make_tuple(
		Def("LightmapStatic", &MeshComponent::LightmapStatic),
		Def("LightmapTexelScale", &MeshComponent::LightmapTexelScale),
		Keep("LightmapScaleOffset", &MeshComponent::LightmapScaleOffset),
		WriteOnly("LightmapIndex", &MeshComponent::LightmapIndex));

	// Used for the base material and for the extra slots. The handle is stored in either case;
	// with 0 no asset is fetched and slot.Material keeps its value.
	void FillSlot(MaterialSlot& slot, AssetHandle handle)
	{
		slot.MaterialHandle = handle;
		if (handle != 0)
			slot.Material = AssetManager::GetAsset<Material>(handle);
	}

	void WriteMesh(YAML::Emitter& out, const Entity& entity)
	{
		const auto& mesh = entity.GetComponent<MeshComponent>();
		out << YAML::BeginMap;
		WriteFields(out, mesh, s_MeshHead);
		// The cast hands the emitter a plain integer. The key is written even when the handle is
		// 0.
		out << YAML::Key << "BaseMaterial" << YAML::Value << uint64_t(mesh.BaseMaterial.GetMaterialHandle());
		WriteFields(out, mesh.BaseMaterial, s_MeshSurface);
		// The list is left out if no slot has a material, so a mesh with two empty slots loads
		// with none added. Once one slot is set, the zeros are written as well, since a slot is
		// known by its position: 0, 7, 0 is stored as [0, 7, 0].
		const bool anySlot = std::any_of(mesh.MaterialSlots.begin(), mesh.MaterialSlots.end(),
			[](const MaterialSlot& slot) { return slot.GetMaterialHandle() != 0; });
		if (anySlot)
		{
			out << YAML::Key << "MaterialSlots" << YAML::Value << YAML::Flow << YAML::BeginSeq;
			for (const MaterialSlot& slot : mesh.MaterialSlots)
				out << uint64_t(slot.GetMaterialHandle());
			out << YAML::EndSeq;
		}
		WriteFields(out, mesh, s_MeshTail);
		out << YAML::EndMap;
	}

	void ReadMesh(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		RegisterBuiltInMeshes(); // so that a built-in mesh's handle resolves
		auto& mesh = entity.AddComponent<MeshComponent>();
		ReadFields(block, mesh, s_MeshHead);
		ReadFields(block, mesh, s_MeshTail);
		mesh.LightmapIndex = -1;
		// 0 stands for no mesh. The handle comes from s_MeshHead, so that table has to be read
		// first.
		if (mesh.Mesh != 0)
			mesh.MeshRef = AssetManager::GetAsset<Mesh>(mesh.Mesh);
		// A missing key counts as 0 and leaves the base slot without a fetched material; its
		// surface values are still read by the next call.
		FillSlot(mesh.BaseMaterial, ReadOr<uint64_t>(block["BaseMaterial"], 0));
		ReadFields(block, mesh.BaseMaterial, s_MeshSurface);
		// An entry of 0 still adds a slot, which keeps the later ones in place: [0, 7] gives an
		// empty first slot and handle 7 in the second.
		if (const YAML::Node slots = block["MaterialSlots"])
			for (const YAML::Node& handle : slots)
				FillSlot(mesh.MaterialSlots.emplace_back(), ReadOr<uint64_t>(handle, 0));
	}

	void WriteLOD(YAML::Emitter& out, const Entity& entity)
	{
		const auto& lod = entity.GetComponent<LODGroupComponent>();
		out << YAML::BeginMap;
		out << YAML::Key << "Enabled" << YAML::Value << lod.Enabled;
		out << YAML::Key << "Levels" << YAML::Value << YAML::BeginSeq;
		// A level is a list of three without keys, such as [42, -1, 0.5] for mesh, submesh and
		// threshold. ReadLOD picks the values by position, so the order must match there.
		for (const LODLevel& level : lod.Levels)
			out << YAML::Flow << YAML::BeginSeq << uint64_t(level.Mesh) << level.SubmeshIndex << level.Threshold << YAML::EndSeq;
		out << YAML::EndSeq << YAML::EndMap;
	}

	void ReadLOD(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& lod = entity.AddComponent<LODGroupComponent>();
		lod.Enabled = ReadOr(block["Enabled"], true);
		const YAML::Node levels = block["Levels"];
		if (!levels)
			return;
		for (const YAML::Node& item : levels)
		{
			// An entry that is no list or has fewer than three elements is skipped and the rest
			// still load. Elements past the third are ignored. IsSequence comes first because a
			// map also has a size.
			if (!item.IsSequence() || item.size() < 3)
				continue;
			LODLevel level;
			level.Mesh = ReadOr<uint64_t>(item[0], 0);
			level.SubmeshIndex = ReadOr(item[1], -1);
			level.Threshold = ReadOr(item[2], 0.5f);
			// Levels keep the order of the file; they are not sorted by threshold here.
			lod.Levels.push_back(level);
		}
	}

	// The one component in this group without an Enabled key.
	const auto s_GridFields = std::make_tuple(
		Def("CellSize", &GridComponent::CellSize),
		Def("CellLayout", &GridComponent::CellLayout));

	const auto s_TilemapFields = std::make_tuple(
		Def("Enabled", &TilemapComponent::Enabled),
		Def("TilemapData", &TilemapComponent::TilemapData),
		Def("Palette", &TilemapComponent::Palette),
		Def("TintColor", &TilemapComponent::TintColor),
		Def("SortingOrder", &TilemapComponent::SortingOrder),
		Def("GenerateCollider", &TilemapComponent::GenerateCollider),
		Def("Friction", &TilemapComponent::Friction),
		Def("Restitution", &TilemapComponent::Restitution));

	// Differs from a plain table read just in fetching TilemapRef, which the table does not hold.
	// The palette stays a handle here.
	void ReadTilemap(const YAML::Node& block, Entity& entity, RecordReadContext&)
	{
		auto& tilemap = entity.AddComponent<TilemapComponent>();
		ReadFields(block, tilemap, s_TilemapFields);
		if (tilemap.TilemapData != 0)
			tilemap.TilemapRef = AssetManager::GetAsset<TilemapAsset>(tilemap.TilemapData);
	}

}

// The index is signed, so both ends are tested before the array is touched. The result points to a
// string literal and stays valid for the whole run.
const char* TextAnchorToString(int32_t anchor)
{
	return anchor >= 0 && anchor <= 8 ? s_TextAnchorNames[anchor] : s_TextAnchorNames[0];
}

// Compares the names in order and needs an exact match, including case: "MiddleRight" gives 5,
// while "middleright" falls through to 0.
int32_t TextAnchorFromString(const std::string& name)
{
	for (int32_t anchor = 0; anchor <= 8; ++anchor)
		if (name == s_TextAnchorNames[anchor])
			return anchor;
	return 0;
}

// Appends to the list and keeps what is already there. Records written out in braces give name,
// presence test, writer and reader in that order.
void AddRenderRecords(std::vector<ComponentRecord>& records)
{
	records.push_back({ "TextComponent", &HasComponentOf<TextComponent>, &WriteText, &ReadText });
	records.push_back({ "CameraComponent", &HasComponentOf<CameraComponent>, &WriteCamera, &ReadCamera });
	// A mixed record: the writer is generated from the table, but the reader is ReadSprite,
	// because the references have to be resolved after the handles. The tilemap below is set up in
	// the same way.
	records.push_back({ "SpriteComponent", &HasComponentOf<SpriteComponent>, &WriteTableBlock<SpriteComponent, s_SpriteFields>, &ReadSprite });
	records.push_back(TableRecord<SpriteAnimationComponent, s_SpriteAnimationFields>("SpriteAnimationComponent"));
	records.push_back(TableRecord<Light2DComponent, s_Light2DFields>("Light2DComponent"));
	records.push_back({ "LineRendererComponent", &HasComponentOf<LineRendererComponent>, &WriteLine, &ReadLine });
	records.push_back(TableRecord<CircleComponent, s_CircleFields>("CircleComponent"));
	records.push_back({ "MeshComponent", &HasComponentOf<MeshComponent>, &WriteMesh, &ReadMesh });
	records.push_back({ "LODGroupComponent", &HasComponentOf<LODGroupComponent>, &WriteLOD, &ReadLOD });
	records.push_back(TableRecord<GridComponent, s_GridFields>("GridComponent"));
	records.push_back({ "TilemapComponent", &HasComponentOf<TilemapComponent>, &WriteTableBlock<TilemapComponent, s_TilemapFields>, &ReadTilemap });
}

}
