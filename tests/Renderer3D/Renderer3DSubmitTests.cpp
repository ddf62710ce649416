// Mesh submission through fakes: the per-draw, instance and bone blocks byte for byte, the
// binding sequence, the rings and the draw ranges.
#include "FakeRenderer3D.h"

#include "Content/Material.h"
#include "Scene/Components/RenderComponents.h"
#include "Renderer/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <utility>

namespace Zelvane::Testing {

namespace {
	// Opens a frame and a scene before every test, so each body starts with the rings at position
	// 0 and its first draw lands in object buffer 0.
	class Renderer3DSubmitTest : public FakeRenderer3DTest
	{
	protected:
		void SetUp() override
		{
			FakeRenderer3DTest::SetUp();
			// The frame must begin before the scene. The last ring test repeats this pair to show
			// that it is what takes the positions back to zero.
			Renderer::BeginFrame();
			Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
		}
		// The index is the order of the draws within the frame: the first draw's block is 0, the
		// next one's is 1. Instanced batches take object buffers from the same ring, so they count
		// too.
		const std::vector<uint8_t>& ObjectBytes(size_t i) const { return ObjectBuffers[i]->Bytes; }
		uint32_t ObjectsUsed() const { return Renderer3D::GetData().ObjectUniformBuffers.Position; }
	};

	// Stands in for a cube map where only its identity matters: the binding test creates new ones
	// to see whether a changed address reaches the list.
	class FakeTextureCube : public TextureCube
	{
	public:
		void CopyFaceFromFramebuffer(const Ref<Framebuffer>&, uint32_t, uint32_t) override {}
		uint32_t GetSize() const override { return 1; }
		uint32_t GetMipLevelCount() const override { return 1; }
	};

	// One entry of a binding list by what it binds, not by the handle it is read through.
	struct BoundEntry
	{
		ResourceBinding::Kind Type;
		uint16_t Slot;
		uint16_t Index;
		// Compared by address and not owned, so two textures with equal contents still count as
		// different bindings.
		const void* Object;
		bool operator==(const BoundEntry&) const = default;
	};

	// Follows the handle to the raw object, so lists that reach one object through different Ref
	// variables compare equal. The handle that belongs to the entry's kind must be set, since it
	// is dereferenced without a check.
	const void* BoundObject(const ResourceBinding& binding)
	{
		using Kind = ResourceBinding::Kind;
		switch (binding.Type)
		{
			case Kind::Pipeline: return binding.Pipeline->Raw();
			case Kind::VertexBuffer: return binding.VertexBuffer->Raw();
			case Kind::IndexBuffer: return binding.IndexBuffer->Raw();
			case Kind::UniformBuffer: return binding.UniformBuffer->Raw();
			case Kind::Texture: return binding.Texture->Raw();
			case Kind::TextureCube: return binding.TextureCube->Raw();
			// Colour and depth attachments give the same framebuffer address; Type and Index in
			// the entry keep them apart.
			case Kind::FramebufferColor:
			case Kind::FramebufferDepth: return binding.Framebuffer->Raw();
		}
		return nullptr;
	}

