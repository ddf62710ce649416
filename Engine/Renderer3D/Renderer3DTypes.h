#pragma once

// The 3D renderer's uniform blocks, byte for byte as the PBR shaders declare them (std140).
#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

namespace Zelvane {

// One light as scene rendering gathers it; 60 bytes, packed.
struct LightData
{
	int32_t Type = 0; // 0 directional, 1 point, 2 spot
	glm::vec3 Position = glm::vec3(0.0f);
	glm::vec3 Direction = glm::vec3(0.0f, -1.0f, 0.0f); // not necessarily unit length
	glm::vec3 Color = glm::vec3(1.0f);                  // already times the intensity
	float Range = 10.0f;
	float CosInner = 1.0f;
	float CosOuter = 0.9f;
	int32_t ShadowIndex = -1;
	uint32_t CullingMask = 0xFFFFFFFF;
};
static_assert(sizeof(LightData) == 60);

// Camera block, binding 0.
struct CameraBlock
{
	glm::mat4 ViewProjection = glm::mat4(1.0f); // after ClipSpaceCorrection
	glm::vec3 CameraPosition = glm::vec3(0.0f);
	float One = 0.0f;
};
static_assert(sizeof(CameraBlock) == 80);

// Per-draw block, binding 1.
struct ObjectData
{
	glm::mat4 Transform = glm::mat4(1.0f);
	glm::vec4 Albedo = glm::vec4(1.0f);
	glm::vec3 Emissive = glm::vec3(0.0f);
	float EmissiveStrength = 1.0f;
	float Metallic = 0.0f;
	float Roughness = 0.5f;
	int32_t EntityID = -1;
	uint32_t Layer = 0;
	glm::vec4 LightmapScaleOffset = glm::vec4(-1.0f, -1.0f, 0.0f, 0.0f);
	float AlphaCutoff = 0.0f;
	float Padding[3] = { 0.0f, 0.0f, 0.0f };
};
static_assert(sizeof(ObjectData) == 144);
static_assert(offsetof(ObjectData, EntityID) == 104);
static_assert(offsetof(ObjectData, LightmapScaleOffset) == 112);
static_assert(offsetof(ObjectData, AlphaCutoff) == 128);

// One record of the instance block, binding 27.
struct InstanceData
{
	glm::mat4 Transform = glm::mat4(1.0f);
	int32_t EntityID = -1;
	int32_t Padding[3] = { 0, 0, 0 };
};
static_assert(sizeof(InstanceData) == 80);

// Bone block, binding 26.
struct BoneData
{
	static constexpr uint32_t MaxBones = 128;
	glm::mat4 Bones[MaxBones];
};
static_assert(sizeof(BoneData) == 8192);

// One light of the light block.
struct GpuLight
{
	glm::vec3 Position = glm::vec3(0.0f);
	float Range = 0.0f;
	glm::vec3 Direction = glm::vec3(0.0f, -1.0f, 0.0f); // unit length
	float Type = 0.0f;
	glm::vec3 Color = glm::vec3(0.0f);
	float One = 1.0f;
	float CosInner = 1.0f;
	float CosOuter = 0.9f;
	float ShadowIndex = -1.0f;
	uint32_t CullingMask = 0xFFFFFFFF; // the bit pattern, not a float
};
static_assert(sizeof(GpuLight) == 64);
static_assert(offsetof(GpuLight, CullingMask) == 60);

// Light block, binding 2.
struct LightBufferData
{
	static constexpr uint32_t MaxLights = 64;
	uint32_t Count = 0;
	uint32_t Padding[3] = { 0, 0, 0 };
	GpuLight Lights[MaxLights];
};
static_assert(sizeof(LightBufferData) == 4112);

// Scene block, binding 12: shadow matrices, environment and ambient values. All zero at start.
struct SceneBlock
{
	glm::mat4 CascadeMatrices[4];
	float DirectionalShadowEnabled;
	float ShadowBias;
	float ShadowDepthScale;
	float ShadowDepthOffset;
	glm::mat4 SpotMatrices[4];
	glm::mat4 PointFaceMatrices[6];
	glm::vec3 PointLightPosition;
	float PointLightRange;
	float IBLEnabled;
	float EnvironmentIntensity;
	float PrefilterMaxMip;
	float EnvironmentRotation;
	glm::vec3 AmbientColor;
	float AmbientPadding;
};
static_assert(sizeof(SceneBlock) == 960);
static_assert(offsetof(SceneBlock, PointLightPosition) == 912);
static_assert(offsetof(SceneBlock, AmbientColor) == 944);

// Sky block, binding 0 of the sky pass.
struct SkyboxBlock
{
	glm::mat4 ViewProjection = glm::mat4(1.0f); // the view's rotation only, not clip-corrected
	float Intensity = 1.0f;
	float Rotation = 0.0f;
	float Padding[2] = { 0.0f, 0.0f };
};
static_assert(sizeof(SkyboxBlock) == 80);

// One mip level's prefilter parameters, binding 2 of the prefilter pass.
struct PrefilterBlock
{
	float Roughness = 0.0f;
	float EnvironmentResolution = 512.0f;
	float Padding[2] = { 0.0f, 0.0f };
};
static_assert(sizeof(PrefilterBlock) == 16);

// The indexed-indirect argument record.
struct DrawIndexedIndirectArgs
{
	uint32_t IndexCount = 0;
	uint32_t InstanceCount = 0;
	uint32_t FirstIndex = 0;
	int32_t VertexOffset = 0;
	uint32_t FirstInstance = 0;
};
static_assert(sizeof(DrawIndexedIndirectArgs) == 20);

}
