#type vertex
#version 450
layout(location = 0) in vec3 a_Position;
void main() { gl_Position = vec4(a_Position, 1.0); }

#type fragment
#version 450
#include "Common.glslh"
layout(std140, binding = 0) uniform Colour { vec4 Value; } u_Colour;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = Tint(u_Colour.Value); }