	// Keeps the last list given to Bind.
	class ListCommandBuffer : public FakeCommandBuffer
	{
	public:
		// Copies the entries out, because the span points at storage the renderer reuses for the
		// next batch. The base class is not called, so a list given here adds nothing to the
		// recorded calls, while draws are still counted.
		void Bind(std::span<const ResourceBinding> bindings) override
		{
			Last.clear();
			for (const ResourceBinding& binding : bindings)
				Last.push_back({ binding.Type, binding.Slot, binding.Index, BoundObject(binding) });
		}
		std::vector<BoundEntry> Last;
	};
}

TEST_F(Renderer3DSubmitTest, ObjectBlockHoldsTheResolvedMaterialTheIdAndTheLightmapRectangle)
{
	auto material = Ref<Material>::Create();
	material->Albedo = { 0.1f, 0.2f, 0.3f, 1.0f };
	material->Metallic = 0.7f;
	material->Roughness = 0.3f;
	material->Emissive = { 1.0f, 2.0f, 3.0f };
	material->EmissiveStrength = 4.0f;
	material->AlphaCutoff = 0.25f;
	MaterialSlot slot;
	slot.Material = material;
	// The mask names the one property taken from the slot. Albedo is therefore expected as 0.9,
	// 0.8, 0.7, while metallic 0.7 and roughness 0.3 still come from the material.
	slot.OverrideMask = MaterialOverrideAlbedo;
	slot.Albedo = { 0.9f, 0.8f, 0.7f, 1.0f };
	const glm::mat4 transform = glm::translate(glm::mat4(1.0f), { 1, 2, 3 });

	// 42 is the entity id read back at byte 104, 1 picks the second submesh, and 5 arrives
	// unchanged at byte 108.
	Renderer3D::SubmitMesh(ThreePartMesh(), transform, slot, 42, 1, 5);
	const auto& bytes = ObjectBytes(0);
	EXPECT_EQ(ReadAt<glm::mat4>(bytes, 0), transform);
	EXPECT_EQ(ReadAt<glm::vec4>(bytes, 64), slot.Albedo);
	EXPECT_EQ(ReadAt<glm::vec3>(bytes, 80), material->Emissive);
	EXPECT_EQ(ReadAt<float>(bytes, 92), 4.0f);
	EXPECT_EQ(ReadAt<float>(bytes, 96), 0.7f);
	EXPECT_EQ(ReadAt<float>(bytes, 100), 0.3f);
	EXPECT_EQ(ReadAt<int32_t>(bytes, 104), 42);
	EXPECT_EQ(ReadAt<uint32_t>(bytes, 108), 5u);
	// With no rectangle placed, the block carries -1, -1, 0, 0 rather than zeros, so such a draw
	// can be told from one with a real rectangle.
	EXPECT_EQ(ReadAt<glm::vec4>(bytes, 112), glm::vec4(-1, -1, 0, 0));
	EXPECT_EQ(ReadAt<float>(bytes, 128), 0.25f);
	// The cutoff ends at byte 132; the three floats after it must be written as zeros and not left
	// with old contents.
	EXPECT_EQ(ReadAt<glm::vec3>(bytes, 132), glm::vec3(0.0f));
	EXPECT_EQ(Commands->Calls.back(), "DrawIndexed 3");
	// The second submesh's three indices start after the six of the first. They are selected by
	// first index alone, so the vertex offset stays 0.
	EXPECT_EQ(Commands->FirstIndices.back(), 6u);
	EXPECT_EQ(Commands->VertexOffsets.back(), 0);

	// A rectangle placed in the slot serves exactly the next draw.
	Renderer3DData& data = Renderer3D::GetData();
	data.LightmapScaleOffset = { 0.5f, 0.5f, 0.0f, 0.0f };
	Renderer3D::SubmitMesh(ThreePartMesh(), transform, slot, 42, 1, 5);
	Renderer3D::SubmitMesh(ThreePartMesh(), transform, slot, 42, 1, 5);
	EXPECT_EQ(ReadAt<glm::vec4>(ObjectBytes(1), 112), glm::vec4(0.5f, 0.5f, 0, 0));
	EXPECT_EQ(ReadAt<glm::vec4>(ObjectBytes(2), 112), glm::vec4(-1, -1, 0, 0));
}

TEST_F(Renderer3DSubmitTest, DrawsBindInTheFixedSequence)
{
	auto material = Ref<Material>::Create();
	material->AlbedoMap = Ref<FakeTexture2D>::Create("Albedo");
	MaterialSlot slot;
	slot.Material = material;
	Renderer3D::SubmitMesh(ThreePartMesh(), glm::mat4(1.0f), slot, 1, -1, 0);
	const std::vector<std::string> expected = {
		"BindPipeline Renderer3D-PBR",
		"BindUniformBuffer 0", "BindUniformBuffer 1", "BindUniformBuffer 2",
		"BindTexture 3 0 Albedo", "BindTexture 4 0 FlatNormal", "BindTexture 5 0 White", "BindTexture 6 0 White", "BindTexture 7 0 White",
		"BindUniformBuffer 12",
		"BindTextureCube 23", "BindTextureCube 24", "BindFramebufferColor 25 0",
		"BindTextureCube 37", "BindTextureCube 38", "BindUniformBuffer 36",
		"BindTexture 29 0 White", "BindUniformBuffer 40", "BindTexture 39 0 Black",
		"BindTexture 28 0 White",
		"BindVertexBuffer", "BindIndexBuffer", "DrawIndexed 18",
	};
	// The whole list is compared, so an extra, missing or reordered bind fails. It also shows that
	// opening the scene in SetUp records no calls.
	EXPECT_EQ(Commands->Calls, expected);

	// Two-sided materials take the pipeline without culling.
	Commands->Calls.clear();
	slot.OverrideMask = MaterialOverrideTwoSided;
	slot.TwoSided = true;
	Renderer3D::SubmitMesh(ThreePartMesh(), glm::mat4(1.0f), slot, 1, -1, 0);
	EXPECT_EQ(Commands->Calls.front(), "BindPipeline Renderer3D-PBR-TwoSided");
}

TEST_F(Renderer3DSubmitTest, DrawRangesFollowTheSubmeshIndex)
{
	const Ref<MeshSource> mesh = ThreePartMesh();
	// The mesh holds 6, 3 and 9 indices in a row. Index -1 draws all 18 from 0, and index 2 draws
	// 9 starting at 6 + 3 = 9.
	const struct { int Index; size_t Draws; uint32_t Count; uint32_t First; } cases[] = {
		{ -1, 1, 18, 0 }, { 0, 1, 6, 0 }, { 2, 1, 9, 9 },
		{ 3, 0, 0, 0 }, { 7, 0, 0, 0 }, // past the submeshes: nothing, never a stray range
	};
	for (const auto& c : cases)
	{
		// Both logs are emptied for each case, since the first indices are compared as a complete
		// list below.
		Commands->Calls.clear();
		Commands->FirstIndices.clear();
		Renderer3D::SubmitMesh(mesh, glm::mat4(1.0f), MaterialSlot(), 1, c.Index, 0);
		Renderer3D::DrawMeshIndexed(mesh, c.Index);
		// Each case draws through two entry points that must agree on the range, hence twice the
		// count. Asserting stops the test before the last call of an empty log is read.
		ASSERT_EQ(Commands->Count("DrawIndexed"), 2 * c.Draws) << c.Index;
		if (c.Draws)
		{
			EXPECT_EQ(Commands->Calls.back(), "DrawIndexed " + std::to_string(c.Count)) << c.Index;
			EXPECT_EQ(Commands->FirstIndices, (std::vector<uint32_t>{ c.First, c.First })) << c.Index;
		}
	}
	// No mesh, or one without buffers, records nothing.
	Commands->Calls.clear();
	Renderer3D::SubmitMesh(nullptr, glm::mat4(1.0f), MaterialSlot(), 1, -1, 0);
	auto bare = ThreePartMesh();
	// Taking away the index buffer alone is enough to make the mesh undrawable on the plain,
	// instanced and reserved paths.
	bare->IndexBuffer = nullptr;
	Renderer3D::SubmitMesh(bare, glm::mat4(1.0f), MaterialSlot(), 1, -1, 0);
	Renderer3D::SubmitMeshInstanced(bare, -1, MaterialSlot(), { glm::mat4(1.0f) }, { 1 }, 0);
	Renderer3D::SubmitMeshInstanced(ThreePartMesh(), -1, MaterialSlot(), {}, {}, 0);
	Renderer3D::SubmitReservedInstances(ThreePartMesh(), -1, MaterialSlot(), 5, 0); // nothing reserved yet
	// With five records reserved, the two calls that follow can only draw nothing for their own
	// reasons: a mesh without an index buffer, then a count of zero.
	Renderer3D::ReserveInstances(5);
	Renderer3D::SubmitReservedInstances(bare, -1, MaterialSlot(), 5, 0);
	Renderer3D::SubmitReservedInstances(ThreePartMesh(), -1, MaterialSlot(), 0, 0);
	EXPECT_TRUE(Commands->Calls.empty());
}

TEST_F(Renderer3DSubmitTest, PlacedSubmeshesDrawOneByOneWithTheirTransforms)
{
	// A scale shows the order of multiplication: the first submesh sits at x = 1 and must end at x
	// = 2. Multiplied the other way round, its translation would stay 1.
	const glm::mat4 world = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
	Renderer3D::SubmitMesh(ThreePartMesh(true), world, MaterialSlot(), 9, -1, 0);
	// Submeshes with transforms of their own cannot share one object block, so index -1 takes
	// three blocks and three draws here instead of the single draw of 18 indices.
	ASSERT_EQ(ObjectsUsed(), 3u);
	for (size_t i = 0; i < 3; i++)
		EXPECT_EQ(ReadAt<glm::mat4>(ObjectBytes(i), 0), world * glm::translate(glm::mat4(1.0f), glm::vec3(float(i + 1), 0, 0)));
	EXPECT_EQ(Commands->Count("DrawIndexed"), 3u);
}

TEST_F(Renderer3DSubmitTest, SixHundredInstancesMakeThreeIndirectBatches)
{
	std::vector<glm::mat4> transforms;
	std::vector<int> ids;
	for (int i = 0; i < 600; i++)
	{
		transforms.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 0, 0)));
		ids.push_back(1000 + i);
	}
	Renderer3DData& data = Renderer3D::GetData();
	Renderer3D::SubmitMeshInstanced(ThreePartMesh(), 2, MaterialSlot(), transforms, ids, 3);
	EXPECT_EQ(Commands->Count("DrawIndexedIndirect"), 3u);
	// Every batch moves all three rings on by one, so buffer b of each ring belongs to batch b in
	// the checks below.
	EXPECT_EQ(data.ObjectUniformBuffers.Position, 3u);
	EXPECT_EQ(data.InstanceUniformBuffers.Position, 3u);
	EXPECT_EQ(data.IndirectArgsBuffers.Position, 3u);
	EXPECT_EQ(Commands->Count("BindPipeline Renderer3D-PBR-Instanced"), 3u);
	EXPECT_EQ(Commands->Count("BindUniformBuffer 27"), 3u);

	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	// A batch holds at most 256 instances: 600 = 256 + 256 + 88.
	const uint32_t counts[3] = { 256, 256, 88 };
	for (uint32_t b = 0; b < 3; b++)
	{
		// Transform and id live in the instance records here, so the shared object block holds the
		// identity and -1. The last argument, 3, is still written to each block.
		EXPECT_EQ(ReadAt<glm::mat4>(ObjectBytes(b), 0), glm::mat4(1.0f));
		EXPECT_EQ(ReadAt<int32_t>(ObjectBytes(b), 104), -1);
		EXPECT_EQ(ReadAt<uint32_t>(ObjectBytes(b), 108), 3u);
		const auto& instances = InstanceBuffers[b]->Bytes;
		EXPECT_EQ(ReadAt<glm::mat4>(instances, 0), transforms[b * 256]);
		EXPECT_EQ(ReadAt<int32_t>(instances, 64), 1000 + int(b * 256));
		// A record is 64 bytes of matrix, 4 of id and 12 of zeros, which gives the stride of 80
		// used in the offsets here.
		EXPECT_EQ(ReadAt<glm::ivec3>(instances, 68), glm::ivec3(0));
		// Checks the far end of each batch. For the last one that is byte 80 * 87 + 64 = 7024,
		// holding id 1000 + 512 + 87 = 1599.
		EXPECT_EQ(ReadAt<int32_t>(instances, 80 * (counts[b] - 1) + 64), 1000 + int(b * 256 + counts[b] - 1));
		const auto& arguments = IndirectBuffers[b]->Bytes;
		// An indirect buffer keeps one 20-byte record per frame index, so this frame's arguments
		// start at 20 * frame and not at the beginning.
		const auto record = ReadAt<DrawIndexedIndirectArgs>(arguments, 20 * frame);
		EXPECT_EQ(record.IndexCount, 9u);
		EXPECT_EQ(record.InstanceCount, counts[b]);
		EXPECT_EQ(record.FirstIndex, 9u);
		EXPECT_EQ(record.VertexOffset, 0);
		EXPECT_EQ(record.FirstInstance, 0u);
	}
	// The draw reads from the same offset the record was written to: one record, with a stride of
	// 20.
	EXPECT_EQ(Commands->Calls.back(), "DrawIndexedIndirect " + std::to_string(20 * frame) + " 1 20");
}

