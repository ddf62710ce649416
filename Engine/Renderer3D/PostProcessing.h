#pragma once

#include <glm/glm.hpp>

#include <cstddef>

namespace Zelvane {

// The tone-map and bloom-prefilter passes' uniform block (binding 0), byte for byte.
struct PostProcessData
{
	float BloomThreshold = 1.0f;
	float BloomKnee = 0.5f;
	float BloomIntensity = 0.6f;
	float Exposure = 1.0f;
	float TonemapMode = 0.0f;
	float VignetteIntensity = 0.0f;
	float VignetteRadius = 0.75f;
	float VignetteSoftness = 0.5f;
	float Saturation = 1.0f;
	float Contrast = 1.0f;
	float Temperature = 0.0f;
	float Tint = 0.0f;
	glm::vec3 ColorFilter = glm::vec3(1.0f);
	float Padding0 = 0.0f;
	float DoFFocusDistance = 10.0f;
	float DoFFocusRange = 5.0f;
	float DoFMaxBlur = 0.0f;
	float CameraNear = 0.1f;
	float CameraFar = 1000.0f;
	float DepthRangeMinusOneToOne = 0.0f;
	float Padding1[2] = { 0.0f, 0.0f };
	glm::mat4 InverseViewProjection = glm::mat4(1.0f);
	glm::mat4 PreviousViewProjection = glm::mat4(1.0f);
	float MotionBlurStrength = 0.0f;
	float MotionBlurSamples = 0.0f;
	float Padding2[2] = { 0.0f, 0.0f };
};
static_assert(sizeof(PostProcessData) == 240);
static_assert(offsetof(PostProcessData, TonemapMode) == 16);
static_assert(offsetof(PostProcessData, ColorFilter) == 48);
static_assert(offsetof(PostProcessData, DoFFocusDistance) == 64);
static_assert(offsetof(PostProcessData, DepthRangeMinusOneToOne) == 84);
static_assert(offsetof(PostProcessData, InverseViewProjection) == 96);
static_assert(offsetof(PostProcessData, PreviousViewProjection) == 160);
static_assert(offsetof(PostProcessData, MotionBlurStrength) == 224);

struct ColorGradingSettings
{
	float VignetteIntensity = 0.0f;
	float VignetteRadius = 0.75f;
	float VignetteSoftness = 0.5f;
	float Saturation = 1.0f;
	float Contrast = 1.0f;
	float Temperature = 0.0f;
	float Tint = 0.0f;
	float ColorFilterR = 1.0f;
	float ColorFilterG = 1.0f;
	float ColorFilterB = 1.0f;
};

struct SSAOParams
{
	float Radius = 0.5f;
	float Bias = 0.025f;
	float Intensity = 1.0f;
	float Power = 1.5f;
};

}
