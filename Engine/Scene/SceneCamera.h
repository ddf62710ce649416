#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace Zelvane {

// Holds a projection matrix: column-major, right-handed, clip depth -1 to 1.
class Camera
{
public:
	Camera() = default;
	explicit Camera(const glm::mat4& projection) : m_Projection(projection) {}
	virtual ~Camera() = default;

	const glm::mat4& GetProjection() const { return m_Projection; }

protected:
	glm::mat4 m_Projection = glm::mat4(1.0f);
};

// The camera of a CameraComponent. The first seven fields are stored in scene files.
class SceneCamera : public Camera
{
public:
	SceneCamera() { RecalculateProjection(); }

	int32_t ProjectionType = 1; // 0 perspective; any other value orthographic
	float PerspectiveFOV = 0.7853982f; // vertical, radians
	float PerspectiveNear = 0.01f;
	float PerspectiveFar = 1000.0f;
	float OrthographicSize = 10.0f;    // visible height in world units
	float OrthographicNear = 0.1f;
	float OrthographicFar = 100.0f;
	float AspectRatio = 0.0f;          // not stored; set from the view size

	void RecalculateProjection();
	// A zero width or height changes nothing.
	void SetViewportSize(uint32_t width, uint32_t height);
};

// View matrix of a camera entity from its world transform: it looks along its own +Z with +Y up.
glm::mat4 CalculateViewMatrix(const glm::mat4& world);

}
