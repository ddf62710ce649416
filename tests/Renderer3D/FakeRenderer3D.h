/*
 * Sets up by hand just enough renderer state to draw meshes, without calling Renderer3D::Init. The
 * fixture puts fakes into the renderer's data and keeps its own references to the buffers and the
 * command buffer, so what the renderer writes there is what the test sees. A test typically draws
 * a mesh from ThreePartMesh, then checks the recorded calls and picks values out of the uploaded
 * bytes with ReadAt. The renderer's data is global, so SetUp replaces it whole and TearDown shuts
 * the renderer down.
 */
#pragma once

// The 3D renderer with its device objects replaced by recording fakes (no GPU needed): every
// buffer it uploads to keeps its bytes, and the command buffer records each call.
#include "support/FakeDevice.h"
#include "support/ScopedRendererAPI.h"

#include "Content/Mesh.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace Zelvane::Testing {

class FakeStorageBuffer : public StorageBuffer
{
public:
	// The parentheses matter: they make size zero bytes, where braces would ask for a list holding
	// one element.
	explicit FakeStorageBuffer(uint32_t size) : Bytes(size) {}
	void SetData(const void* data, uint32_t size, uint32_t offset) override
	{
		// A write that does not fit is dropped whole, not cut short. With 60 bytes, 20 at offset
		// 40 are stored, while 20 at offset 41 change nothing.
		if (offset + size <= Bytes.size())
			std::memcpy(Bytes.data() + offset, data, size);
	}
	// Leaves the destination untouched; tests read Bytes directly.
	void GetData(void*, uint32_t, uint32_t) override {}
	uint32_t GetSize() const override { return static_cast<uint32_t>(Bytes.size()); }

	std::vector<uint8_t> Bytes;
};

// Knows only how many indices there are, not their values.
class FakeIndexBuffer : public IndexBuffer
{
public:
	explicit FakeIndexBuffer(uint32_t count) : m_Count(count) {}
	void Bind() const override {}
	void Unbind() const override {}
	uint32_t GetCount() const override { return m_Count; }

private:
	uint32_t m_Count;
};

// Reads a T at a byte offset. It copies instead of casting the pointer, because the offset need
// not be aligned for T; T must therefore be trivially copyable.
template<typename T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset)
{
	T value{};
	// A failed EXPECT lets the function go on, so the second check is what prevents a read past
	// the end; the caller then gets a zero-initialised value. In 80 bytes a float at offset 76 is
	// the last that fits.
	EXPECT_LE(offset + sizeof(T), bytes.size());
	if (offset + sizeof(T) <= bytes.size())
		std::memcpy(&value, bytes.data() + offset, sizeof(T));
	return value;
}

