#pragma once

#include "Core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

class ParticleAsset;
class Texture2D;
struct Particle;

// How the particles of one draw are seen and where they live.
struct ParticleView
{
	glm::vec3 CameraRight = glm::vec3(1.0f, 0.0f, 0.0f);
	glm::vec3 CameraUp = glm::vec3(0.0f, 1.0f, 0.0f);
	glm::vec3 Normal = glm::vec3(0.0f, 0.0f, 1.0f); // normalise(cross(right, up))
	bool WorldSpace = true;
	glm::mat4 Emitter = glm::mat4(1.0f); // applied to positions and velocities of local particles
};

ParticleView MakeParticleView(const glm::vec3& cameraRight, const glm::vec3& cameraUp, bool worldSpace, const glm::mat4& emitter);

struct ParticleQuad
{
	glm::mat4 Transform = glm::mat4(1.0f);
	glm::vec4 Color = glm::vec4(1.0f);
};

// The quad of a live particle; false when it is dead or its size or alpha leaves nothing to draw.
bool ComputeParticleQuad(const Particle& particle, const ParticleAsset& asset, const ParticleView& view, ParticleQuad& quad);
// Segment k of the particle's trail (points k and k + 1), fading toward the oldest; false when
// the segment is too short to draw.
bool ComputeTrailSegmentQuad(const Particle& particle, const ParticleAsset& asset, const glm::vec4& color,
	const glm::vec3& forward, int32_t k, ParticleQuad& quad);

// The live particles as 2D quads in the asset's blend mode, trails first; the blend mode is
// normal again afterwards. Loads the asset's texture on first use.
void DrawParticles(const std::vector<Particle>& particles, ParticleAsset& asset, const glm::vec3& cameraRight,
	const glm::vec3& cameraUp, int32_t entityId, bool worldSpace, const glm::mat4& emitter);
void DrawTrail(const Particle& particle, const ParticleAsset& asset, const glm::vec4& color, const glm::vec3& forward,
	int32_t entityId, const Ref<Texture2D>& texture);

}
