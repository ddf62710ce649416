// The 2D renderer's lights block (binding 2): Light2DBufferData on the C++ side.
struct Light2D
{
	vec2 Position;
	float Radius;
	int Type; // 0 global, 1 point, 2 spot
	vec3 Color;
	float ZDistance;
	vec2 Direction;
	float CosInner;
	float CosOuter;
};

layout(std140, binding = 2) uniform Lights2D
{
	uint LightCount;
	Light2D Lights[32];
} u_Lights;
