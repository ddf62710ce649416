// Weighted blended transparency: accumulation adds colour x alpha and alpha, revealage is
// multiplied by 1 - alpha (by the pipeline's blending), so the order of the surfaces does not
// matter. The target has no depth: the opaque depth at 27 hides what lies behind it.
layout(binding = 27) uniform sampler2D u_OpaqueDepth;

layout(location = 0) out vec4 o_Accumulation;
layout(location = 1) out vec4 o_Revealage;
layout(location = 2) out int o_EntityID;

void WriteTransparent(vec4 color, int entityID)
{
	if (gl_FragCoord.z > texelFetch(u_OpaqueDepth, ivec2(gl_FragCoord.xy), 0).r)
		discard;
	float alpha = clamp(color.a, 0.0, 1.0);
	o_Accumulation = vec4(color.rgb * alpha, alpha);
	o_Revealage = vec4(alpha);
	o_EntityID = entityID;
}
