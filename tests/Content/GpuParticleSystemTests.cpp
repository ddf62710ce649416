// The GPU particle shell: nothing while uninitialised, and with a test state its uniform block
// and bind order.
#include "support/FakeDevice.h"
#include "support/RecordingCommandBuffer.h"

#include "Content/GpuParticleSystem.h"
#include "Content/ParticleAsset.h"
#include "Renderer/Buffer.h"
#include "Renderer/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstring>

namespace Zelvane::Testing {

namespace {
	// Counts writes and stores nothing; a count of 0 after Render shows that drawing uploaded no
	// particles.
	class FakeStorageBuffer : public StorageBuffer
	{
	public:
		void SetData(const void*, uint32_t, uint32_t) override { ++Writes; }
		void GetData(void*, uint32_t, uint32_t) override {}
		uint32_t GetSize() const override { return 0; }
		int Writes = 0;
	};

	// Also writes down the storage, vertex and index binds and the instance count.
	class GpuRecordingCommandBuffer : public RecordingCommandBuffer
	{
	public:
		// The slot number goes into the text, so a buffer bound to the wrong slot fails the
		// comparison just as a wrong order does.
		void BindStorageBuffer(const Ref<StorageBuffer>& buffer, uint32_t binding) override { Calls.push_back("BindStorageBuffer " + std::to_string(binding)); }
		void BindVertexBuffer(const Ref<VertexBuffer>&) override { Calls.push_back("BindVertexBuffer"); }
		void BindIndexBuffer(const Ref<IndexBuffer>&) override { Calls.push_back("BindIndexBuffer"); }
		void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t, int) override
		{
			Calls.push_back("DrawIndexedInstanced " + std::to_string(indexCount) + " " + std::to_string(instanceCount));
		}
	};

	// The name is what tells the two blend pipelines apart in the recorded BindPipeline calls.
	Ref<Pipeline> NamedPipeline(const char* name)
	{
		PipelineSpecification specification;
		specification.DebugName = name;
		return Ref<FakePipeline>::Create(specification);
	}

	struct GpuShell : ::testing::Test
	{
		// The system's state is static and would outlive a test; a fatal assertion leaves the test
		// body early, but TearDown still runs.
		void TearDown() override { GpuParticleSystem::Shutdown(); }
	};
}

