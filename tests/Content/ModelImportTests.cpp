/*
 * Writes small model files to disk, imports them, and checks the geometry, nodes, bones, clips and
 * log lines that come back. A test may also write a settings file, named after the model with
 * .import added, which steers scale, hierarchy and axis handling. Refusals are checked twice over,
 * by an empty result and by the message logged, so the LogCapture has to exist before the import
 * that logs. Messages that end in a library's own wording are matched only in the parts the
 * importer writes.
 */
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "Content/ModelFixtures.h"

#include "Content/Animation.h"
#include "Content/ModelImport/AnimationImporter.h"
#include "Content/ModelImport/MeshImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace Zelvane::Testing {

namespace {
	namespace fs = std::filesystem;


	// Returns the first submesh of that name, or null. The pointer leads into the source's own
	// list, so the source must outlive it.
	const Submesh* FindSubmesh(const MeshSource& source, const std::string& name)
	{
		auto found = std::find_if(source.Submeshes.begin(), source.Submeshes.end(), [&](const Submesh& s) { return s.Name == name; });
		return found != source.Submeshes.end() ? &*found : nullptr;
	}

	class ModelImportTest : public ScratchFolderTest
	{
	protected:
		// Reads the settings anew on each call, so a test can rewrite the .import file between two
		// imports of the same model.
		static Ref<MeshSource> Import(const fs::path& path) { return ImportMesh(path, LoadMeshImportSettings(path)); }
	};
}

TEST_F(ModelImportTest, AFlatModelGetsASubmeshPerMeshInModelSpaceWithLightmapCoordinates)
{
	Write("shapes.obj", QuadAndTriangle);
	Write("shapes.mtl", ShapesMaterials);
	const Ref<MeshSource> source = Import("shapes.obj");
	ASSERT_TRUE(source);
	ASSERT_EQ(source->Submeshes.size(), 2u);
	const Submesh* quad = FindSubmesh(*source, "Quad");
	const Submesh* tri = FindSubmesh(*source, "Tri");
	ASSERT_TRUE(quad && tri);
	// The quad's single four-cornered face is split into two triangles, hence six indices.
	EXPECT_EQ(quad->IndexCount, 6u);
	EXPECT_EQ(tri->IndexCount, 3u) << "the line is no triangle";
	for (const Submesh& submesh : source->Submeshes)
		EXPECT_EQ(submesh.Transform, glm::mat4(1.0f));
	EXPECT_EQ(source->Indices.size() % 3, 0u);
	// The assertion ends the test at the first bad index, before the lines below use an index to
	// read a vertex.
	for (uint32_t index : source->Indices)
		ASSERT_LT(index, source->Vertices.size());
	// The index counts from the start of the whole vertex list, with no BaseVertex added. Tri lies
	// at z 5 and the quad at z 0, so reaching the wrong vertex would show.
	EXPECT_FLOAT_EQ(source->Vertices[source->Indices[tri->BaseIndex]].Position.z, 5.0f);
	// The file has no texture coordinates at all, so a value other than zero must have been
	// generated during the import.
	EXPECT_TRUE(std::any_of(source->Vertices.begin(), source->Vertices.end(), [](const MeshVertex& v) { return v.TexCoord1 != glm::vec2(0.0f); }));
	EXPECT_TRUE(source->Nodes.empty());
	EXPECT_TRUE(source->Skeleton.Bones.empty());
}

