#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Zelvane {

class Entity;

// A world pose in the XY plane: angle in radians about Z; a mirrored plane has a negative x scale.
struct Pose2D
{
	glm::vec2 Position = glm::vec2(0.0f);
	float Angle = 0.0f;
	glm::vec2 Scale = glm::vec2(1.0f);
};

// Angles (x, y, z) of a quaternion for the composition Rz * Ry * Rx that transforms use.
glm::vec3 EulerFromQuaternion(const glm::quat& q);
// False, with the outputs unwritten, when |M[3][3]| is below 2^-23.
bool DecomposeTransformEuler(const glm::mat4& matrix, glm::vec3& translation, glm::vec3& rotation, glm::vec3& scale);
Pose2D DecomposeMatrix2D(const glm::mat4& matrix);
Pose2D GetWorldTransform2D(const Entity& entity);

}
