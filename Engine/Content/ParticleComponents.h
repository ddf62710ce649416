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

// A runtime flag that a copy of its component does not carry: the copy starts afresh. A move,
// as the component's storage makes when it grows, keeps it.
struct UncopiedFlag
{
	UncopiedFlag() = default;
	UncopiedFlag(const UncopiedFlag&) {}
	UncopiedFlag(UncopiedFlag&& other) noexcept : Value(other.Value) {}
	UncopiedFlag& operator=(const UncopiedFlag&)
	{
		Value = false;
		return *this;
	}
	UncopiedFlag& operator=(UncopiedFlag&& other) noexcept
	{
		Value = other.Value;
		return *this;
	}
	UncopiedFlag& operator=(bool value)
	{
		Value = value;
		return *this;
	}
	operator bool() const { return Value; }

	bool Value = false;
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
	// No slot below these is free: emission searches from there. Whatever kills particles lowers them.
	uint32_t FreeFrom = 0;
	std::vector<uint32_t> SubEmitterFreeFrom; // one per pool of SubEmitterParticles
	int32_t GpuEmitCount = 0;
	float GpuDeltaTime = 0.0f;
	// The pools could not be had: the system stays empty until the next runtime start; a copy tries again.
	UncopiedFlag PoolAllocationFailed;
};

// Kills every particle of the system's pools; the pools keep their size.
inline void KillAllParticles(ParticleSystemComponent& system)
{
	for (Particle& particle : system.Particles)
		particle.Alive = false;
	for (std::vector<Particle>& pool : system.SubEmitterParticles)
		for (Particle& particle : pool)
			particle.Alive = false;
	system.FreeFrom = 0;
	system.SubEmitterFreeFrom.assign(system.SubEmitterFreeFrom.size(), 0);
}

}
