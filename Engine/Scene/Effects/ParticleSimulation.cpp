/*
 * Spawns, moves and retires the particles of a pool whose records are reused. Emission takes a
 * dead slot, samples the emitter's shape and fills the record; a step then ages the live
 * particles, retires the expired ones and moves the rest. Both sides share freeFrom: emission
 * moves it up past the slots it fills, and the step sets it back to the lowest free one. A
 * particle keeps its index for life, so a death moves no other record.
 */
#include "Scene/Effects/ParticleSimulation.h"

#include "Utils/Random.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace Zelvane {

namespace {
	constexpr float TwoPi = 6.2831855f;
	constexpr int32_t MinTrailPoints = 2;
	constexpr int32_t MaxTrailPoints = 12;

	float Uniform() { return RandomFloat(0.0f, 1.0f); }
	float Between(const glm::vec2& range) { return RandomFloat(range.x, range.y); }

	glm::vec3 ToWorld(const glm::mat4& world, const glm::vec3& position) { return glm::vec3(world * glm::vec4(position, 1.0f)); }

	void RecordTrail(Particle& particle, const glm::vec3& point, int32_t length)
	{
		if (particle.TrailCount < length)
		{
			particle.Trail[particle.TrailCount++] = point;
			return;
		}
		// Points are kept oldest first. With length 3, the points a, b, c followed by d become b,
		// c, d.
		std::copy(particle.Trail.begin() + 1, particle.Trail.begin() + length, particle.Trail.begin());
		particle.Trail[length - 1] = point;
	}
}

EmitterSample SampleEmitterShape(const ParticleAsset& asset)
{
	const float radius = asset.ShapeRadius;
	EmitterSample sample;
	switch (ParticleEmitterShape(asset.EmitterShape))
	{
		case ParticleEmitterShape::Sphere:
		{
			// An even draw of z together with an even angle spreads the directions evenly over the
			// sphere.
			const float z = 2.0f * Uniform() - 1.0f;
			const float a = TwoPi * Uniform();
			// Volume grows with the cube of the radius, so the cube root keeps the filling even: a
			// draw of 0.125 lands at half the radius.
			const float r = std::cbrt(Uniform());
			const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
			sample.Direction = glm::vec3(std::cos(a) * ring, std::sin(a) * ring, z);
			sample.Position = sample.Direction * (r * radius);
			break;
		}
		case ParticleEmitterShape::Box:
		{
			// Separate statements fix the order of the three draws; within one argument list it
			// would be unspecified.
			const float x = RandomFloat(-radius, radius);
			const float y = RandomFloat(-radius, radius);
			const float z = RandomFloat(-radius, radius);
			// ShapeRadius is half the box's edge, and the direction stays the default, the
			// emitter's Y axis.
			sample.Position = glm::vec3(x, y, z);
			break;
		}
		case ParticleEmitterShape::Circle:
		{
			const float a = RandomFloat(0.0f, TwoPi);
			// Area grows with the square of the radius, so the root keeps the disc even: a draw of
			// 0.25 lands at half the radius.
			const float s = std::sqrt(Uniform());
			sample.Position = glm::vec3(std::cos(a) * s * radius, std::sin(a) * s * radius, 0.0f);
			break;
		}
		default: // the cone, also for values outside the enumeration
		{
			const float a = TwoPi * Uniform();
			const float s = std::sqrt(Uniform());
			const float p = std::sqrt(Uniform());
			const float b = TwoPi * Uniform();
			// The tilt is measured from the Y axis, so a ConeAngle of 30 opens 60 degrees in all.
			// Its heading b is drawn apart from a, so direction does not depend on the place on
			// the base disc.
			const float theta = glm::radians(asset.ConeAngle) * p;
			sample.Position = glm::vec3(std::cos(a) * s * radius, 0.0f, std::sin(a) * s * radius);
			sample.Direction = glm::normalize(glm::vec3(std::cos(b) * std::sin(theta), std::cos(theta), std::sin(b) * std::sin(theta)));
			break;
		}
	}
	return sample;
}

