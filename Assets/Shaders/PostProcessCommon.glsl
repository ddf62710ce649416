// The post-processing block shared by the tone-map and bloom passes (binding 0, 240 bytes).
layout(std140, binding = 0) uniform PostProcess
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
	vec3 ColorFilter;
	float DoFFocusDistance;
	float DoFFocusRange;
	float DoFMaxBlur;
	float CameraNear;
	float CameraFar;
	float DepthRangeMinusOneToOne;
	mat4 InverseViewProjection;
	mat4 PreviousViewProjection;
	float MotionBlurStrength;
	float MotionBlurSamples;
} u_Post;
