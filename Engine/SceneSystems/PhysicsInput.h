#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstddef>

namespace Zelvane {

class Scene;

// What the physics worlds take. Below the minimum a shape has no area Box2D can measure (its
// linear slop) or the 3D world builds its smallest extent instead; past the maximum a float no
// longer places a point within the 2D slop.
namespace PhysicsLimits {
	constexpr float MinLength2D = 0.005f;
	constexpr float MinLength3D = 0.01f;
	constexpr float MaxLength = 1e4f;
	// Keeps the mass and inertia of the largest shapes within a float.
	constexpr float MaxDensity = 1e6f;
}

// The one check between what scenes and scripts give physics and the physics backends. A value
// that is not finite is refused: the body, shape, joint, call or query it belongs to is skipped.
// Lengths, offsets, densities and surface coefficients out of range are clamped. Each subject (an
// entity, or a script call) warns once per field for the life of the process, on the core logger.
class PhysicsInput
{
public:
	// part: what the values make, and what is left out when one is refused ("body", "box
	// collider", "query", ...).
	PhysicsInput(const Scene& scene, EntityId entity, const char* part) : m_Scene(&scene), m_Entity(entity), m_Part(part) {}
	PhysicsInput(const char* call, const char* part) : m_Call(call), m_Part(part) {}

	bool Finite(const char* field, float value) { return IsFinite(value) || Refuse(field, &value, 1); }
	bool Finite(const char* field, const glm::vec2& value) { return IsFinite(value.x, value.y) || Refuse(field, &value.x, 2); }
	bool Finite(const char* field, const glm::vec3& value) { return IsFinite(value.x, value.y, value.z) || Refuse(field, &value.x, 3); }
	bool Finite(const char* field, const glm::quat& value)
	{
		const float wxyz[4] = { value.w, value.x, value.y, value.z };
		return IsFinite(wxyz[0], wxyz[1], wxyz[2], wxyz[3]) || Refuse(field, wxyz, 4);
	}

	// Finite (field, value, field, value, ...), checked in order up to the first refused.
	template<typename T, typename... Rest>
	bool Finite(const char* field, const T& value, const char* nextField, const Rest&... rest)
	{
		return Finite(field, value) && Finite(nextField, rest...);
	}

	// Finite values clamped: a length into [minimum, MaxLength], each coordinate into
	// [-MaxLength, MaxLength], a density into [0, MaxDensity], a coefficient to 0 and above.
	float Length(const char* field, float value, float minimum) { return Clamp(field, value, minimum, PhysicsLimits::MaxLength); }
	template<glm::length_t N, glm::qualifier Q>
	glm::vec<N, float, Q> Coordinates(const char* field, glm::vec<N, float, Q> value)
	{
		for (glm::length_t i = 0; i < N; ++i)
			value[i] = Clamp(field, value[i], -PhysicsLimits::MaxLength, PhysicsLimits::MaxLength);
		return value;
	}
	float Density(const char* field, float value) { return Clamp(field, value, 0.0f, PhysicsLimits::MaxDensity); }
	// Finite and above 0, else refused.
	bool Positive(const char* field, float value);
	// Tells that `count` of the field's values are not finite and stand in at the lowest finite one.
	void NonFiniteReplaced(const char* field, size_t count);
	float NonNegative(const char* field, float value) { return Clamp(field, value, 0.0f, INFINITY); }

private:
	template<typename... T>
	static bool IsFinite(T... values) { return (std::isfinite(values) && ...); }

	// Always false, so that a check reads as `Finite(...) || Refuse(...)`.
	bool Refuse(const char* field, const float* values, int count);
	float Clamp(const char* field, float value, float minimum, float maximum)
	{
		if (value >= minimum && value <= maximum)
			return value;
		const float clamped = value < minimum ? minimum : maximum;
		Warn(field, value, minimum, maximum, clamped);
		return clamped;
	}
	void Warn(const char* field, float value, float minimum, float maximum, float used);

	const Scene* m_Scene = nullptr;
	EntityId m_Entity = NullEntity;
	const char* m_Call = nullptr;
	const char* m_Part;
};

}
