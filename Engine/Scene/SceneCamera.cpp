/*
 * Builds the projection and view matrices of a scene camera. SetViewportSize derives the aspect
 * ratio and rebuilds the projection; a direct change to a projection field reaches the matrix only
 * through another RecalculateProjection call. The view matrix depends on the entity's world
 * transform alone.
 */
#include "Scene/SceneCamera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace Zelvane {

void SceneCamera::RecalculateProjection()
{
	// Written out rather than through glm, whose perspective asserts on the aspect ratio 0
	// that a camera has until it is given a view size.
	m_Projection = glm::mat4(0.0f);
	if (ProjectionType == 0)
	{
		const float t = std::tan(PerspectiveFOV * 0.5f);
		const float n = PerspectiveNear, f = PerspectiveFar;
		m_Projection[0][0] = 1.0f / (AspectRatio * t);
		m_Projection[1][1] = 1.0f / t;
		m_Projection[2][2] = -(f + n) / (f - n);
		m_Projection[2][3] = -1.0f;
		m_Projection[3][2] = -(2.0f * f * n) / (f - n);
		return;
	}
	// Size 10 at aspect ratio 2 spans -10 to 10 across and -5 to 5 upward, so the scales below
	// become 0.1 and 0.2.
	const float right = OrthographicSize * AspectRatio * 0.5f, left = -right;
	const float top = OrthographicSize * 0.5f, bottom = -top;
	const float n = OrthographicNear, f = OrthographicFar;
	m_Projection[0][0] = 2.0f / (right - left);
	m_Projection[1][1] = 2.0f / (top - bottom);
	m_Projection[2][2] = -2.0f / (f - n);
	m_Projection[3][0] = -(right + left) / (right - left);
	m_Projection[3][1] = -(top + bottom) / (top - bottom);
	m_Projection[3][2] = -(f + n) / (f - n);
	m_Projection[3][3] = 1.0f;
}

void SceneCamera::SetViewportSize(uint32_t width, uint32_t height)
{
	// Keeps the previous aspect ratio and avoids a division by zero.
	if (width == 0 || height == 0)
		return;
	AspectRatio = static_cast<float>(width) / static_cast<float>(height);
	RecalculateProjection();
}

namespace {
	glm::vec3 NormalizedOr(const glm::vec3& v, const glm::vec3& fallback)
	{
		const float length = glm::length(v);
		// An axis scaled to nothing has no direction, so the fallback replaces it.
		return length > 1e-6f ? v / length : fallback;
	}
}

glm::mat4 CalculateViewMatrix(const glm::mat4& world)
{
	const glm::vec3 eye(world[3]);
	const glm::vec3 forward = NormalizedOr(glm::vec3(world[2]), glm::vec3(0.0f, 0.0f, 1.0f));
	const glm::vec3 up = NormalizedOr(glm::vec3(world[1]), glm::vec3(0.0f, 1.0f, 0.0f));
	return glm::lookAtRH(eye, eye + forward, up);
}

}