// Records written in place are drawn as lists are, in batches of 256; never more than were
// reserved, and placed submeshes each with its own transform after the record's.
TEST_F(Renderer3DSubmitTest, ReservedInstancesDrawInBatchesStraightFromTheirRecords)
{
	// The caller fills the returned array directly, and only the transform and the id. The twelve
	// bytes after them must still reach the buffer as zeros.
	InstanceData* records = Renderer3D::ReserveInstances(300);
	for (int i = 0; i < 300; i++)
	{
		records[i].Transform = glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 0, 0));
		records[i].EntityID = 2000 + i;
	}
	// The request for 1000 is cut to the 300 reserved, which split into 256 + 44.
	Renderer3D::SubmitReservedInstances(ThreePartMesh(), 1, MaterialSlot(), 1000, 4); // 300 of them
	ASSERT_EQ(Commands->Count("DrawIndexedIndirect"), 2u);
	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	const uint32_t counts[2] = { 256, 44 };
	for (uint32_t b = 0; b < 2; b++)
	{
		EXPECT_EQ(ReadAt<uint32_t>(ObjectBytes(b), 108), 4u);
		const auto& instances = InstanceBuffers[b]->Bytes;
		EXPECT_EQ(ReadAt<glm::mat4>(instances, 0), records[b * 256].Transform);
		EXPECT_EQ(ReadAt<int32_t>(instances, 64), 2000 + int(b * 256));
		EXPECT_EQ(ReadAt<glm::ivec3>(instances, 68), glm::ivec3(0));
		// In the second batch the last record is at 80 * 43 + 64 = 3504 and carries id 2000 + 256
		// + 43 = 2299.
		EXPECT_EQ(ReadAt<int32_t>(instances, 80 * (counts[b] - 1) + 64), 2000 + int(b * 256 + counts[b] - 1));
		const auto record = ReadAt<DrawIndexedIndirectArgs>(IndirectBuffers[b]->Bytes, 20 * frame);
		EXPECT_EQ(record.IndexCount, 3u);
		EXPECT_EQ(record.FirstIndex, 6u);
		EXPECT_EQ(record.InstanceCount, counts[b]);
	}

	// A smaller reservation keeps the records; each placed submesh draws both.
	EXPECT_EQ(Renderer3D::ReserveInstances(2), records);
	Renderer3D::SubmitReservedInstances(ThreePartMesh(true), -1, MaterialSlot(), 2, 0);
	// The count includes the two batches drawn above, so the three placed submeshes use buffers 2,
	// 3 and 4.
	ASSERT_EQ(Commands->Count("DrawIndexedIndirect"), 5u);
	const uint32_t indexCounts[3] = { 6, 3, 9 };
	for (uint32_t s = 0; s < 3; s++)
	{
		const auto& instances = InstanceBuffers[2 + s]->Bytes;
		for (int k = 0; k < 2; k++)
		{
			// Instance k stands at x = k and submesh s adds s + 1, so instance 1 of the third
			// submesh is at 4. The reserved records must keep their own transforms between
			// submeshes, or these offsets would add up.
			EXPECT_EQ(ReadAt<glm::mat4>(instances, 80 * k), glm::translate(glm::mat4(1.0f), glm::vec3(float(k + s + 1), 0, 0))) << s;
			EXPECT_EQ(ReadAt<int32_t>(instances, 80 * k + 64), 2000 + k) << s;
		}
		const auto record = ReadAt<DrawIndexedIndirectArgs>(IndirectBuffers[2 + s]->Bytes, 20 * frame);
		EXPECT_EQ(record.IndexCount, indexCounts[s]);
		EXPECT_EQ(record.InstanceCount, 2u);
	}
}

