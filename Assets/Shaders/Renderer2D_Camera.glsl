// The 2D renderer's camera block (binding 0, 80 bytes): Renderer2DCameraData on the C++ side.
layout(std140, binding = 0) uniform Camera
{
	mat4 ViewProjection;
	uint ScreenSpace;
} u_Camera;
