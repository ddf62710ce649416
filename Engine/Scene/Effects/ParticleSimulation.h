#pragma once

#include "Content/ParticleComponents.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

struct EmitterSample
{
	glm::vec3 Position = glm::vec3(0.0f);  // in the emitter's frame
	glm::vec3 Direction = glm::vec3(0.0f, 1.0f, 0.0f);
};

// Where a particle starts on the emitter of an effect, and where it heads; one draw.
EmitterSample SampleEmitterShape(const ParticleAsset& asset);

// Fills the record with a new particle of the effect, emitted from position with the emitter's
// rotation (a 3 x 3 that keeps its scale); in local space the particle stays in the emitter's frame.
void SpawnParticle(Particle& slot, const ParticleAsset& asset, const glm::vec3& position, const glm::mat3& rotation, bool worldSpace);

// Up to count particles into the pool's first free slots; stops at the first full pool. No slot
// below freeFrom is free; it moves past the slots filled.
void InitParticles(std::vector<Particle>& pool, uint32_t& freeFrom, const ParticleAsset& asset, const glm::vec3& position,
	const glm::mat3& rotation, bool worldSpace, int32_t count);

// One step of the pool's live particles. In local space, rotation and world (the emitter's world
// matrix) carry gravity and acceleration in and death and trail positions out. Death positions
// are appended to deaths when it is given. freeFrom becomes the pool's first free slot.
void IntegrateParticles(std::vector<Particle>& pool, uint32_t& freeFrom, const ParticleAsset& asset, float deltaTime, bool worldSpace,
	const glm::mat3& rotation, const glm::mat4& world, std::vector<glm::vec3>* deaths);

// The first slot whose particle is dead, searched from freeFrom (no slot below it is free); null
// when the pool is full. The caller fills the slot: freeFrom moves past it.
Particle* FindFreeParticle(std::vector<Particle>& pool, uint32_t& freeFrom);

// Sets the pool to size records (negative counts as 0). False, with the pool emptied, when the
// memory cannot be had.
bool ResizeParticlePool(std::vector<Particle>& pool, int32_t size);

}
