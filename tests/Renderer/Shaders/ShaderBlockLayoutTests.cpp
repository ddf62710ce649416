// Every uniform block that an engine shader shares with a C++ struct, member by member: std140
// puts a scalar straight after a vec3 into its fourth slot and aligns structs and their arrays to
// 16 bytes, where a C++ struct written in the same order does neither.
#include "ShaderTestSupport.h"

#include "Content/TerrainAsset.h"
#include "Renderer/ShaderCompiler.h"
#include "Renderer/ShaderSource.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/PostProcessing.h"
#include "Renderer3D/Renderer3DTypes.h"

#include <gtest/gtest.h>
#include <spirv_cross/spirv_cross.hpp>

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>

using namespace Zelvane;

namespace {
	// One member as a shader sees it; members of a struct array element are named "Array.Member"
	// with offsets from the element's start.
	struct Member
	{
		// Compared as text, so a C++ field has to be spelled like the shader member unless its
		// entry is written out by hand.
		std::string Name;
		size_t Offset = 0;
		size_t Size = 0;
		size_t Stride = 0; // of an array, else 0
		// Name, offset, size and stride all have to agree; comparing two member lists also
		// compares their order.
		bool operator==(const Member&) const = default;
	};

	// GoogleTest prints a Member through this when a comparison fails; otherwise the message would
	// show only raw bytes.
	std::ostream& operator<<(std::ostream& out, const Member& m)
	{
		return out << m.Name << " @" << m.Offset << " size " << m.Size << " stride " << m.Stride;
	}

	// Members are in declaration order. An array of structs is followed at once by the members of
	// its element, listed once and not per element. Flatten produces the same order, which the
	// comparison depends on.
	struct Block
	{
		size_t Size = 0;
		std::vector<Member> Members;
	};

// The field's own name becomes the expected shader name. Stride 0 says that the shader member is
// no array, so an array entered with this macro fails the comparison.
#define ZV_FIELD(Type, Field) Member{ #Field, offsetof(Type, Field), sizeof(Type::Field), 0 }
// Size covers the whole array and Stride one element: four 64-byte matrices would give size 256
// and stride 64. std140 rounds an array's stride up to a multiple of 16, so a plain C++ array of
// floats cannot match a shader's float array.
#define ZV_ARRAY(Type, Field) Member{ #Field, offsetof(Type, Field), sizeof(Type::Field), sizeof(Type::Field[0]) }
// Adjacent literals join into the name, so Lights and Position give "Lights.Position", the form
// that Flatten builds from its prefix.
#define ZV_ELEMENT(Array, Type, Field) Member{ #Array "." #Field, offsetof(Type, Field), sizeof(Type::Field), 0 }

	const Block Camera3D{ sizeof(CameraBlock), {
		ZV_FIELD(CameraBlock, ViewProjection),
		ZV_FIELD(CameraBlock, CameraPosition),
		ZV_FIELD(CameraBlock, One),
	} };

	// Padding is a single field in C++ and three 4-byte scalars in the shader, so its entries are
	// written out at +0, +4 and +8. A std140 array of scalars would spend 16 bytes on each element
	// instead.
	const Block Object{ sizeof(ObjectData), {
		ZV_FIELD(ObjectData, Transform),
		ZV_FIELD(ObjectData, Albedo),
		ZV_FIELD(ObjectData, Emissive),
		ZV_FIELD(ObjectData, EmissiveStrength),
		ZV_FIELD(ObjectData, Metallic),
		ZV_FIELD(ObjectData, Roughness),
		ZV_FIELD(ObjectData, EntityID),
		ZV_FIELD(ObjectData, Layer),
		ZV_FIELD(ObjectData, LightmapScaleOffset),
		ZV_FIELD(ObjectData, AlphaCutoff),
		Member{ "ObjectPadding0", offsetof(ObjectData, Padding) + 0, 4, 0 },
		Member{ "ObjectPadding1", offsetof(ObjectData, Padding) + 4, 4, 0 },
		Member{ "ObjectPadding2", offsetof(ObjectData, Padding) + 8, 4, 0 },
	} };