TEST_F(Renderer3DSubmitTest, InstancedListsOfAPlacedMeshDrawEachSubmeshWithItsTransformAfterTheirs)
{
	const std::vector<glm::mat4> transforms = { glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)) };
	// Two transforms but a single id: the transform list sets the number of instances, and a short
	// id list must not drop any of them.
	Renderer3D::SubmitMeshInstanced(ThreePartMesh(true), -1, MaterialSlot(), transforms, { 7 }, 0);
	ASSERT_EQ(Commands->Count("DrawIndexedIndirect"), 3u);
	const uint32_t frame = Renderer::GetCurrentFrameIndex();
	const uint32_t indexCounts[3] = { 6, 3, 9 };
	for (uint32_t s = 0; s < 3; s++)
	{
		const auto& instances = InstanceBuffers[s]->Bytes;
		for (int k = 0; k < 2; k++)
			EXPECT_EQ(ReadAt<glm::mat4>(instances, 80 * k), transforms[k] * glm::translate(glm::mat4(1.0f), glm::vec3(float(s + 1), 0, 0))) << s;
		EXPECT_EQ(ReadAt<int32_t>(instances, 64), 7) << s;
		// The second instance has no id to take and gets -1, the value object blocks carry when
		// they stand for no single entity.
		EXPECT_EQ(ReadAt<int32_t>(instances, 80 + 64), -1) << "past the id list: " << s;
		const auto record = ReadAt<DrawIndexedIndirectArgs>(IndirectBuffers[s]->Bytes, 20 * frame);
		EXPECT_EQ(record.IndexCount, indexCounts[s]);
		EXPECT_EQ(record.InstanceCount, 2u);
	}
}

