#version 450
layout(std140, binding = 0) uniform Material { vec4 Tint; float Strength; } u_Material;
layout(binding = 1) uniform sampler2D u_Albedo;
layout(location = 0) in vec2 v_TexCoord;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = texture(u_Albedo, v_TexCoord) * u_Material.Tint * u_Material.Strength; }
