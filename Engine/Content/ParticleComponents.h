#pragma once

#include "Asset/Asset.h"
#include "Content/ParticleAsset.h"
#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace Zelvane {

struct Particle
{
	glm::vec3 Position = glm::vec3(0.0f); // world space, or the emitter's space for local systems
	glm::vec3 Velocity = glm::vec3(0.0f);
	glm::vec4 Color = glm::vec4(1.0f);
	float Size = 0.0f;
	float Rotation = 0.0f;
	float Age = 0.0f;
	float Lifetime = 0.0f;
	bool Alive = false;
	std::array<glm::vec3, 12> Trail{}; // world space, oldest first
	int32_t TrailCount = 0;
};

struct ParticleSystemComponent
{
	bool Enabled = true;
	AssetHandle ParticleAsset = 0;
	bool PlayOnAwake = true;
	// Runtime.
	Ref<Zelvane::ParticleAsset> LoadedAsset;
	std::vector<Particle> Particles;
	float EmissionRemainder = 0.0f;
	float Time = 0.0f;
	float PreviousTime = 0.0f;
	bool Playing = false;
	bool Paused = false;
	int32_t PendingEmit = 0;
	std::vector<std::vector<Particle>> SubEmitterParticles;
	int32_t GpuEmitCount = 0;
	float GpuDeltaTime = 0.0f;
	bool PoolAllocationFailed = false; // the pools could not be had; the system stays empty
};

}