TEST_F(ModelImportTest, AKeptHierarchyListsTheNodesDepthFirstWithWorldTransforms)
{
	Write("arm.gltf", ArmModel(false));
	Write("arm.gltf.import", "PreserveHierarchy: true\nScale: -1\n");
	LogCapture log;
	const Ref<MeshSource> source = Import("arm.gltf");
	ASSERT_TRUE(source);
	std::vector<std::string> names;
	for (const MeshNode& node : source->Nodes)
		names.push_back(node.Name);
	// Root lists Arm before Body, and Arm's child Hand comes before Body because each branch is
	// finished first. The parent indices below refer to positions in this list.
	EXPECT_EQ(names, (std::vector<std::string>{ "Root", "Arm", "Hand", "Body" }));
	EXPECT_EQ(source->Nodes[2].ParentIndex, 1);
	EXPECT_EQ(source->Nodes[3].ParentIndex, 0);
	ASSERT_EQ(source->Submeshes.size(), 2u);
	EXPECT_EQ(source->Submeshes[0].Name, "Hand");
	// Column 3 of a glm matrix is the translation. Arm is one up from Root and Hand one up from
	// Arm, which makes y 2.
	EXPECT_EQ(source->Submeshes[0].Transform[3], glm::vec4(0, 2, 0, 1)) << "scale -1 imports at 1";
	EXPECT_EQ(source->Submeshes[1].Name, "Body");
	EXPECT_EQ(source->Submeshes[1].Transform[3], glm::vec4(2, 0, 0, 1));
	EXPECT_EQ(source->Nodes[2].SubmeshIndices, std::vector<uint32_t>{ 0 });
	// Both nodes draw the same triangle: at Hand it covers x 0 to 1 and y 2 to 3, at Body x 2 to 3
	// and y 0 to 1. The box around both runs from (0,0,0) to (3,3,0).
	EXPECT_EQ(source->BoundsMin, glm::vec3(0, 0, 0));
	EXPECT_EQ(source->BoundsMax, glm::vec3(3, 3, 0));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "MeshImporter: 'arm.gltf' keeps its hierarchy: 4 nodes, 2 submeshes (scale -1)."));
}

TEST_F(ModelImportTest, ASkinnedModelCarriesItsBonesNormalisedWeightsAndClip)
{
	Write("arm.gltf", ArmModel(true));
	const Ref<MeshSource> source = Import("arm.gltf");
	ASSERT_TRUE(source);
	std::vector<std::string> bones;
	for (const Bone& bone : source->Skeleton.Bones)
		bones.push_back(bone.Name);
	// Only Arm and Hand are joints of the skin; Root is kept because it is their ancestor, which
	// puts Arm at 1 and makes it Hand's parent.
	EXPECT_EQ(bones, (std::vector<std::string>{ "Root", "Arm", "Hand" })) << "Body carries no bone and leads to none";
	EXPECT_EQ(source->Skeleton.Bones[2].ParentIndex, 1);
	ASSERT_EQ(source->BoneInfluences.size(), source->Vertices.size());
	for (const BoneInfluence& influence : source->BoneInfluences)
	{
		// The file gives 0.25 to each of two bones. Their sum is 0.5, so dividing by it makes each
		// 0.5. A bone index of -1 marks an unused slot.
		EXPECT_FLOAT_EQ(influence.Weights[0], 0.5f);
		EXPECT_FLOAT_EQ(influence.Weights[1], 0.5f);
		EXPECT_EQ(influence.BoneIDs[2], -1);
	}
	ASSERT_EQ(source->Animations.size(), 1u);
	EXPECT_EQ(source->Animations[0]->Name, "Wave");
	EXPECT_TRUE(source->Animations[0]->ChannelIndexByName.contains("Arm"));
	EXPECT_TRUE(std::all_of(source->Vertices.begin(), source->Vertices.end(), [](const MeshVertex& v) { return v.TexCoord1 == glm::vec2(0.0f); }))
		<< "skinned imports get no lightmap coordinates";
}

