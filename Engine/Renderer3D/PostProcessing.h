#pragma once

#include "Content/PostProcessSettings.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

namespace Zelvane {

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