	// Bytes between Count and Lights are no shader member and so have no entry; they show only in
	// the offset of Lights, which std140 puts on a multiple of 16.
	const Block Lights3D{ sizeof(LightBufferData), {
		ZV_FIELD(LightBufferData, Count),
		ZV_ARRAY(LightBufferData, Lights),
		ZV_ELEMENT(Lights, GpuLight, Position),
		ZV_ELEMENT(Lights, GpuLight, Range),
		ZV_ELEMENT(Lights, GpuLight, Direction),
		ZV_ELEMENT(Lights, GpuLight, Type),
		ZV_ELEMENT(Lights, GpuLight, Color),
		ZV_ELEMENT(Lights, GpuLight, One),
		ZV_ELEMENT(Lights, GpuLight, CosInner),
		ZV_ELEMENT(Lights, GpuLight, CosOuter),
		ZV_ELEMENT(Lights, GpuLight, ShadowIndex),
		ZV_ELEMENT(Lights, GpuLight, CullingMask),
	} };

	const Block SceneBlockLayout{ sizeof(SceneBlock), {
		ZV_ARRAY(SceneBlock, CascadeMatrices),
		ZV_FIELD(SceneBlock, DirectionalShadowEnabled),
		ZV_FIELD(SceneBlock, ShadowBias),
		ZV_FIELD(SceneBlock, ShadowDepthScale),
		ZV_FIELD(SceneBlock, ShadowDepthOffset),
		ZV_ARRAY(SceneBlock, SpotMatrices),
		ZV_ARRAY(SceneBlock, PointFaceMatrices),
		ZV_FIELD(SceneBlock, PointLightPosition),
		ZV_FIELD(SceneBlock, PointLightRange),
		ZV_FIELD(SceneBlock, IBLEnabled),
		ZV_FIELD(SceneBlock, EnvironmentIntensity),
		ZV_FIELD(SceneBlock, PrefilterMaxMip),
		ZV_FIELD(SceneBlock, EnvironmentRotation),
		ZV_FIELD(SceneBlock, AmbientColor),
		ZV_FIELD(SceneBlock, AmbientPadding),
	} };

	// Written by hand because the shader calls the array Matrices while the C++ field is Bones;
	// ZV_ARRAY would expect the C++ name.
	const Block Bones{ sizeof(BoneData), {
		Member{ "Matrices", offsetof(BoneData, Bones), sizeof(BoneData::Bones), sizeof(glm::mat4) },
	} };

	// The renderer fills one block of this many records per instanced draw.
	constexpr size_t InstanceRecords = 256;
	// No C++ struct covers the whole block, so its size is worked out from the record: at 80 bytes
	// a record it would be 256 * 80 = 20480. The record's size is also the expected stride and
	// must therefore be a multiple of 16.
	const Block Instances{ InstanceRecords * sizeof(InstanceData), {
		Member{ "Records", 0, InstanceRecords * sizeof(InstanceData), sizeof(InstanceData) },
		ZV_ELEMENT(Records, InstanceData, Transform),
		ZV_ELEMENT(Records, InstanceData, EntityID),
	} };

	const Block Skybox{ sizeof(SkyboxBlock), {
		ZV_FIELD(SkyboxBlock, ViewProjection),
		ZV_FIELD(SkyboxBlock, Intensity),
		ZV_FIELD(SkyboxBlock, Rotation),
		Member{ "Padding0", offsetof(SkyboxBlock, Padding) + 0, 4, 0 },
		Member{ "Padding1", offsetof(SkyboxBlock, Padding) + 4, 4, 0 },
	} };

	const Block Prefilter{ sizeof(PrefilterBlock), {
		ZV_FIELD(PrefilterBlock, Roughness),
		ZV_FIELD(PrefilterBlock, EnvironmentResolution),
		Member{ "Padding0", offsetof(PrefilterBlock, Padding) + 0, 4, 0 },
		Member{ "Padding1", offsetof(PrefilterBlock, Padding) + 4, 4, 0 },
	} };

