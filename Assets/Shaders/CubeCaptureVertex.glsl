// The capture cube seen through one face's projection x view (binding 0); the fragment stage gets
// the direction from the centre. Every attribute of the static layout is read, as in the
// full-screen pass.
layout(std140, binding = 0) uniform CaptureFace
{
	mat4 ViewProjection;
} u_Face;

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

layout(location = 0) out vec3 v_Direction;

void main()
{
	v_Direction = a_Position + (a_Normal + a_Tangent + vec3(a_TexCoord + a_TexCoord1, 0.0)) * 1e-30;
	gl_Position = u_Face.ViewProjection * vec4(a_Position, 1.0);
}
