// Joints between two bodies, or between a body and the world.
#include "Physics/BulletPhysicsWorldInternal.h"

#include <algorithm>
#include <cmath>

namespace Zelvane::BulletInternal {

namespace {

	// Keeps the distance between two anchors within [Min, Max].
	class DistanceRangeConstraint final : public btTypedConstraint
	{
	public:
		// The pivots are local to each body's centre of mass frame, so they follow the bodies as
		// they move.
		DistanceRangeConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB, float minDistance, float maxDistance)
			: btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b), m_PivotA(pivotA), m_PivotB(pivotB), m_Min(minDistance), m_Max(maxDistance)
		{
		}

		void getInfo1(btConstraintInfo1* info) override
		{
			info->m_numConstraintRows = 1;
			info->nub = 5;
		}

		// One row on the nearer limit. Inside the range its error is the whole gap over one
		// step, so it acts only when the bodies would pass the limit during this step.
		void getInfo2(btConstraintInfo2* info) override
		{
			const btVector3 worldA = m_rbA.getCenterOfMassTransform() * m_PivotA;
			const btVector3 worldB = m_rbB.getCenterOfMassTransform() * m_PivotB;
			btVector3 axis = worldB - worldA;
			const float distance = axis.length();
			// Coinciding anchors have no direction between them, so an arbitrary upward axis
			// avoids dividing by zero.
			axis = distance > 1e-6f ? axis / distance : btVector3(0, 1, 0);
			// The lever arm crossed with the axis gives the part that spin adds to the anchor's
			// speed. With the opposite signs for body B, the row's speed is positive when the
			// anchors approach each other.
			const btVector3 angularA = (worldA - m_rbA.getCenterOfMassPosition()).cross(axis);
			const btVector3 angularB = (worldB - m_rbB.getCenterOfMassPosition()).cross(axis);
			for (int i = 0; i < 3; ++i)
			{
				info->m_J1linearAxis[i] = axis[i];
				info->m_J1angularAxis[i] = angularA[i];
				if (info->m_J2linearAxis)
					info->m_J2linearAxis[i] = -axis[i];
				if (info->m_J2angularAxis)
					info->m_J2angularAxis[i] = -angularB[i];
			}
			// The share of an error to remove per step, as a speed. At 60 steps per second and an
			// erp of 0.2 it is 12, so an error of 0.1 is corrected at 1.2.
			const float correction = info->fps * info->erp;
			// Equal limits make a rigid rod. The impulse limits stay at Bullet's unbounded
			// defaults, so the row both pulls and pushes.
			if (m_Min == m_Max)
			{
				info->m_constraintError[0] = correction * (distance - m_Max);
				return;
			}
			// With limits 1 and 3 and a distance of 2.5, the maximum is nearer and the error is
			// -0.5. At 60 steps per second the row then asks for -30, so it pulls only if the
			// anchors part faster than 30.
			const bool nearMax = m_Max - distance < distance - m_Min;
			const float error = nearMax ? distance - m_Max : distance - m_Min;
			const bool violated = nearMax ? error > 0.0f : error < 0.0f;
			info->m_constraintError[0] = error * (violated ? correction : info->fps);
			// Positive impulses pull the anchors together, negative ones push them apart.
			info->m_lowerLimit[0] = nearMax ? 0.0f : -SIMD_INFINITY;
			info->m_upperLimit[0] = nearMax ? SIMD_INFINITY : 0.0f;
		}

		// Bullet declares both as pure virtual; this joint has no parameters to tune through them.
		void setParam(int, btScalar, int) override {}
		btScalar getParam(int, int) const override { return 0.0f; }

	private:
		btVector3 m_PivotA;
		btVector3 m_PivotB;
		float m_Min;
		float m_Max;
	};

}

