/*
 * Plain data for the lights, irradiance volumes and reflection probes of a scene, where each
 * struct holds only settings with their defaults and no behaviour.
 */
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

// Colours are linear RGB, angles degrees; direction and position come from the entity's transform.

struct DirectionalLightComponent
{
	bool Enabled = true;
	glm::vec3 Color = glm::vec3(1.0f);
	float Intensity = 1.0f;
	// All 32 bits are set, so IsLayerInMask accepts every layer. Clearing bit 3 drops layer 3 and
	// also layer 35, since 35 mod 32 is 3.
	uint32_t CullingMask = 0xFFFFFFFF;
	bool CastShadows = true;
};

struct PointLightComponent
{
	bool Enabled = true;
	glm::vec3 Color = glm::vec3(1.0f);
	float Intensity = 1.0f;
	float Range = 10.0f;
	uint32_t CullingMask = 0xFFFFFFFF;
	bool CastShadows = true;
};

struct SpotLightComponent
{
	bool Enabled = true;
	glm::vec3 Color = glm::vec3(1.0f);
	float Intensity = 1.0f;
	float Range = 10.0f;
	float InnerAngle = 20.0f;
	float OuterAngle = 30.0f;
	uint32_t CullingMask = 0xFFFFFFFF;
	bool CastShadows = true;
};

struct Light2DComponent
{
	bool Enabled = true;
	int32_t LightType = 1;
	glm::vec3 Color = glm::vec3(1.0f);
	float Intensity = 1.0f;
	float Radius = 5.0f;
	float InnerAngle = 25.0f;
	float OuterAngle = 40.0f;
	float ZDistance = 1.0f;
};

struct IrradianceVolumeComponent
{
	bool Enabled = true;
	glm::vec3 BoxSize = glm::vec3(20.0f, 10.0f, 20.0f);
	glm::vec3 BoxOffset = glm::vec3(0.0f);
	// The three counts multiply, 8 * 4 * 8 = 256 by default, so doubling each of them gives eight
	// times as many.
	int32_t GridX = 8;
	int32_t GridY = 4;
	int32_t GridZ = 8;
	float Intensity = 1.0f;
};

struct ReflectionProbeComponent
{
	bool Enabled = true;
	uint8_t Mode = 0;
	int32_t Resolution = 128;
	glm::vec3 BoxSize = glm::vec3(10.0f);
	glm::vec3 BoxOffset = glm::vec3(0.0f);
	float Intensity = 1.0f;
	int32_t RealtimeInterval = 4;
};

}