TEST_F(Renderer3DSubmitTest, InstancedBlocksKeepTheLastLightmapRectangleButNeverAPlainDrawsTransformOrId)
{
	Renderer3DData& data = Renderer3D::GetData();
	data.LightmapScaleOffset = { 0.5f, 0.25f, 0.125f, 0.0f };
	// This draw uses up the placed rectangle and leaves its transform and id 42 in the object
	// block before it, the values that must not leak into the instanced one.
	Renderer3D::SubmitMesh(ThreePartMesh(), glm::translate(glm::mat4(1.0f), { 1, 2, 3 }), MaterialSlot(), 42, 1, 0);
	Renderer3D::SubmitMeshInstanced(ThreePartMesh(), 1, MaterialSlot(), std::vector<glm::mat4>(2), { 7, 8 }, 6);
	const auto& bytes = ObjectBytes(1);
	EXPECT_EQ(ReadAt<glm::mat4>(bytes, 0), glm::mat4(1.0f));
	EXPECT_EQ(ReadAt<int32_t>(bytes, 104), -1);
	EXPECT_EQ(ReadAt<uint32_t>(bytes, 108), 6u);
	// Unlike a following plain draw, which would get -1, -1, 0, 0, the instanced block repeats the
	// rectangle of the draw before it.
	EXPECT_EQ(ReadAt<glm::vec4>(bytes, 112), glm::vec4(0.5f, 0.25f, 0.125f, 0.0f));
}

