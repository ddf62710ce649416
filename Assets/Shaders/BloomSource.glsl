// The level a bloom pass reads, and the full-screen quad's UV it reads it at.
layout(binding = 1) uniform sampler2D u_Source;

layout(location = 0) in vec2 v_UV;
layout(location = 0) out vec4 o_Color;

vec3 Tap(vec2 offset) { return texture(u_Source, v_UV + offset).rgb; }