	// The shaders declare these padding members too, so they need entries: a member found by
	// reflection but left out here fails the comparison.
	const Block PostProcess{ sizeof(PostProcessData), {
		ZV_FIELD(PostProcessData, BloomThreshold),
		ZV_FIELD(PostProcessData, BloomKnee),
		ZV_FIELD(PostProcessData, BloomIntensity),
		ZV_FIELD(PostProcessData, Exposure),
		ZV_FIELD(PostProcessData, TonemapMode),
		ZV_FIELD(PostProcessData, VignetteIntensity),
		ZV_FIELD(PostProcessData, VignetteRadius),
		ZV_FIELD(PostProcessData, VignetteSoftness),
		ZV_FIELD(PostProcessData, Saturation),
		ZV_FIELD(PostProcessData, Contrast),
		ZV_FIELD(PostProcessData, Temperature),
		ZV_FIELD(PostProcessData, Tint),
		ZV_FIELD(PostProcessData, ColorFilter),
		ZV_FIELD(PostProcessData, Padding0),
		ZV_FIELD(PostProcessData, DoFFocusDistance),
		ZV_FIELD(PostProcessData, DoFFocusRange),
		ZV_FIELD(PostProcessData, DoFMaxBlur),
		ZV_FIELD(PostProcessData, CameraNear),
		ZV_FIELD(PostProcessData, CameraFar),
		ZV_FIELD(PostProcessData, DepthRangeMinusOneToOne),
		ZV_FIELD(PostProcessData, Padding1),
		ZV_FIELD(PostProcessData, InverseViewProjection),
		ZV_FIELD(PostProcessData, PreviousViewProjection),
		ZV_FIELD(PostProcessData, MotionBlurStrength),
		ZV_FIELD(PostProcessData, MotionBlurSamples),
		ZV_FIELD(PostProcessData, Padding2),
	} };

	const Block Camera2D{ sizeof(Renderer2DCameraData), {
		ZV_FIELD(Renderer2DCameraData, ViewProjection),
		ZV_FIELD(Renderer2DCameraData, ScreenSpace),
	} };

	const Block Lights2D{ sizeof(Light2DBufferData), {
		ZV_FIELD(Light2DBufferData, LightCount),
		ZV_ARRAY(Light2DBufferData, Lights),
		ZV_ELEMENT(Lights, Light2DUniform, Position),
		ZV_ELEMENT(Lights, Light2DUniform, Radius),
		ZV_ELEMENT(Lights, Light2DUniform, Type),
		ZV_ELEMENT(Lights, Light2DUniform, Color),
		ZV_ELEMENT(Lights, Light2DUniform, ZDistance),
		ZV_ELEMENT(Lights, Light2DUniform, Direction),
		ZV_ELEMENT(Lights, Light2DUniform, CosInner),
		ZV_ELEMENT(Lights, Light2DUniform, CosOuter),
	} };

	const Block TerrainParams{ sizeof(TerrainMaterialParams), {
		ZV_FIELD(TerrainMaterialParams, LayerTiling),
		ZV_FIELD(TerrainMaterialParams, LayerCount),
		ZV_FIELD(TerrainMaterialParams, ShadingValueA),
		ZV_FIELD(TerrainMaterialParams, ShadingValueB),
		Member{ "TerrainPadding", offsetof(TerrainMaterialParams, Padding), 4, 0 },
	} };

#undef ZV_FIELD
#undef ZV_ARRAY
#undef ZV_ELEMENT

	// The C++ side of a block; the 2D shaders name their camera block as the 3D ones do.
	const Block* CppLayoutOf(const std::string& shader, const std::string& block)
	{
		const bool is2D = shader.starts_with("Renderer2D_");
		// Camera is absent because its layout depends on the shader. The map is built on the first
		// call and points at the constants above, which live until the program ends.
		static const std::map<std::string, const Block*> blocks = {
			{ "Object", &Object }, { "Lights", &Lights3D }, { "Scene", &SceneBlockLayout }, { "Bones", &Bones },
			{ "Instances", &Instances }, { "PostProcess", &PostProcess }, { "Lights2D", &Lights2D },
			{ "TerrainParams", &TerrainParams }, { "Skybox", &Skybox }, { "Prefilter", &Prefilter },
		};
		if (block == "Camera")
			return is2D ? &Camera2D : &Camera3D;
		// Null means an unlisted block, which the test reports as a failure. A new block shared
		// through a struct needs an entry in this map; one filled as raw words belongs in
		// RawBlocks.
		const auto it = blocks.find(block);
		return it == blocks.end() ? nullptr : it->second;
	}

	// Blocks that C++ fills as raw words of a fixed size rather than from a struct.
	const std::set<std::string> RawBlocks = { "Probe", "IrradianceVolume", "LightmapBake", "Projection", "CaptureFace",
		"ShadowMatrix", "ShadowObject" };