// Instanced batches reuse the previous batch's binding list; after any change between two
// batches the list must still be the one a first batch would bind.
TEST_F(Renderer3DSubmitTest, InstancedBatchesBindWhatAFreshListWouldAfterEveryChange)
{
	Renderer3DData& data = Renderer3D::GetData();
	auto commands = Ref<ListCommandBuffer>::Create();
	// Replaces the fixture's command buffer before the first submission, so draws are counted on
	// this one and not on Commands.
	data.MainCommandBuffer = commands;
	const Ref<MeshSource> meshes[2] = { ThreePartMesh(), ThreePartMesh() };
	auto materials = std::vector{ Ref<Material>::Create(), Ref<Material>::Create() };
	MaterialSlot slot;
	// A pointer to the handle lets a change switch meshes, and the submission then passes a
	// different Ref as well as different buffers.
	const Ref<MeshSource>* mesh = &meshes[0];
	// Creates a new texture at each call, so the slot's object changes although the material
	// itself stays the same one.
	auto map = [](Ref<Texture2D> Material::*member) {
		return [member](Material& material) { material.*member = Ref<FakeTexture2D>::Create("Map"); };
	};
	const std::function<void(Material&)> setMap[] = { map(&Material::AlbedoMap), map(&Material::NormalMap),
		map(&Material::MetallicRoughnessMap), map(&Material::AOMap), map(&Material::EmissiveMap) };

	// The changes add up and their order matters: the map changes act on the second material while
	// the slot still uses it, before the material is removed.
	const std::vector<std::pair<const char*, std::function<void()>>> changes = {
		{ "nothing", [] {} },
		{ "a material", [&] { slot.Material = materials[0]; } },
		{ "another material", [&] { slot.Material = materials[1]; } },
		{ "albedo map", [&] { setMap[0](*materials[1]); } },
		{ "normal map", [&] { setMap[1](*materials[1]); } },
		{ "metallic-roughness map", [&] { setMap[2](*materials[1]); } },
		{ "ambient-occlusion map", [&] { setMap[3](*materials[1]); } },
		{ "emissive map", [&] { setMap[4](*materials[1]); } },
		{ "no material", [&] { slot.Material = nullptr; } },
		{ "two-sided", [&] { slot.OverrideMask = MaterialOverrideTwoSided; slot.TwoSided = true; } },
		{ "another mesh", [&] { mesh = &meshes[1]; } },
		{ "irradiance cube", [&] { data.IrradianceCube = Ref<FakeTextureCube>::Create(); } },
		{ "prefiltered cube", [&] { data.PrefilteredCube = Ref<FakeTextureCube>::Create(); } },
		{ "no white texture", [&] { data.WhiteTexture = nullptr; } },
		{ "no black texture", [&] { data.BlackTexture = nullptr; } },
		{ "a new frame", [&] { Renderer::BeginFrame(); Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f)); } },
	};
	const std::vector<glm::mat4> transforms(3);
	const std::vector<int> ids = { 1, 2, 3 };
	// Fills the kept list first, so that even the case without a change tests reuse.
	Renderer3D::SubmitMeshInstanced(*mesh, -1, slot, transforms, ids, 0);
	for (const auto& [name, change] : changes)
	{
		change();
		// Read after the change, because the new-frame case moves the rings back to zero.
		const uint32_t positions[3] = { data.ObjectUniformBuffers.Position, data.InstanceUniformBuffers.Position,
			data.IndirectArgsBuffers.Position };
		Renderer3D::SubmitMeshInstanced(*mesh, -1, slot, transforms, ids, 0);
		const std::vector<BoundEntry> kept = commands->Last;

		// The same batch again from an empty list, into the same ring buffers.
		data.InstancedBindings.Count = 0;
		data.ObjectUniformBuffers.Position = positions[0];
		data.InstanceUniformBuffers.Position = positions[1];
		data.IndirectArgsBuffers.Position = positions[2];
		Renderer3D::SubmitMeshInstanced(*mesh, -1, slot, transforms, ids, 0);
		EXPECT_EQ(kept.size(), commands->Last.size()) << name;
		EXPECT_TRUE(kept == commands->Last) << name;
	}
	// One priming batch and two for each of the 16 changes make 33 draws, so no submission was
	// silently skipped.
	EXPECT_EQ(commands->Count("DrawIndexedIndirect"), 2 * changes.size() + 1);
}

