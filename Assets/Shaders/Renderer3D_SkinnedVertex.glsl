// The vertex stage of skinned meshes, each vertex blended from up to four of the 128 bone
// matrices; shared by the opaque and transparent passes.
#include "Renderer3D_Blocks.glsl"

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in ivec4 a_BoneIDs;
layout(location = 5) in vec4 a_Weights;

layout(std140, binding = 26) uniform Bones
{
	mat4 Matrices[128];
} u_Bones;

#include "Renderer3D_Vertex.glsl"

mat4 BoneMatrix(int id)
{
	return u_Bones.Matrices[clamp(id, 0, 127)];
}

void main()
{
	float total = a_Weights.x + a_Weights.y + a_Weights.z + a_Weights.w;
	mat4 skin = mat4(1.0);
	if (total > 0.0)
		skin = (BoneMatrix(a_BoneIDs.x) * a_Weights.x + BoneMatrix(a_BoneIDs.y) * a_Weights.y
			+ BoneMatrix(a_BoneIDs.z) * a_Weights.z + BoneMatrix(a_BoneIDs.w) * a_Weights.w) / total;
	EmitVertex3D(u_Object.Transform * skin, a_Position, a_Normal, a_Tangent, a_TexCoord, vec2(0.0), u_Object.EntityID);
}