// Recording objects and a state are in place, but nothing initialised the system.
TEST_F(GpuShell, UninitialisedItDrawsAndWritesNothingAndShutsDownTwice)
{
	auto commands = Ref<GpuRecordingCommandBuffer>::Create();
	auto uniforms = Ref<FakeUniformBuffer>::Create(192);
	auto particles = Ref<FakeStorageBuffer>::Create();
	GpuParticleState state;
	state.Particles = particles;
	state.Uniforms = uniforms;
	state.Counts = { 16, 0, 0, 0 };
	// The last argument leaves the system uninitialised although entity 7 has a state, so the
	// Render call below names a known entity and still must do nothing.
	GpuParticleSystem::InstallForTesting({ commands, NamedPipeline("alpha"), NamedPipeline("additive"), nullptr, nullptr, nullptr }, 7,
		std::move(state), false);
	ParticleAsset effect;
	EXPECT_FALSE(GpuParticleSystem::IsInitialized());
	GpuParticleSystem::Render(7, effect, glm::mat4(1.0f), glm::mat4(1.0f), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
	EXPECT_TRUE(commands->Calls.empty());
	EXPECT_EQ(uniforms->Uploads, 0u);
	EXPECT_EQ(particles->Writes, 0);
	GpuParticleSystem::Shutdown();
	GpuParticleSystem::Shutdown();
	EXPECT_FALSE(GpuParticleSystem::IsInitialized());
	// Runs whatever the shutdown queued, so no release waits in the shared queue for a later test.
	Renderer::FlushResourceFreeQueues();
}

// The objects outlive Shutdown in the renderer's release queue, for the frames still in flight.
TEST_F(GpuShell, ShutdownHandsTheObjectsToTheReleaseQueue)
{
	auto commands = Ref<GpuRecordingCommandBuffer>::Create();
	auto uniforms = Ref<FakeUniformBuffer>::Create(192);
	GpuParticleState state;
	state.Particles = Ref<FakeStorageBuffer>::Create();
	state.Uniforms = uniforms;
	GpuParticleSystem::InstallForTesting({ commands, NamedPipeline("alpha"), NamedPipeline("additive"), nullptr, nullptr, nullptr }, 7,
		std::move(state));
	// One reference is the local one and one belongs to the system; the state was moved in, so it
	// leaves no third behind.
	ASSERT_EQ(uniforms->GetRefCount(), 2u);
	ASSERT_EQ(commands->GetRefCount(), 2u);
	GpuParticleSystem::Shutdown();
	EXPECT_FALSE(GpuParticleSystem::IsInitialized());
	EXPECT_EQ(uniforms->GetRefCount(), 2u) << "held by the queued release";
	EXPECT_EQ(commands->GetRefCount(), 2u);
	// The flush runs the queued releases, after which the local references are the last ones.
	Renderer::FlushResourceFreeQueues();
	EXPECT_EQ(uniforms->GetRefCount(), 1u);
	EXPECT_EQ(commands->GetRefCount(), 1u);
}

TEST_F(GpuShell, WithATestStateTheBlockAndTheBindOrder)
{
	auto commands = Ref<GpuRecordingCommandBuffer>::Create();
	auto defaultTexture = Ref<FakeTexture2D>::Create("default");
	// The recorder's Black and the shared default are one texture, so the expected call
	// "BindTexture 3 black" stands for the default texture.
	commands->Black = defaultTexture;
	GpuParticleSystem::SharedObjects shared{ commands, NamedPipeline("alpha"), NamedPipeline("additive"),
		Ref<FakeVertexBuffer>::Create(), nullptr, defaultTexture };
	// 192 bytes are the whole block: two matrices of 64, three vectors of 16 and four scalars of
	// 4.
	auto uniforms = Ref<FakeUniformBuffer>::Create(192);
	auto particles = Ref<FakeStorageBuffer>::Create();
	GpuParticleState state;
	state.Particles = particles;
	state.Uniforms = uniforms;
	// Together with additive blending, this second buffer is what makes the value at offset 184
	// come out as 1.
	state.SecondParticles = Ref<FakeStorageBuffer>::Create();
	// The first count comes back twice: as the 256 instances of the draw and in the block at
	// offset 188.
	state.Counts = { 256, 0, 0, 0 };
	GpuParticleSystem::InstallForTesting(shared, 7, state);
	ASSERT_TRUE(GpuParticleSystem::IsInitialized());

	ParticleAsset effect;
	effect.Space = int32_t(ParticleSimulationSpace::Local);
	effect.RenderAlign = 3;
	effect.StretchScale = 0.5f;
	const glm::mat4 viewProjection = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f);
	const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
	GpuParticleSystem::Render(99, effect, viewProjection, world, glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
	EXPECT_TRUE(commands->Calls.empty()) << "no state for that entity";
	EXPECT_EQ(uniforms->Uploads, 0u);

	GpuParticleSystem::Render(7, effect, viewProjection, world, glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
	EXPECT_EQ(commands->Calls, (std::vector<std::string>{ "BindPipeline additive", "BindStorageBuffer 0", "BindUniformBuffer 1",
		"BindTexture 2", "BindTexture 3 black", "BindTexture 4", "BindStorageBuffer 5", "BindVertexBuffer", "BindIndexBuffer",
		"DrawIndexedInstanced 6 256" }));
	ASSERT_EQ(uniforms->Bytes.size(), 192u);
	// The second argument only gives the type to read; its value is overwritten by the copy, which
	// also works at an unaligned offset.
	auto at = [&](size_t offset, auto value) {
		std::memcpy(&value, uniforms->Bytes.data() + offset, sizeof(value));
		return value;
	};
	EXPECT_EQ(at(0, glm::mat4()), viewProjection);
	EXPECT_EQ(at(64, glm::mat4()), world) << "local space draws with the entity's matrix";
	// The three axes passed to Render are padded to four floats with a w of 0, which puts them 16
	// bytes apart.
	EXPECT_EQ(at(128, glm::vec4()), glm::vec4(1, 0, 0, 0));
	EXPECT_EQ(at(144, glm::vec4()), glm::vec4(0, 1, 0, 0));
	EXPECT_EQ(at(160, glm::vec4()), glm::vec4(0, 0, 1, 0));
	EXPECT_EQ(at(176, int32_t()), 3);
	EXPECT_EQ(at(180, float()), 0.5f);
	EXPECT_EQ(at(184, float()), 1.0f) << "additive with a second buffer";
	EXPECT_EQ(at(188, uint32_t()), 256u);
	EXPECT_EQ(particles->Writes, 0);

	// Cleared so that the first entry below belongs to this Render and not to the one before.
	commands->Calls.clear();
	effect.Blend = int32_t(ParticleBlendMode::Normal);
	effect.Space = int32_t(ParticleSimulationSpace::World);
	GpuParticleSystem::Render(7, effect, viewProjection, world, glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
	ASSERT_FALSE(commands->Calls.empty());
	EXPECT_EQ(commands->Calls[0], "BindPipeline alpha");
	EXPECT_EQ(at(64, glm::mat4()), glm::mat4(1.0f)) << "world space draws with the identity";
	// The second buffer is still installed; without additive blending the value is 0 all the same.
	EXPECT_EQ(at(184, float()), 0.0f);

	GpuParticleSystem::Shutdown();
	EXPECT_FALSE(GpuParticleSystem::IsInitialized());
	commands->Calls.clear();
	// Entity 7 had a state until the shutdown, so an empty list shows that this state no longer
	// draws.
	GpuParticleSystem::Render(7, effect, viewProjection, world, glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1));
	EXPECT_TRUE(commands->Calls.empty());
}

}
