// Instanced static meshes: up to 256 transforms and entity ids per draw in the instance block.
#type vertex
#version 450 core
#include "Renderer3D_Blocks.glsl"

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec3 a_Tangent;
layout(location = 3) in vec2 a_TexCoord;
layout(location = 4) in vec2 a_TexCoord1;

struct InstanceData
{
	mat4 Transform;
	int EntityID;
};

layout(std140, binding = 27) uniform Instances
{
	InstanceData Records[256];
} u_Instances;

#include "Renderer3D_Vertex.glsl"

#ifdef VULKAN
#define INSTANCE_INDEX gl_InstanceIndex
#else
#define INSTANCE_INDEX gl_InstanceID
#endif

void main()
{
	InstanceData instance = u_Instances.Records[INSTANCE_INDEX];
	EmitVertex3D(u_Object.Transform * instance.Transform, a_Position, a_Normal, a_Tangent, a_TexCoord, a_TexCoord1, instance.EntityID);
}

#type fragment
#version 450 core
#include "Renderer3D_Shading.glsl"

layout(location = 0) out vec4 o_Color;
layout(location = 1) out int o_EntityID;

void main()
{
	o_Color = SurfaceColor();
	o_EntityID = v_EntityID;
}
