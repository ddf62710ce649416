#pragma once

#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace Zelvane {

class CommandBuffer;
class IndexBuffer;
class ParticleAsset;
class Pipeline;
class StorageBuffer;
class Texture2D;
class UniformBuffer;
class VertexBuffer;

// The GPU objects of one entity's GPU-simulated particles.
struct GpuParticleState
{
	Ref<StorageBuffer> Particles;              // storage binding 0
	std::array<Ref<StorageBuffer>, 2> Simulation; // the simulation's own; not drawn from
	Ref<UniformBuffer> Uniforms;               // 192 bytes, binding 1
	Ref<Texture2D> Texture4;                   // binding 4
	Ref<Texture2D> Texture2;                   // binding 2
	Ref<StorageBuffer> SecondParticles;        // storage binding 5
	Ref<StorageBuffer> Indirect;               // not drawn from
	std::vector<uint64_t> Values;
	std::array<uint32_t, 4> Counts{};          // [0]: the particle capacity
};

// The block Render writes into a state's uniform buffer.
struct GpuParticleUniforms
{
	glm::mat4 ViewProjection;
	glm::mat4 Model;       // identity for world-space effects
	glm::vec4 CameraRight;
	glm::vec4 CameraUp;
	glm::vec4 CameraForward;
	int32_t RenderAlign;
	float StretchScale;
	float AdditiveWithSecondBuffer; // 1 for an additive effect whose state has its second buffer
	uint32_t Capacity;
};
static_assert(sizeof(GpuParticleUniforms) == 192);

// Draws GPU-simulated particle states as instanced quads. Nothing in the player initialises it,
// so Render draws nothing and GPU-simulated effects only count their emission.
class GpuParticleSystem
{
public:
	static bool IsInitialized();
	static void Render(uint64_t entityID, const ParticleAsset& asset, const glm::mat4& viewProjection, const glm::mat4& world,
		const glm::vec3& cameraRight, const glm::vec3& cameraUp, const glm::vec3& cameraForward);
	// Hands every state and shared object to the renderer's release queue; harmless when repeated.
	static void Shutdown();

	// Tests: the objects a real initialisation would make, with states keyed by entity UUID;
	// installed but left uninitialised when initialized is false.
	struct SharedObjects
	{
		Ref<CommandBuffer> Commands;
		Ref<Pipeline> AlphaPipeline;
		Ref<Pipeline> AdditivePipeline;
		Ref<VertexBuffer> QuadVertices;
		Ref<IndexBuffer> QuadIndices;
		Ref<Texture2D> DefaultTexture;
	};
	static void InstallForTesting(SharedObjects objects, uint64_t entityID, GpuParticleState state, bool initialized = true);
};

}