// Three submeshes of 6, 3 and 9 indices over the corners of the box from -0.5 to 0.5, with
// fake buffers; placed gives submesh i the translation (i + 1, 0, 0).
inline Ref<MeshSource> ThreePartMesh(bool placed = false, bool skinned = false)
{
	std::vector<MeshVertex> vertices(8);
	// The three low bits of i choose the sign on x, y and z: corner 5 (binary 101) is (0.5, -0.5,
	// 0.5).
	for (int i = 0; i < 8; i++)
		vertices[i].Position = { (i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f };
	std::vector<uint32_t> indices(18);
	// The remainder keeps each index within the 8 corners; the last one, 17, becomes 1.
	for (uint32_t i = 0; i < 18; i++)
		indices[i] = i % 8;
	std::vector<Submesh> submeshes(3);
	const uint32_t counts[3] = { 6, 3, 9 };
	// Running start of the next submesh: 0, 6 and 9, ending at 18, the size of the index list.
	// Changing counts means changing that size and the fake index buffer's count too.
	uint32_t first = 0;
	for (uint32_t i = 0; i < 3; i++)
	{
		submeshes[i].BaseIndex = first;
		submeshes[i].IndexCount = counts[i];
		submeshes[i].BaseVertex = 2 * i; // never applied: indices are absolute
		// Each submesh has a material slot of its own, so a test can tell which material went with
		// which part.
		submeshes[i].MaterialIndex = i;
		if (placed)
			submeshes[i].Transform = glm::translate(glm::mat4(1.0f), glm::vec3(float(i + 1), 0.0f, 0.0f));
		first += counts[i];
	}
	auto mesh = Ref<MeshSource>::Create(std::move(vertices), std::move(indices), std::move(submeshes));
	mesh->VertexBuffer = Ref<FakeVertexBuffer>::Create();
	mesh->IndexBuffer = Ref<FakeIndexBuffer>::Create(18);
	mesh->TransformedBounds = placed;
	// A skinned mesh gets two default bones and a second vertex buffer beside the plain one.
	if (skinned)
	{
		mesh->Skeleton.Bones.resize(2);
		mesh->SkinnedVertexBuffer = Ref<FakeVertexBuffer>::Create();
	}
	return mesh;
}

// The name is what tells one fake pipeline from another in a test; the shader stays null unless
// one is given.
inline Ref<Pipeline> NamedPipeline(const std::string& name, const Ref<Shader>& shader = nullptr)
{
	PipelineSpecification specification;
	specification.DebugName = name;
	specification.Shader = shader;
	return Ref<FakePipeline>::Create(specification);
}

class FakeRenderer3DTest : public ::testing::Test
{
protected:
	// Length of the object, instance, bone, indirect and light rings. The camera ring takes its
	// length from the renderer's own CameraRingSize instead.
	static constexpr uint32_t RingBuffers = 8;

	void SetUp() override
	{
		Renderer3DData& data = Renderer3D::GetData();
		// Starts from default data, so counters, caches and references from an earlier test are
		// gone before the fakes go in.
		data = Renderer3DData();
		// The fixture and the renderer share this one object, so calls made by the renderer can be
		// read straight from Commands.
		data.MainCommandBuffer = Commands;
		for (uint32_t i = 0; i < Renderer3DData::CameraRingSize; i++)
		{
			CameraBuffers.push_back(Ref<FakeUniformBuffer>::Create(80));
			data.CameraUniformBuffers.push_back(CameraBuffers.back());
		}
		// The current camera buffer starts as the first of its ring, that is CameraBuffers[0]; the
		// light buffer below is set the same way.
		data.CameraUniformBuffer = data.CameraUniformBuffers.front();
		for (uint32_t i = 0; i < RingBuffers; i++)
		{
			ObjectBuffers.push_back(Ref<FakeUniformBuffer>::Create(144));
			data.ObjectUniformBuffers.Buffers.push_back(ObjectBuffers.back());
			InstanceBuffers.push_back(Ref<FakeUniformBuffer>::Create(20480));
			data.InstanceUniformBuffers.Buffers.push_back(InstanceBuffers.back());
			BoneBuffers.push_back(Ref<FakeUniformBuffer>::Create(8192));
			data.BoneUniformBuffers.Buffers.push_back(BoneBuffers.back());
			IndirectBuffers.push_back(Ref<FakeStorageBuffer>::Create(60));
			data.IndirectArgsBuffers.Buffers.push_back(IndirectBuffers.back());
			LightBuffers.push_back(Ref<FakeUniformBuffer>::Create(4112));
			data.LightUniformBuffers.push_back(LightBuffers.back());
		}
		data.LightUniformBuffer = data.LightUniformBuffers.front();
		data.WhiteTexture = Ref<FakeTexture2D>::Create("White");
		data.BlackTexture = Ref<FakeTexture2D>::Create("Black");
		data.FlatNormalTexture = Ref<FakeTexture2D>::Create("FlatNormal");
		data.MeshPipelinesMade = true; // the fakes below stand for them
		data.PBRShader = Ref<FakeShader>::Create("PBR");
		// Plain, instanced and skinned drawing each have a one-sided and a two-sided pipeline, and
		// the six distinct names let a test see which was chosen.
		data.PBRPipeline = NamedPipeline("Renderer3D-PBR");
		data.PBRTwoSidedPipeline = NamedPipeline("Renderer3D-PBR-TwoSided");
		data.InstancedPipeline = NamedPipeline("Renderer3D-PBR-Instanced");
		data.InstancedTwoSidedPipeline = NamedPipeline("Renderer3D-PBR-Instanced-TwoSided");
		data.SkinnedPipeline = NamedPipeline("Renderer3D-PBR-Skinned");
		data.SkinnedTwoSidedPipeline = NamedPipeline("Renderer3D-PBR-Skinned-TwoSided");
		data.EmptyProbeUniformBuffer = Ref<FakeUniformBuffer>::Create(32);
		data.DefaultIrradianceVolumeUniformBuffer = Ref<FakeUniformBuffer>::Create(48);
		data.SceneUniformBuffer = Ref<FakeUniformBuffer>::Create(960);
	}
	// The fixture's own references keep the fakes alive through Shutdown; they go when the fixture
	// is destroyed.
	void TearDown() override { Renderer3D::Shutdown(); }

	// Declared first, so the API type is set before the other members are built and restored after
	// they are gone.
	ScopedRendererAPI API{ RendererAPIType::None };
	// GoogleTest builds a new fixture object for each test, so the list of calls starts afresh.
	Ref<FakeCommandBuffer> Commands = Ref<FakeCommandBuffer>::Create();
	std::vector<Ref<FakeUniformBuffer>> CameraBuffers, ObjectBuffers, InstanceBuffers, BoneBuffers, LightBuffers;
	std::vector<Ref<FakeStorageBuffer>> IndirectBuffers;
};

}