TEST_F(ModelImportTest, AModelWithOnlyAClipImportsWithoutVertices)
{
	Write("clip.gltf", ArmModel(true, false));
	const Ref<MeshSource> source = Import("clip.gltf");
	ASSERT_TRUE(source);
	EXPECT_TRUE(source->Vertices.empty());
	// This is the default submesh that CreateMeshSource supplies when it is given none.
	ASSERT_EQ(source->Submeshes.size(), 1u);
	EXPECT_EQ(source->Submeshes[0].Name, "Mesh");
	EXPECT_EQ(source->Skeleton.Bones.size(), 4u) << "no bones: every node";
	ASSERT_EQ(source->Animations.size(), 1u);

	const Ref<Animation> clip = ImportFirstAnimationClip("clip.gltf");
	ASSERT_TRUE(clip);
	EXPECT_EQ(clip->Name, "Wave");
	// The key times in the file are 0 and 1 seconds. At 1000 ticks a second the clip is 1000 ticks
	// long, still one second.
	EXPECT_FLOAT_EQ(clip->TicksPerSecond, 1000.0f);
	EXPECT_FLOAT_EQ(clip->Duration, 1000.0f);
	const AnimationChannel& arm = clip->Channels[clip->ChannelIndexByName.at("Arm")];
	ASSERT_EQ(arm.RotationKeys.size(), 2u);
	// glTF stores x, y, z, w, here 0, 0, 0.7071068, 0.7071068. With W moved to the front the two
	// values land at 0 and 3; unmoved, element 0 would be 0.
	EXPECT_NEAR(arm.RotationKeys[1].Value[0], 0.7071068f, 1e-5f) << "W first";
	EXPECT_NEAR(arm.RotationKeys[1].Value[3], 0.7071068f, 1e-5f);
}

TEST_F(ModelImportTest, ColladaUpAxisTurnsZIntoY)
{
	Write("up.dae", R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="Tri"><mesh>
      <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 0 1</float_array>
        <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="n" name="Tri">
    <instance_geometry url="#tri"/></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)");
	const Ref<MeshSource> source = Import("up.dae");
	ASSERT_TRUE(source);
	// Starts below any height in the model, so an import without vertices fails the check instead
	// of passing by chance.
	float highest = -1.0f;
	for (const MeshVertex& vertex : source->Vertices)
		highest = std::max(highest, vertex.Position.y);
	// The corner at (0,0,1) is the top of a z-up model and must end at y 1, leaving the triangle
	// flat in z.
	EXPECT_NEAR(highest, 1.0f, 1e-5f);
	EXPECT_NEAR(source->BoundsMax.z, 0.0f, 1e-5f);
}

TEST_F(ModelImportTest, FbxAxisSettingsTurnTheRootOnlyWhenNotBaked)
{
	Write("up.fbx", ZUpTriangle);
	// Without a settings file BakeAxisConversion is true, and the triangle keeps the x and z
	// extents it has in the file.
	const Ref<MeshSource> baked = Import("up.fbx");
	ASSERT_TRUE(baked);
	EXPECT_NEAR(baked->BoundsMax.y - baked->BoundsMin.y, 0.0f, 1e-5f);
	// Measured instead of written as 1, so the later comparison does not depend on the unit scale
	// the reader applies. It must be above zero, or the comparison would prove nothing.
	const float extent = baked->BoundsMax.z - baked->BoundsMin.z;
	EXPECT_GT(extent, 0.0f);

	Write("up.fbx.import", "BakeAxisConversion: false\n");
	const Ref<MeshSource> turned = Import("up.fbx");
	ASSERT_TRUE(turned);
	// Extents are compared rather than corners, because a turn may put the triangle on the
	// negative side of an axis.
	EXPECT_NEAR(turned->BoundsMax.y - turned->BoundsMin.y, extent, 1e-4f) << "z becomes y";
	EXPECT_NEAR(turned->BoundsMax.z - turned->BoundsMin.z, 0.0f, 1e-5f);
	EXPECT_NEAR(turned->BoundsMax.x - turned->BoundsMin.x, baked->BoundsMax.x - baked->BoundsMin.x, 1e-4f);
}

TEST_F(ModelImportTest, FailuresAreLoggedAndGiveNothing)
{
	LogCapture log;
	EXPECT_FALSE(Import("missing.obj"));
	EXPECT_TRUE(log.ContainsText("MeshImporter: failed to load 'missing.obj': "));
	// The clip importer loads the file by itself, so the same missing file is logged a second time
	// under its own prefix.
	EXPECT_TRUE(ImportAnimationClips("missing.obj").empty());
	EXPECT_TRUE(log.ContainsText("AnimationImporter: failed to load 'missing.obj': "));

	// This file reads without error but holds only a line, so it is refused for having no
	// triangles, not for failing to load.
	Write("points.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n");
	EXPECT_FALSE(Import("points.obj"));
	EXPECT_TRUE(log.Contains(spdlog::level::err, "MeshImporter: 'points.obj' contained no drawable geometry"));

	Write("shapes.obj", QuadAndTriangle);
	// The model is sound but has no clip, which is a warning and not an error.
	EXPECT_FALSE(ImportFirstAnimationClip("shapes.obj"));
	EXPECT_TRUE(log.Contains(spdlog::level::warn, "AnimationImporter: 'shapes.obj' contains no animation clips."));
}

