#pragma once

#include "Asset/Asset.h"
#include "Core/Ref.h"
#include "Renderer/Texture.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

enum class ParticleSimulationSpace : int32_t { Local = 0, World = 1 };
enum class ParticleEmitterShape : int32_t { Cone = 0, Sphere = 1, Box = 2, Circle = 3 };
enum class ParticleRenderAlign : int32_t { Billboard = 0, StretchedBillboard = 1, Horizontal = 2, Vertical = 3 };
enum class ParticleBlendMode : int32_t { Normal = 1, Additive = 2 };
enum class SubEmitterTrigger : int32_t { Birth = 0, Death = 1 };

struct ParticleBurst
{
	float Time = 0.0f;
	int32_t Count = 0;
};

struct ParticleColorKey
{
	float Time = 0.0f;
	glm::vec4 Color = glm::vec4(1.0f);
};

struct ParticleSizeKey
{
	float Time = 0.0f;
	float Value = 1.0f;
};

class ParticleAsset;

struct ParticleSubEmitter
{
	int32_t On = int32_t(SubEmitterTrigger::Death);
	AssetHandle Effect = 0;
	int32_t Count = 8;
	Ref<ParticleAsset> CachedEffect; // runtime, filled on first use
};

// The description of a particle effect. The enumerated fields keep the stored numbers; values
// outside their enumeration mean the first one (or Normal for Blend) where they are used.
class ParticleAsset : public Asset
{
public:
	static AssetType GetStaticType() { return AssetType::Particle; }
	AssetType GetAssetType() const override { return GetStaticType(); }

	float Duration = 5.0f;
	bool Looping = true;
	bool PlayOnAwake = true;
	int32_t MaxParticles = 1000;
	int32_t Space = int32_t(ParticleSimulationSpace::World);
	float GravityModifier = 0.0f;
	bool GpuSimulate = false;
	glm::vec2 StartLifetime = glm::vec2(1.0f);
	glm::vec2 StartSpeed = glm::vec2(3.0f);
	glm::vec2 StartSize = glm::vec2(0.25f);
	glm::vec2 StartRotation = glm::vec2(0.0f);
	glm::vec4 StartColor = glm::vec4(1.0f);
	float RateOverTime = 20.0f;
	std::vector<ParticleBurst> Bursts;
	int32_t EmitterShape = int32_t(ParticleEmitterShape::Cone);
	float ShapeRadius = 0.5f;
	float ConeAngle = 25.0f; // degrees
	bool ColorOverLifetime = true;
	std::vector<ParticleColorKey> ColorGradient;
	glm::vec4 ColorStart = glm::vec4(1.0f);
	glm::vec4 ColorEnd = glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
	bool SizeOverLifetime = false;
	std::vector<ParticleSizeKey> SizeCurve;
	float SizeStartMul = 1.0f;
	float SizeEndMul = 0.0f;
	bool VelocityOverLifetime = false;
	glm::vec3 VelocityAccel = glm::vec3(0.0f);
	float Damping = 0.0f;
	AssetHandle Texture = 0;
	int32_t Blend = int32_t(ParticleBlendMode::Additive);
	int32_t SortingOrder = 0;
	int32_t RenderAlign = int32_t(ParticleRenderAlign::Billboard);
	float StretchScale = 0.1f;
	bool Trails = false;
	int32_t TrailPoints = 6;
	float TrailWidth = 0.1f;
	glm::vec4 TrailColor = glm::vec4(1.0f);
	std::vector<ParticleSubEmitter> SubEmitters;
	Ref<Texture2D> CachedTexture; // runtime, filled by the drawing on first use
};

// A new effect with the defaults above and empty lists.
Ref<ParticleAsset> CreateParticleAsset();

// The gradient at normalised age t: white when empty, clamped to the end keys, linear between them.
glm::vec4 EvaluateColorGradient(const std::vector<ParticleColorKey>& keys, float t);
// The curve at normalised age t: 1 when empty, clamped to the end keys, linear between them.
float EvaluateSizeCurve(const std::vector<ParticleSizeKey>& keys, float t);

}