TEST_F(Renderer3DSubmitTest, BonesArePaddedWithIdentitiesAndCutAt128)
{
	std::vector<glm::mat4> bones(10, glm::mat4(2.0f));
	Renderer3D::SubmitSkinnedMesh(ThreePartMesh(false, true), glm::mat4(1.0f), MaterialSlot(), 4, bones, -1, 0);
	const auto& uploaded = BoneBuffers[0]->Bytes;
	// Matrices are 64 bytes apart: bone 9 at byte 576 is the last one given and bone 10 at 640 the
	// first identity. Filling up to bone 127 keeps older matrices out of the unused places.
	EXPECT_EQ(ReadAt<glm::mat4>(uploaded, 64 * 9), glm::mat4(2.0f));
	EXPECT_EQ(ReadAt<glm::mat4>(uploaded, 64 * 10), glm::mat4(1.0f));
	EXPECT_EQ(ReadAt<glm::mat4>(uploaded, 64 * 127), glm::mat4(1.0f));
	EXPECT_EQ(Commands->Calls.front(), "BindPipeline Renderer3D-PBR-Skinned");
	EXPECT_EQ(Commands->Count("BindUniformBuffer 26"), 1u);

	std::vector<glm::mat4> many(200);
	for (size_t i = 0; i < many.size(); i++)
		many[i] = glm::mat4(float(i + 1));
	Renderer3D::SubmitSkinnedMesh(ThreePartMesh(false, true), glm::mat4(1.0f), MaterialSlot(), 4, many, -1, 0);
	// Bone i holds i + 1 on its diagonal, so place 127 must read 128; bones 128 to 199 are
	// dropped.
	EXPECT_EQ(ReadAt<glm::mat4>(BoneBuffers[1]->Bytes, 64 * 127), glm::mat4(128.0f));

	// Without bones the call is a plain draw, lightmap slot included.
	Commands->Calls.clear();
	Renderer3D::GetData().LightmapScaleOffset = { 0.5f, 0.5f, 0, 0 };
	// The bones are passed again, but this mesh is built without skinning data, and that alone
	// sends it down the plain path.
	Renderer3D::SubmitSkinnedMesh(ThreePartMesh(), glm::mat4(1.0f), MaterialSlot(), 4, bones, -1, 0);
	EXPECT_EQ(Commands->Calls.front(), "BindPipeline Renderer3D-PBR");
	EXPECT_EQ(ReadAt<glm::vec4>(ObjectBytes(2), 112), glm::vec4(0.5f, 0.5f, 0, 0));
	// Still two after three calls: the plain path takes no bone buffer.
	EXPECT_EQ(Renderer3D::GetData().BoneUniformBuffers.Position, 2u);
}

