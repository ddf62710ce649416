/*
 * Draws an entity's GPU-simulated particles as one instanced quad draw, working from a single
 * process-wide block of state. That block holds an initialized flag, the per-entity buffers keyed
 * by entity id, and the pipelines, quad and command buffer that the entities share.
 * InstallForTesting fills it, Render reads it and draws nothing while the flag is off or the
 * entity has no particle buffer, and Shutdown empties it through the renderer's release queue.
 */
#include "Content/GpuParticleSystem.h"

#include "Content/ParticleAsset.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"

#include <unordered_map>
#include <utility>

namespace Zelvane {

namespace {
	constexpr uint32_t QuadIndexCount = 6;

	struct GpuParticleData
	{
		bool Initialized = false;
		std::unordered_map<uint64_t, GpuParticleState> States;
		GpuParticleSystem::SharedObjects Shared;
	};

	GpuParticleData& Data()
	{
		static GpuParticleData data;
		return data;
	}
}

bool GpuParticleSystem::IsInitialized()
{
	return Data().Initialized;
}

void GpuParticleSystem::Render(uint64_t entityID, const ParticleAsset& asset, const glm::mat4& viewProjection, const glm::mat4& world,
	const glm::vec3& cameraRight, const glm::vec3& cameraUp, const glm::vec3& cameraForward)
{
	GpuParticleData& data = Data();
	if (!data.Initialized)
		return;
	const auto found = data.States.find(entityID);
	if (found == data.States.end() || !found->second.Particles)
		return;
	const GpuParticleState& state = found->second;
	const bool additive = asset.Blend == int32_t(ParticleBlendMode::Additive);
	// World-space particles already carry their world position, so they get the identity; the
	// entity's matrix would move them twice.
	const bool worldSpace = asset.Space == int32_t(ParticleSimulationSpace::World);

	// The values must follow the member order of GpuParticleUniforms: two matrices, three vectors
	// and four scalars make 128 + 48 + 16 = 192 bytes.
	const GpuParticleUniforms uniforms{
		viewProjection,
		worldSpace ? glm::mat4(1.0f) : world,
		glm::vec4(cameraRight, 0.0f),
		glm::vec4(cameraUp, 0.0f),
		glm::vec4(cameraForward, 0.0f),
		asset.RenderAlign,
		asset.StretchScale,
		additive && state.SecondParticles ? 1.0f : 0.0f,
		state.Counts[0],
	};
	if (state.Uniforms)
		state.Uniforms->SetData(&uniforms, sizeof(uniforms), 0);

	const Ref<Texture2D>& texture = asset.CachedTexture ? asset.CachedTexture : data.Shared.DefaultTexture;
	CommandBuffer& commands = *data.Shared.Commands;
	commands.BindPipeline(additive ? data.Shared.AdditivePipeline : data.Shared.AlphaPipeline);
	commands.BindStorageBuffer(state.Particles, 0);
	commands.BindUniformBuffer(state.Uniforms, 1);
	commands.BindTexture(state.Texture2, 2);
	commands.BindTexture(texture, 3);
	commands.BindTexture(state.Texture4, 4);
	commands.BindStorageBuffer(state.SecondParticles, 5);
	commands.BindVertexBuffer(data.Shared.QuadVertices);
	commands.BindIndexBuffer(data.Shared.QuadIndices);
	// One instance is drawn per slot of capacity, not per live particle: a capacity of 1000 gives
	// 1000 quads.
	commands.DrawIndexedInstanced(QuadIndexCount, state.Counts[0]);
}

void GpuParticleSystem::Shutdown()
{
	GpuParticleData& data = Data();
	// The objects outlive the frames still in flight; the task lets them go when it runs.
	Renderer::SubmitResourceFree([states = std::move(data.States), shared = data.Shared]() mutable {
		states.clear();
		shared = {};
	});
	// A moved-from map has no guaranteed contents, so it is cleared explicitly.
	data.States.clear();
	data.Shared = {};
	data.Initialized = false;
}

void GpuParticleSystem::InstallForTesting(SharedObjects objects, uint64_t entityID, GpuParticleState state, bool initialized)
{
	GpuParticleData& data = Data();
	data.Shared = std::move(objects);
	data.States[entityID] = std::move(state);
	// Render dereferences Commands unchecked, so the flag stays off without a command buffer.
	data.Initialized = initialized && data.Shared.Commands != nullptr;
}

}