void SpawnParticle(Particle& slot, const ParticleAsset& asset, const glm::vec3& position, const glm::mat3& rotation, bool worldSpace)
{
	const EmitterSample sample = SampleEmitterShape(asset);
	slot.Alive = true;
	slot.Age = 0.0f;
	slot.Lifetime = Between(asset.StartLifetime);
	// Written as a negation so that a lifetime that is not a number also becomes 0.01.
	if (!(slot.Lifetime > 0.01f))
		slot.Lifetime = 0.01f;
	slot.Size = Between(asset.StartSize);
	slot.Rotation = Between(asset.StartRotation);
	slot.Color = asset.StartColor;
	const float speed = Between(asset.StartSpeed);
	if (worldSpace)
	{
		// Normalizing takes the emitter's scale out of the speed, while the position keeps it.
		slot.Velocity = speed * glm::normalize(rotation * sample.Direction);
		slot.Position = rotation * sample.Position + position;
	}
	else
	{
		slot.Velocity = speed * glm::normalize(sample.Direction);
		slot.Position = sample.Position;
	}
	// Without this a reused slot would start with the trail of its former particle.
	slot.TrailCount = 0;
}

Particle* FindFreeParticle(std::vector<Particle>& pool, uint32_t& freeFrom)
{
	for (size_t i = freeFrom; i < pool.size(); ++i)
		if (!pool[i].Alive)
		{
			freeFrom = uint32_t(i + 1);
			return &pool[i];
		}
	// Later searches of a full pool end at once, until a step frees a slot.
	freeFrom = uint32_t(pool.size());
	return nullptr;
}

void InitParticles(std::vector<Particle>& pool, uint32_t& freeFrom, const ParticleAsset& asset, const glm::vec3& position,
	const glm::mat3& rotation, bool worldSpace, int32_t count)
{
	for (int32_t i = 0; i < count; ++i)
	{
		Particle* slot = FindFreeParticle(pool, freeFrom);
		if (!slot)
			return;
		SpawnParticle(*slot, asset, position, rotation, worldSpace);
	}
}

void IntegrateParticles(std::vector<Particle>& pool, uint32_t& freeFrom, const ParticleAsset& asset, float deltaTime, bool worldSpace,
	const glm::mat3& rotation, const glm::mat4& world, std::vector<glm::vec3>* deaths)
{
	glm::vec3 gravity(0.0f, -9.81f * asset.GravityModifier, 0.0f);
	glm::vec3 acceleration = asset.VelocityOverLifetime ? asset.VelocityAccel : glm::vec3(0.0f);
	const float damping = asset.VelocityOverLifetime ? std::max(asset.Damping, 0.0f) : 0.0f;
	if (!worldSpace)
	{
		// Local velocities pass through the world matrix when shown, scale included. At a uniform
		// scale of 2, a pull of -9.81 becomes -4.905 here and comes out as -9.81 again.
		const glm::mat3 inverse = glm::inverse(rotation);
		gravity = inverse * gravity;
		acceleration = inverse * acceleration;
	}
	const glm::vec3 step = (acceleration + gravity) * deltaTime;
	// The floor stops strong damping from reversing the motion: damping 3 over 0.5 seconds would
	// give -0.5.
	const float keep = std::max(1.0f - damping * deltaTime, 0.0f);
	const int32_t trailLength = std::clamp(asset.TrailPoints, MinTrailPoints, MaxTrailPoints);

	size_t firstFree = pool.size();
	for (size_t i = 0; i < pool.size(); ++i)
	{
		Particle& particle = pool[i];
		if (!particle.Alive)
		{
			firstFree = std::min(firstFree, i);
			continue;
		}
		particle.Age += deltaTime;
		// An expired particle is not moved again, so its death is reported where the previous step
		// left it.
		if (particle.Lifetime <= particle.Age)
		{
			particle.Alive = false;
			firstFree = std::min(firstFree, i);
			if (deaths)
				deaths->push_back(worldSpace ? particle.Position : ToWorld(world, particle.Position));
			continue;
		}
		particle.Velocity += step;
		if (damping > 0.0f)
			particle.Velocity *= keep;
		particle.Position += particle.Velocity * deltaTime;
		// Trail points are in world space even for local particles, so a moving emitter leaves
		// them behind.
		if (asset.Trails)
			RecordTrail(particle, worldSpace ? particle.Position : ToWorld(world, particle.Position), trailLength);
	}
	freeFrom = uint32_t(firstFree);
}

bool ResizeParticlePool(std::vector<Particle>& pool, int32_t size)
{
	const size_t wanted = size_t(std::max(size, 0));
	if (pool.size() == wanted)
		return true;
	try
	{
		pool.resize(wanted);
		return true;
	}
	catch (const std::bad_alloc&)
	{
	}
	catch (const std::length_error&)
	{
	}
	// clear alone would keep the old capacity.
	pool.clear();
	pool.shrink_to_fit();
	return false;
}

}
