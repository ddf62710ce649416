// Inputs of the full-screen lightmap bake passes: the G-buffer texels and the pass parameters
// (texel size in xy, sample count in z).
layout(std140, binding = 3) uniform LightmapBake
{
	vec4 Params;
} u_Bake;

layout(binding = 4) uniform sampler2D u_Input;   // positions, or the lightmap being dilated
layout(binding = 5) uniform sampler2D u_Normals;