	// Appends the members of type to out, depth first: a struct member's own entry comes before
	// those of its fields. The prefix grows with each level, while offsets count from the start of
	// the enclosing struct and are not added up.
	void Flatten(const spirv_cross::Compiler& compiler, const spirv_cross::SPIRType& type, const std::string& prefix, std::vector<Member>& out)
	{
		for (uint32_t i = 0; i < type.member_types.size(); i++)
		{
			const spirv_cross::SPIRType& memberType = compiler.get_type(type.member_types[i]);
			Member member;
			member.Name = prefix + compiler.get_member_name(type.self, i);
			member.Offset = compiler.type_struct_member_offset(type, i);
			// For an array this is the size of all its elements, the counterpart of sizeof on the
			// C++ field.
			member.Size = compiler.get_declared_struct_member_size(type, i);
			// Asked for arrays only: SPIRV-Cross throws when a member has no array stride.
			member.Stride = memberType.array.empty() ? 0 : compiler.type_struct_member_array_stride(type, i);
			out.push_back(member);
			// An array of structs has this base type as well, so its element is described once,
			// whatever the array's length.
			if (memberType.basetype == spirv_cross::SPIRType::Struct)
				Flatten(compiler, memberType, member.Name + ".", out);
		}
	}

	// Every uniform block of an engine shader's stages by name, each as the first stage declares it.
	std::map<std::string, Block> ReflectBlocks(const std::filesystem::path& path)
	{
		const ShaderStageMap stages = SplitShaderStages(Testing::ReadText(path), ShaderStageKeys::Vulkan);
		const ShaderCompiler compiler = ShaderCompiler::ForVulkan();
		std::map<std::string, Block> blocks;
		for (const auto& [key, text] : stages)
		{
			std::vector<uint32_t> words;
			std::string error;
			// ASSERT_TRUE cannot be used in a function that returns a value, so a stage that fails
			// to compile is recorded here and the check below skips it if it left no words.
			EXPECT_TRUE(compiler.Compile(text, ShaderStageFromKey(key, ShaderStageKeys::Vulkan), path.string(), words, error)) << error;
			if (words.empty())
				continue;
			const spirv_cross::Compiler reflection(words);
			for (const spirv_cross::Resource& resource : reflection.get_shader_resources().uniform_buffers)
			{
				if (blocks.count(resource.name))
					continue;
				const spirv_cross::SPIRType& type = reflection.get_type(resource.base_type_id);
				Block& block = blocks[resource.name];
				// Taken without padding at the end: a mat4 followed by an int gives 68, which the
				// test rounds up to (68 + 15) / 16 * 16 = 80.
				block.Size = reflection.get_declared_struct_size(type);
				Flatten(reflection, type, "", block.Members);
			}
		}
		return blocks;
	}

	class ShaderBlockLayoutTest : public Testing::ShaderTest {};
}

// The table above is the C++ side; the shaders are all the engine's programs.
TEST_F(ShaderBlockLayoutTest, EveryBlockSharedWithCppHasItsOffsetsAndSize)
{
	// Counts pairs of shader and block, so a block used by two shaders counts twice. Together with
	// seen it keeps the test from passing when the loop found little or nothing to compare.
	size_t checked = 0;
	std::set<std::string> seen;
	for (const auto& entry : std::filesystem::directory_iterator(ZV_ENGINE_SHADERS))
	{
		const std::string shader = entry.path().filename().string();
		if (Testing::ReadText(entry.path()).find("#type") == std::string::npos)
			continue; // an include
		for (const auto& [name, reflected] : ReflectBlocks(entry.path()))
		{
			// Recorded before the raw blocks are skipped and the layout is looked up, so seen
			// tells only that some shader declares the block.
			seen.insert(name);
			if (RawBlocks.count(name))
				continue;
			const Block* cpp = CppLayoutOf(shader, name);
			if (!cpp)
			{
				ADD_FAILURE() << shader << ": block " << name << " has no C++ layout in this table";
				continue;
			}
			// A block's buffer is whole 16-byte rows; the shader's size ends at its last member.
			EXPECT_EQ((reflected.Size + 15) / 16 * 16, cpp->Size) << shader << " " << name;
			// Compares element by element, so a swapped, renamed, added or dropped member fails
			// even where the total size still agrees.
			EXPECT_EQ(reflected.Members, cpp->Members) << shader << " " << name;
			checked++;
		}
	}
	EXPECT_GE(checked, 15u) << "the mesh, post-process, lightmap and 2D shaders";
	for (const char* block : { "Camera", "Object", "Lights", "Scene", "Bones", "Instances", "PostProcess", "Lights2D" })
		EXPECT_TRUE(seen.count(block)) << block << " is in no engine shader";
}
