// The uniform blocks that every 3D mesh shader reads; the C++ side is Renderer3DTypes.h.
layout(std140, binding = 0) uniform Camera
{
	mat4 ViewProjection;
	vec3 CameraPosition;
	float One;
} u_Camera;

layout(std140, binding = 1) uniform Object
{
	mat4 Transform;
	vec4 Albedo;
	vec3 Emissive;
	float EmissiveStrength;
	float Metallic;
	float Roughness;
	int EntityID;
	uint Layer;
	vec4 LightmapScaleOffset; // x below 0: no lightmap
	float AlphaCutoff;
	float ObjectPadding0;
	float ObjectPadding1;
	float ObjectPadding2;
} u_Object;