TEST_F(ModelImportTest, SettingsKeysKeepTheirDefaultsUnlessTheyConvert)
{
	struct Case
	{
		const char* Text; // null: no file
		float Scale;
		bool PreserveHierarchy;
		bool BakeAxisConversion;
	};
	// Each key falls back alone: a null value or one that does not convert leaves its default, and
	// the other keys still count. Numbers are not checked for range here, so 0 and -1 come through
	// as written. A list or an empty file has no keys and gives all defaults.
	const Case cases[] = {
		{ nullptr, 1.0f, false, true },
		{ "Scale: 2.5\nPreserveHierarchy: true\nBakeAxisConversion: false\n", 2.5f, true, false },
		{ "Scale: ~\nPreserveHierarchy: null\n", 1.0f, false, true },
		{ "Scale: big\nPreserveHierarchy: 7\nBakeAxisConversion: [1]\n", 1.0f, false, true },
		{ "Scale: 0\n", 0.0f, false, true },
		{ "Scale: -1\n", -1.0f, false, true },
		{ "- just\n- a list\n", 1.0f, false, true },
		{ "", 1.0f, false, true },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Text ? c.Text : "(no file)");
		// Clears the file of the row before, or a row without one would read old settings.
		// Removing a file that is not there is no error.
		fs::remove("m.obj.import");
		if (c.Text)
			Write("m.obj.import", c.Text);
		const MeshImportSettings settings = LoadMeshImportSettings("m.obj");
		EXPECT_EQ(settings.Scale, c.Scale);
		EXPECT_EQ(settings.PreserveHierarchy, c.PreserveHierarchy);
		EXPECT_EQ(settings.BakeAxisConversion, c.BakeAxisConversion);
	}

	// The open bracket makes the whole document fail to parse, so the valid Scale of 3 before it
	// is lost too and the default 1 returns, with a single warning.
	Write("m.obj.import", "Scale: 3\nPreserveHierarchy: [unclosed\n");
	LogCapture log;
	const MeshImportSettings broken = LoadMeshImportSettings("m.obj");
	EXPECT_EQ(broken.Scale, 1.0f);
	ASSERT_EQ(log.Messages().size(), 1u);
	EXPECT_EQ(log.Messages()[0].Level, spdlog::level::warn);
	EXPECT_TRUE(log.ContainsText("MeshImporter: could not read 'm.obj.import' ("));
	EXPECT_TRUE(log.ContainsText("); using default import settings."));
}

TEST_F(ModelImportTest, ANonFiniteScaleOrPositionIsRefused)
{
	Write("shapes.obj", QuadAndTriangle);
	Write("shapes.mtl", ShapesMaterials);
	for (const char* scale : { ".inf", "-.inf", ".nan" })
	{
		SCOPED_TRACE(scale);
		Write("shapes.obj.import", std::string("Scale: ") + scale + "\n");
		// A new capture for each pass, so a message from an earlier scale cannot satisfy this
		// one's check.
		LogCapture log;
		EXPECT_FALSE(Import("shapes.obj"));
		// YAML writes these values with a leading dot, while the message prints them without it.
		// Wrapping one side in std::string compares the text and not the pointers.
		const std::string shown = scale == std::string(".nan") ? "nan" : scale[0] == '-' ? "-inf" : "inf";
		EXPECT_TRUE(log.Contains(spdlog::level::err, "MeshImporter: 'shapes.obj' has an import scale that is not finite (" + shown + ")"));
	}

	// 1e39 is past the largest float, so the reader stores an infinity.
	Write("far.obj", "v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n");
	// The three settings take the default import, the kept hierarchy and the unbaked axes in turn,
	// since the refusal must hold for each.
	for (const char* settings : { "{}", "PreserveHierarchy: true", "BakeAxisConversion: false" })
	{
		SCOPED_TRACE(settings);
		Write("far.obj.import", settings);
		LogCapture log;
		EXPECT_FALSE(Import("far.obj"));
		EXPECT_TRUE(log.Contains(spdlog::level::err, "MeshImporter: 'far.obj' has vertex positions that are not finite"));
	}
}