// Anchors and axis come in world space and are turned into each body's local frame at its current
// pose. Types 1, 2 and 3 are point, hinge and distance; any other value welds the bodies as they
// stand.
void BulletPhysicsWorld::CreateJoint(int32_t type, int32_t bodyA, int32_t bodyB, const glm::vec3& anchorA, const glm::vec3& anchorB, const glm::vec3& axis, float minDistance, float maxDistance, bool collideConnected)
{
	BodyRecord* a = Find(bodyA);
	BodyRecord* b = bodyB == -1 ? nullptr : Find(bodyB);
	// A second id of -1 means the world, while any other id that finds no body cancels the joint.
	if (!a || (bodyB != -1 && !b))
		return;
	btRigidBody& rigidA = a->Body;
	// Bullet's shared fixed body stands in for the world. It sits at the identity transform, so
	// its local anchors equal the world ones.
	btRigidBody& rigidB = b ? b->Body : btTypedConstraint::getFixedBody();
	const btTransform inverseA = rigidA.getCenterOfMassTransform().inverse();
	const btTransform inverseB = rigidB.getCenterOfMassTransform().inverse();
	std::unique_ptr<btTypedConstraint> joint;
	switch (type)
	{
	case 1:
		joint = std::make_unique<btPoint2PointConstraint>(rigidA, rigidB, inverseA * ToBt(anchorA), inverseB * ToBt(anchorA));
		break;
	case 2:
	{
		const float length = glm::length(axis);
		const glm::vec3 hinge = length > 1e-6f ? axis / length : glm::vec3(0, 1, 0);
		// The reference must not be parallel to the hinge, or the cross product vanishes and
		// cannot be normalized. For a hinge along y it is x, which gives normal (0, 0, 1) and
		// third (1, 0, 0).
		const glm::vec3 reference = std::abs(hinge.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
		const glm::vec3 normal = glm::normalize(glm::cross(reference, hinge));
		const glm::vec3 third = glm::cross(hinge, normal);
		// Bullet turns a hinge about the z axis of its frames.
		const btTransform frame(btMatrix3x3(normal.x, third.x, hinge.x, normal.y, third.y, hinge.y, normal.z, third.z, hinge.z), ToBt(anchorA));
		joint = std::make_unique<btHingeConstraint>(rigidA, rigidB, inverseA * frame, inverseB * frame);
		break;
	}
	case 3:
	{
		const glm::vec3 pointB = b ? anchorB : anchorA;
		const float distance = glm::distance(anchorA, pointB);
		// A negative limit is filled in from the current distance without crossing the other
		// limit. At distance 4, a minimum of -1 with a maximum of 3 gives 3 and 3; a minimum of 5
		// with a maximum of -1 gives 5 and 5.
		if (minDistance < 0.0f && maxDistance < 0.0f)
			minDistance = maxDistance = distance;
		else if (minDistance < 0.0f)
			minDistance = std::min(distance, maxDistance);
		else if (maxDistance < 0.0f)
			maxDistance = std::max(distance, minDistance);
		// Limits given in the wrong order collapse to the minimum: 3 and 2 become 3 and 3.
		maxDistance = std::max(minDistance, maxDistance);
		joint = std::make_unique<DistanceRangeConstraint>(rigidA, rigidB, inverseA * ToBt(anchorA), inverseB * ToBt(pointB), minDistance, maxDistance);
		break;
	}
	default:
	{
		// The frame sits midway between the two centres of mass, or at A's own centre when joined
		// to the world. Expressing one frame in both bodies fixes their present relative pose.
		const btTransform frame(btQuaternion::getIdentity(), 0.5f * (rigidA.getCenterOfMassPosition() + (b ? rigidB.getCenterOfMassPosition() : rigidA.getCenterOfMassPosition())));
		joint = std::make_unique<btFixedConstraint>(rigidA, rigidB, inverseA * frame, inverseB * frame);
		break;
	}
	}
	if (!collideConnected && b)
	{
		// The overlap filter refuses this pair from now on. The world's fixed body needs no entry,
		// since it is not in the broad phase.
		m_Filter.JoinedPairs.insert(PairKey(a->SubGroup, b->SubGroup));
		// A pair that already overlaps stays cached in the broad phase until taken out.
		if (a->Body.getBroadphaseHandle() && b->Body.getBroadphaseHandle())
			m_World.getPairCache()->removeOverlappingPair(a->Body.getBroadphaseHandle(), b->Body.getBroadphaseHandle(), &m_Dispatcher);
	}
	// Passing false leaves collisions between the joined bodies to the overlap filter. The world
	// keeps only a plain pointer, and m_Joints owns the joint.
	m_World.addConstraint(joint.get(), false);
	m_Joints.push_back(std::move(joint));
}

}