TEST_F(Renderer3DSubmitTest, RingsGrowWithinAFrameAndStartAgainInTheNext)
{
	Renderer3DData& data = Renderer3D::GetData();
	// Three draws more than the ring starts with, so wrapping would overwrite the blocks of draws
	// 0 to 2, whose ids are checked below.
	for (uint32_t i = 0; i < RingBuffers + 3; i++)
		Renderer3D::SubmitMesh(ThreePartMesh(), glm::mat4(1.0f), MaterialSlot(), int(i), -1, 0);
	// Every draw of the frame kept its own buffer: the ring grew instead of wrapping.
	EXPECT_EQ(data.ObjectUniformBuffers.Buffers.size(), RingBuffers + 3);
	EXPECT_EQ(data.ObjectUniformBuffers.Position, RingBuffers + 3);
	for (uint32_t i = 0; i < RingBuffers; i++)
		EXPECT_EQ(ReadAt<int32_t>(ObjectBytes(i), 104), int(i));

	Renderer::BeginFrame();
	Renderer3D::BeginScene(glm::mat4(1.0f), glm::vec3(0.0f));
	Renderer3D::SubmitMesh(ThreePartMesh(), glm::mat4(1.0f), MaterialSlot(), 77, -1, 0);
	EXPECT_EQ(data.ObjectUniformBuffers.Position, 1u);
	EXPECT_EQ(ReadAt<int32_t>(ObjectBytes(0), 104), 77);
	// The grown ring is kept for later frames; only the position starts again, so the first buffer
	// is written anew.
	EXPECT_EQ(data.ObjectUniformBuffers.Buffers.size(), RingBuffers + 3);
}

TEST_F(Renderer3DSubmitTest, AMaterialWithoutAUsableShaderDrawsWithTheBuiltInPipeline)
{
	auto shader = Ref<FakeShader>::Create("Broken");
	// The material does have a shader, but one that did not compile; the draw must still happen
	// instead of being dropped.
	shader->Compiled = false;
	auto material = Ref<Material>::Create();
	material->ResolvedShader = shader;
	MaterialSlot slot;
	slot.Material = material;
	Renderer3D::SubmitMesh(ThreePartMesh(), glm::mat4(1.0f), slot, 1, -1, 0);
	EXPECT_EQ(Commands->Calls.front(), "BindPipeline Renderer3D-PBR");
	EXPECT_EQ(Commands->Count("DrawIndexed"), 1u);
}

}
