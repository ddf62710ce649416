// The tone-map pass's fragment stage, shared by Tonemap.glsl and the Tonemap_Opaque shaders;
// TONEMAP_MODE fixes the curve, TONEMAP_NO_VIGNETTE leaves the vignette out.
#extension GL_EXT_control_flow_attributes : require
#include "PostProcessCommon.glsl"

layout(binding = 1) uniform sampler2D u_SceneColor;
layout(binding = 2) uniform sampler2D u_Accumulation;
layout(binding = 3) uniform sampler2D u_Revealage;
layout(binding = 4) uniform sampler2D u_Bloom;
layout(binding = 5) uniform sampler2D u_Depth;
layout(binding = 6) uniform sampler2D u_Auxiliary;

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

vec3 ACESFilm(vec3 x)
{
	return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

vec3 Uncharted2Curve(vec3 x)
{
	const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
	return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

vec3 Tonemap(vec3 color, int mode)
{
	if (mode == 1)
		return color / (color + vec3(1.0));
	if (mode == 2)
		return clamp(Uncharted2Curve(color * 2.0) / Uncharted2Curve(vec3(11.2)), 0.0, 1.0);
	if (mode == 3)
		return clamp(color, 0.0, 1.0);
	return ACESFilm(color);
}

// Scene colour under the weighted transparency layer, which the opaque variant does not read.
vec3 Composite(vec2 uv)
{
	vec3 scene = texture(u_SceneColor, uv).rgb;
#ifdef TONEMAP_OPAQUE
	return scene;
#else
	vec4 accumulation = texture(u_Accumulation, uv);
	float revealage = texture(u_Revealage, uv).r;
	vec3 average = accumulation.rgb / max(accumulation.a, 1e-5);
	return mix(average, scene, clamp(revealage, 0.0, 1.0));
#endif
}

// The block's camera values come from the -1..1 projection, and every back end stores its depth as
// (z + 1) / 2 of it (the others through their clip-space correction), so NDC z is 2d - 1 on all.
float NdcDepth(vec2 uv)
{
	return texture(u_Depth, uv).r * 2.0 - 1.0;
}

float LinearDepth(vec2 uv)
{
	float ndc = NdcDepth(uv);
	float near = u_Post.CameraNear, far = u_Post.CameraFar;
	return (2.0 * near * far) / max(far + near - ndc * (far - near), 1e-6);
}

vec3 DepthOfField(vec3 color, vec2 uv)
{
	if (u_Post.DoFMaxBlur <= 0.0)
		return color;
	float distanceFromFocus = abs(LinearDepth(uv) - u_Post.DoFFocusDistance);
	float blur = clamp(distanceFromFocus / max(u_Post.DoFFocusRange, 1e-4), 0.0, 1.0) * u_Post.DoFMaxBlur;
	if (blur <= 0.0)
		return color;
	vec2 texel = 1.0 / vec2(textureSize(u_SceneColor, 0));
	vec3 sum = color;
	float weight = 1.0;
	// Kept a loop: a CPU rasteriser runs both sides of a branch, so twelve unrolled taps would be
	// paid for by every pixel even with the blur off.
	[[dont_unroll]] for (int i = 0; i < 12; ++i)
	{
		float angle = float(i) * 0.5235988;
		vec2 offset = vec2(cos(angle), sin(angle)) * texel * blur * (i % 2 == 0 ? 1.0 : 0.5);
		sum += Composite(uv + offset);
		weight += 1.0;
	}
	return sum / weight;
}

vec3 MotionBlur(vec3 color, vec2 uv)
{
	int samples = int(u_Post.MotionBlurSamples);
	if (u_Post.MotionBlurStrength <= 0.0 || samples < 2)
		return color;
	vec4 world = u_Post.InverseViewProjection * vec4(uv * 2.0 - 1.0, NdcDepth(uv), 1.0);
	world /= world.w;
	vec4 previous = u_Post.PreviousViewProjection * world;
	vec2 previousUV = (previous.xy / previous.w) * 0.5 + 0.5;
	vec2 velocity = (uv - previousUV) * u_Post.MotionBlurStrength;
	vec3 sum = color;
	for (int i = 1; i < samples; ++i)
		sum += Composite(uv - velocity * (float(i) / float(samples - 1)));
	return sum / float(samples);
}

vec3 Grade(vec3 color, vec2 uv)
{
	// White balance: temperature moves blue towards red, tint moves green towards magenta.
	color *= vec3(1.0 + u_Post.Temperature * 0.1, 1.0 - u_Post.Tint * 0.1, 1.0 - u_Post.Temperature * 0.1);
	color *= u_Post.ColorFilter;
	float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
	color = mix(vec3(luminance), color, u_Post.Saturation);
	color = (color - 0.5) * u_Post.Contrast + 0.5;
#ifndef TONEMAP_NO_VIGNETTE
	if (u_Post.VignetteIntensity > 0.0)
	{
		float edge = length(uv - 0.5) * 1.41421356;
		float vignette = smoothstep(u_Post.VignetteRadius, u_Post.VignetteRadius - max(u_Post.VignetteSoftness, 1e-4), edge);
		color *= mix(1.0, vignette, u_Post.VignetteIntensity);
	}
#endif
	return max(color, vec3(0.0));
}

void main()
{
	vec3 color = Composite(v_UV);
#ifndef TONEMAP_OPAQUE
	color = DepthOfField(color, v_UV);
	color = MotionBlur(color, v_UV);
#endif
	color += texture(u_Bloom, v_UV).rgb * u_Post.BloomIntensity;
	color *= u_Post.Exposure;
#ifdef TONEMAP_MODE
	color = Tonemap(color, TONEMAP_MODE);
#else
	color = Tonemap(color, int(u_Post.TonemapMode + 0.5));
#endif
	color = Grade(color, v_UV);
	o_Color = vec4(clamp(color, 0.0, 1.0), 1.0);
	o_EntityID = -1;
}
