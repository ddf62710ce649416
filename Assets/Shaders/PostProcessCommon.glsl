// The post-processing block shared by the tone-map and bloom passes (binding 0, 240 bytes), laid
// out as PostProcessData: std140 would put a float straight after ColorFilter, hence the padding.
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
	float Padding0;
	float DoFFocusDistance;
	float DoFFocusRange;
	float DoFMaxBlur;
	float CameraNear;
	float CameraFar;
	float DepthRangeMinusOneToOne;
	vec2 Padding1;
	mat4 InverseViewProjection;
	mat4 PreviousViewProjection;
	float MotionBlurStrength;
	float MotionBlurSamples;
	vec2 Padding2;
} u_Post;
