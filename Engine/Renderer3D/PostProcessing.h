#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

namespace Zelvane {

// The scene's post-process settings. Their defaults are written only here: the scene record
// falls back to them and the renderer's first block is made from them.
struct PostProcessSettings
{
	float BloomThreshold = 1.0f;
	float BloomKnee = 0.5f;
	float BloomIntensity = 0.6f;
	float Exposure = 1.0f;
	int32_t TonemapMode = 0;
	float VignetteIntensity = 0.0f;
	float VignetteRadius = 0.75f;
	float VignetteSoftness = 0.5f;
	float Saturation = 1.0f;
	float Contrast = 1.0f;
	float Temperature = 0.0f;
	float Tint = 0.0f;
	glm::vec3 ColorFilter = glm::vec3(1.0f);
	float DoFFocusDistance = 10.0f;
	float DoFFocusRange = 5.0f;
	float DoFMaxBlur = 0.0f;
	float MotionBlurStrength = 0.0f;
	int32_t MotionBlurSamples = 8;
	bool SSAO = false;
	float SSAORadius = 0.5f;
	float SSAOBias = 0.025f;
	float SSAOIntensity = 1.0f;
	float SSAOPower = 1.5f;
};

// The tone-map and bloom-prefilter passes' uniform block (binding 0), byte for byte.
struct PostProcessData
{
	float BloomThreshold;
	float BloomKnee;
	float BloomIntensity;
	float Exposure;
	float TonemapMode;
	float VignetteIntensity;
	float VignetteRadius;
	float VignetteSoftness;
	float Saturation;
	float Contrast;
	float Temperature;
	float Tint;
	glm::vec3 ColorFilter;
	float Padding0;
	float DoFFocusDistance;
	float DoFFocusRange;
	float DoFMaxBlur;
	float CameraNear;
	float CameraFar;
	float DepthRangeMinusOneToOne;
	float Padding1[2];
	glm::mat4 InverseViewProjection;
	glm::mat4 PreviousViewProjection;
	float MotionBlurStrength;
	float MotionBlurSamples;
	float Padding2[2];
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
	float VignetteIntensity;
	float VignetteRadius;
	float VignetteSoftness;
	float Saturation;
	float Contrast;
	float Temperature;
	float Tint;
	float ColorFilterR;
	float ColorFilterG;
	float ColorFilterB;
};

struct SSAOParams
{
	float Radius;
	float Bias;
	float Intensity;
	float Power;
};

// The block as the settings fill it before any camera: the planes of an orthographic view, the
// OpenGL depth flag off, and no motion blur until a camera has a previous view-projection.
PostProcessData MakePostProcessData(const PostProcessSettings& settings);
ColorGradingSettings ColorGradingOf(const PostProcessSettings& settings);
SSAOParams SSAOParamsOf(const PostProcessSettings& settings);

}