TEST_F(ModelImportTest, AnOffFileThatHoldsFewerLinesThanItsCountsIsRefusedBeforeItIsRead)
{
	// Four vertex lines and two face lines: the six lines that the counts 4 and 2 call for.
	const std::string vertices = "-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n";
	const std::string faces = "3 0 1 2\n3 0 2 3\n";
	struct Case
	{
		const char* Name;
		std::string Text;
		const char* Refusal; // null: imports
	};
	// A file is refused when fewer lines follow its counts than vertices and faces together. Only
	// the number of lines matters, so the row with an overwritten face still has its six and
	// imports. The oversized vertex count is reported as it wraps in 32 bits: 353535235358 less 82
	// times 4294967296 is 1347917086.
	const Case cases[] = {
		{ "whole", "OFF\n4 2 0\n" + vertices + "\n" + faces, nullptr },
		{ "counts on the header's line, a face overwritten", "OFF 4 2 0\n" + vertices + "x 0 1 2\n3 0 2 3\n", nullptr },
		{ "vertex count overwritten", "OFF\n353535235358 2 0\n" + vertices + faces, "1347917086 vertices and 2 faces but holds only 6 lines" },
		{ "face count overwritten", "OFF\n4 99999 0\n" + vertices + faces, "4 vertices and 99999 faces but holds only 6 lines" },
		{ "cut short in the faces", "OFF\n4 2 0\n" + vertices + "3 0 1", "4 vertices and 2 faces but holds only 5 lines" },
		{ "cut short in the vertices", "OFF\n4 2 0\n-1 -1 0\n1 -1 0\n1 1", "4 vertices and 2 faces but holds only 3 lines" },
		{ "without a header", "4 2 0\n" + vertices + "3 0 1 2\n", "4 vertices and 2 faces but holds only 5 lines" },
		{ "with a dimension", "nOFF\n3\n4 2 0\n" + vertices + "3 0 1 2\n", "4 vertices and 2 faces but holds only 5 lines" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// The same text is also tried without an extension, where only the header can tell that it
		// is an OFF file.
		for (const char* file : { "quad.off", "quad" })
		{
			if (file == std::string("quad") && c.Text.find("OFF") == std::string::npos)
				continue; // without extension and header it is no OFF file to Assimp either
			Write(file, c.Text);
			LogCapture log;
			const Ref<MeshSource> source = Import(file);
			if (!c.Refusal)
			{
				ASSERT_TRUE(source) << file;
				continue;
			}
			EXPECT_FALSE(source) << file;
			EXPECT_TRUE(log.Contains(spdlog::level::err, fmt::format("MeshImporter: '{0}' declares {1} after its header", file, c.Refusal)))
				<< file;
			// The clip importer must refuse the same file with the same numbers, differing only in
			// its prefix.
			EXPECT_TRUE(ImportAnimationClips(file).empty());
			EXPECT_TRUE(log.Contains(spdlog::level::err, fmt::format("AnimationImporter: '{0}' declares {1} after its header", file, c.Refusal)))
				<< file;
		}
	}
}

TEST_F(ModelImportTest, ARefusalWithoutAReasonFromAssimpSaysSo)
{
	// A scene without nodes reads, but its scene holds no root node, and Assimp gives no reason.
	Write("empty.gltf", R"({ "asset": { "version": "2.0" }, "scene": 0, "scenes": [{ "nodes": [] }] })");
	LogCapture log;
	EXPECT_FALSE(Import("empty.gltf"));
	// Without the fallback wording the message would end at its colon.
	EXPECT_TRUE(log.Contains(spdlog::level::err, "MeshImporter: failed to load 'empty.gltf': unknown reason"));
}

}
