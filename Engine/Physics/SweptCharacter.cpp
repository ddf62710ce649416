/*
 * Moves a character capsule through a Bullet collision world by sweeping its shape rather than
 * simulating it. Update turns the velocity into a displacement, slides it along obstacles and, if
 * the character stood on walkable ground, tries to step up onto a ledge or stick down to the
 * floor. It then classifies what lies underneath, and that stored ground state decides at the next
 * Update whether gravity applies. The kinematic inner body is moved last to match, so that other
 * bodies meet the character where it now is.
 */
#include "Physics/SweptCharacter.h"
#include "Physics/BulletPhysicsWorldInternal.h"

#include <algorithm>
#include <cmath>

namespace Zelvane {

namespace {

	constexpr float Skin = 0.01f;            // gap kept to what the capsule touches
	constexpr int SlideIterations = 4;
	constexpr float StickDownDistance = 0.5f;
	constexpr float StepUpHeight = 0.4f;
	constexpr float MinStepForward = 0.02f;
	constexpr float StepForwardTest = 0.15f;
	constexpr float GroundProbe = 0.05f;

	using BulletInternal::ToBt;
	using BulletInternal::ToGlm;

	// The nearest surface the capsule moves into; surfaces it leaves or slides along, sensors
	// and the character's own body are passed through.
	struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback
	{
		SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
			: ClosestConvexResultCallback(from, to), Direction((to - from).normalized()), Self(self)
		{
		}

		// Replaces Bullet's own group and mask test, so collision filter groups play no part in
		// these sweeps.
		bool needsCollision(btBroadphaseProxy* proxy) const override
		{
			const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
			return object != Self && object->hasContactResponse();
		}

		btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
		{
			// Bullet may report the normal in the hit object's space; it has to be in world space
			// before it is compared with the sweep direction.
			const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
			// Returning the current closest fraction unchanged ignores this contact and leaves the
			// search range as it was. Without this, a capsule resting against a wall could not
			// move away from it or along it.
			if (normal.dot(Direction) > -1e-4f)
				return m_closestHitFraction;
			return ClosestConvexResultCallback::addSingleResult(result, true);
		}

		btVector3 Direction;
		const btCollisionObject* Self;
	};

}

SweptCharacter::SweptCharacter(btCollisionWorld& world, const Settings& settings, const glm::vec3& position, const glm::quat& rotation, btRigidBody* innerBody)
	: m_World(world), m_Settings(settings), m_Shape(settings.Radius, 2.0f * settings.HalfHeight), m_Rotation(rotation.x, rotation.y, rotation.z, rotation.w),
	  m_Position(position), m_CosMaxSlope(std::cos(settings.MaxSlopeAngle)), m_InnerBody(innerBody)
{
	// A sweep's margin would keep the capsule that far from every surface.
	m_Shape.setMargin(0.0f);
	SetPosition(position);
}

// Teleports without sweeping. Velocity and ground state stay as they were, so the next Update
// still acts on the ground found before the move.
void SweptCharacter::SetPosition(const glm::vec3& position)
{
	m_Position = position;
	const btTransform transform(m_Rotation, ToBt(position));
	m_InnerBody->setWorldTransform(transform);
	// Bullet derives a kinematic body's velocity from the gap between these two transforms;
	// setting both keeps a teleport from looking like a very fast move.
	m_InnerBody->setInterpolationWorldTransform(transform);
}

void SweptCharacter::SyncInnerBody()
{
	// Bullet takes the kinematic body's velocity from this move, so it pushes what it meets.
	m_InnerBody->setWorldTransform(btTransform(m_Rotation, ToBt(m_Position)));
}

btTransform SweptCharacter::ShapeTransform(const btVector3& position) const
{
	return btTransform(m_Rotation, position + quatRotate(m_Rotation, ToBt(m_Settings.ShapeOffset)));
}

SweptCharacter::SweepHit SweptCharacter::Sweep(const btVector3& from, const btVector3& to) const
{
	SweepHit hit;
	// The callback normalizes the direction of the sweep, which needs a length above zero. Moves
	// shorter than about 1e-6 count as hitting nothing.
	if ((to - from).length2() < 1e-12f)
		return hit;
	const btTransform start = ShapeTransform(from), end = ShapeTransform(to);
	SweepCallback callback(start.getOrigin(), end.getOrigin(), m_InnerBody);
	m_World.convexSweepTest(&m_Shape, start, end, callback);
	if (!callback.hasHit())
		return hit;
	hit.Hit = true;
	hit.Fraction = callback.m_closestHitFraction;
	hit.Normal = callback.m_hitNormalWorld.normalized();
	hit.Point = callback.m_hitPointWorld;
	return hit;
}

bool SweptCharacter::IsWalkable(const btVector3& normal) const
{
	// The y of a unit normal is the cosine of the slope. With the default limit of 45 degrees the
	// bound is about 0.707: a 30 degree slope (0.866) passes, a 60 degree one (0.5) does not.
	return normal.y() >= m_CosMaxSlope;
}

btVector3 SweptCharacter::Slide(const btVector3& from, const btVector3& displacement, bool wallsForSteep, btVector3* velocity) const
{
	btVector3 position = from;
	btVector3 remaining = displacement;
	// Each pass spends the distance up to one surface and bends the rest along it; the cap ends
	// the bouncing in tight corners, dropping whatever movement is left.
	for (int i = 0; i < SlideIterations && remaining.length2() > 1e-10f; ++i)
	{
		const SweepHit hit = Sweep(position, position + remaining);
		if (!hit.Hit)
		{
			position += remaining;
			break;
		}
		const float length = remaining.length();
		// Stops short of the surface by the skin so the next sweep does not start in contact. A
		// move of 1.0 hit at fraction 0.5 travels 0.49 and leaves 0.51 to be redirected.
		const float travel = std::max(0.0f, hit.Fraction * length - Skin);
		position += remaining * (travel / length);
		remaining *= 1.0f - travel / length;
		btVector3 normal = hit.Normal;
		// Moving across the ground, a slope too steep to walk stops the character like a wall.
		if (wallsForSteep && !IsWalkable(normal) && normal.y() > 0.0f)
		{
			// With the upward part removed, the leftover movement is turned sideways instead of up
			// the slope.
			normal.setY(0.0f);
			if (normal.length2() < 1e-8f)
				break;
			normal.normalize();
		}
		const float into = remaining.dot(normal);
		// Only the part heading into the surface is removed, so movement along it is kept.
		if (into < 0.0f)
			remaining -= normal * into;
		if (velocity && velocity->dot(normal) < 0.0f)
			*velocity -= normal * velocity->dot(normal);
	}
	return position;
}

// Tries the move again from a raised position: up, forward, then down onto the tread. The result
// is written only on success.
bool SweptCharacter::TryStepUp(const btVector3& from, const btVector3& horizontal, btVector3& result) const
{
	const float length = horizontal.length();
	if (length < 1e-6f)
		return false;
	const btVector3 up(0.0f, StepUpHeight, 0.0f);
	const SweepHit ceiling = Sweep(from, from + up);
	// Under a low ceiling the lift is shortened by the skin: a hit at fraction 0.5 gives 0.475 of
	// 0.4, a lift of 0.19.
	const btVector3 raised = from + up * (ceiling.Hit ? std::max(0.0f, ceiling.Fraction - Skin / StepUpHeight) : 1.0f);
	// Very short moves are stretched to 0.02, so that a slow walker gets far enough over the edge
	// for the downward sweep to find it.
	const btVector3 forward = horizontal * (std::max(length, MinStepForward) / length);
	const btVector3 moved = Slide(raised, forward, true, nullptr);
	const btVector3 progress = moved - raised;
	// The raised path must also get somewhere, otherwise the obstacle is a wall taller than a
	// step.
	if (progress.dot(horizontal / length) < 0.5f * std::min(length, MinStepForward))
		return false;
	// Reaches back down past the starting height; a full lift of 0.4 gives a sweep of 0.46.
	const float drop = (raised.y() - from.y()) + Skin + GroundProbe;
	const btVector3 down(0.0f, drop, 0.0f);
	SweepHit ground = Sweep(moved, moved - down);
	if (ground.Hit && !IsWalkable(ground.Normal))
	{
		// The rounded bottom meets the stair's edge at a steep angle; a little further on
		// tells whether there is a tread to stand on.
		const btVector3 ahead = moved + (horizontal / length) * StepForwardTest;
		if (Sweep(moved, ahead).Hit)
			return false;
		ground = Sweep(ahead, ahead - down);
	}
	if (!ground.Hit || !IsWalkable(ground.Normal))
		return false;
	// The height may come from the probe further ahead, but the character stays at the horizontal
	// position it actually reached.
	const btVector3 landed = moved - btVector3(0.0f, std::max(0.0f, ground.Fraction * drop - Skin), 0.0f);
	// Landing no higher than the start is not a step, so the ordinary slide result is kept.
	if (landed.y() <= from.y() + 1e-3f)
		return false;
	result = landed;
	return true;
}

void SweptCharacter::FindGround()
{
	const btVector3 position = ToBt(m_Position);
	// The capsule normally hovers one skin above the floor, so the probe reaches 0.06 down.
	const SweepHit hit = Sweep(position, position - btVector3(0.0f, GroundProbe + Skin, 0.0f));
	if (!hit.Hit)
	{
		m_GroundState = CharacterGroundState::InAir;
		return;
	}
	// Measured in the character's own frame: a contact at or above the height of the bottom cap's
	// centre touches its side and cannot carry it.
	const btVector3 local = quatRotate(m_Rotation.inverse(), hit.Point - position);
	if (local.y() >= SupportHeight())
		m_GroundState = CharacterGroundState::NotSupported;
	else
		m_GroundState = IsWalkable(hit.Normal) ? CharacterGroundState::OnGround : CharacterGroundState::OnSteepGround;
}

void SweptCharacter::Update(float dt, const glm::vec3& gravity)
{
	// This is the state left by the previous Update, read before FindGround replaces it.
	const bool wasOnGround = m_GroundState == CharacterGroundState::OnGround;
	glm::vec3 velocity = m_Velocity;
	if (wasOnGround)
		velocity.y = std::max(0.0f, velocity.y);
	else
		velocity += gravity * dt;

	btVector3 v = ToBt(velocity);
	const btVector3 start = ToBt(m_Position);
	const btVector3 displacement = v * dt;
	btVector3 position = Slide(start, displacement, wasOnGround, &v);

	if (wasOnGround)
	{
		// Blocked short of where it meant to go across the ground: try stepping up onto it.
		const btVector3 horizontal(displacement.x(), 0.0f, displacement.z());
		// Only horizontal distance counts; covering less than 90 percent of the intended move
		// means something was in the way.
		const btVector3 achieved(position.x() - start.x(), 0.0f, position.z() - start.z());
		btVector3 stepped;
		if (horizontal.length2() > 1e-10f && achieved.length() < 0.9f * horizontal.length() && TryStepUp(start, horizontal, stepped))
		{
			position = stepped;
			// The slide took the speed towards the riser out of v; restoring it lets the character
			// keep its pace up the stairs.
			v = btVector3(velocity.x, std::max(0.0f, velocity.y), velocity.z);
		}
		// Walking off a small drop or down a slope keeps the feet on the ground.
		else if (v.y() <= 0.0f)
		{
			// Reached only when not moving upwards, so a jump is not pulled back down. Ground hit
			// at fraction 0.4 of the 0.5 reach lowers the character by 0.19.
			const SweepHit below = Sweep(position, position - btVector3(0.0f, StickDownDistance, 0.0f));
			if (below.Hit && IsWalkable(below.Normal))
				position -= btVector3(0.0f, std::max(0.0f, below.Fraction * StickDownDistance - Skin), 0.0f);
		}
	}

	m_Position = ToGlm(position);
	m_Velocity = ToGlm(v);
	// Needs the new m_Position, which is the point it probes from.
	FindGround();
	SyncInnerBody();
}

}
