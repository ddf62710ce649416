#pragma once

#include <glm/glm.hpp>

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

}
