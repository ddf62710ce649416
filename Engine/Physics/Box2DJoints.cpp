// Joints between two bodies. Box2D 2.4.1 keeps a reference angle where Box2D 3 keeps frames:
// the bodies' rest angle difference is frame A's angle minus frame B's.
#include "Physics/Box2DPhysics2DInternal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Zelvane::Box2DInternal {

uint64_t Box2DBackend::CreateDistanceJoint(uint32_t world, const DistanceJoint2DDef& def)
{
	b2DistanceJointDef jointDef;
	// Must run first: it sets the bodies, whose masses the stiffness formula below reads.
	if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
		return 0;
	// A zero or negative length is raised to the slop.
	jointDef.length = std::max(def.Length, LinearSlop);
	if (def.EnableSpring)
	{
		// Turns a frequency and damping ratio into the stiffness and damping 2.4.1 takes. The
		// result depends on the bodies' masses at this moment and does not follow later mass
		// changes.
		b2LinearStiffness(jointDef.stiffness, jointDef.damping, def.Hertz, def.DampingRatio, jointDef.bodyA, jointDef.bodyB);
		// Without a limit the range is left open, so only the spring pulls towards the length.
		jointDef.minLength = def.EnableLimit ? def.MinLength : 0.0f;
		jointDef.maxLength = def.EnableLimit ? def.MaxLength : FLT_MAX;
	}
	else
	{
		// 2.4.1 holds the length rigidly only when the range is closed.
		jointDef.minLength = jointDef.maxLength = jointDef.length;
	}
	return CreateJoint(world, jointDef);
}

uint64_t Box2DBackend::CreateRevoluteJoint(uint32_t world, const RevoluteJoint2DDef& def)
{
	b2RevoluteJointDef jointDef;
	if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
		return 0;
	// The frames line up when B's angle minus A's equals this. With frame angles 1.5 and 0.5 the
	// joint reads zero once B is turned 1.0 radian ahead of A.
	jointDef.referenceAngle = def.FrameA.Angle - def.FrameB.Angle;
	jointDef.enableLimit = def.EnableLimit;
	jointDef.lowerAngle = def.LowerAngle;
	// A reversed range closes on its lower end: lower 1 and upper -1 give 1 to 1.
	jointDef.upperAngle = std::max(def.UpperAngle, def.LowerAngle);
	jointDef.enableMotor = def.EnableMotor;
	jointDef.motorSpeed = def.MotorSpeed;
	jointDef.maxMotorTorque = def.MaxMotorTorque;
	return CreateJoint(world, jointDef);
}

uint64_t Box2DBackend::CreatePrismaticJoint(uint32_t world, const PrismaticJoint2DDef& def)
{
	b2PrismaticJointDef jointDef;
	if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
		return 0;
	// The slide axis is frame A's x axis in body A's space: angle 0 gives (1, 0). Sine and cosine
	// keep it at unit length, so limits and motor speed are in plain distance units.
	jointDef.localAxisA.Set(std::cos(def.FrameA.Angle), std::sin(def.FrameA.Angle));
	jointDef.referenceAngle = def.FrameA.Angle - def.FrameB.Angle;
	jointDef.enableLimit = def.EnableLimit;
	jointDef.lowerTranslation = def.LowerTranslation;
	jointDef.upperTranslation = std::max(def.UpperTranslation, def.LowerTranslation);
	jointDef.enableMotor = def.EnableMotor;
	jointDef.motorSpeed = def.MotorSpeed;
	jointDef.maxMotorForce = def.MaxMotorForce;
	return CreateJoint(world, jointDef);
}

uint64_t Box2DBackend::CreateWeldJoint(uint32_t world, const WeldJoint2DDef& def)
{
	b2WeldJointDef jointDef;
	if (!Prepare(world, def, jointDef, jointDef.localAnchorA, jointDef.localAnchorB))
		return 0;
	// With AngularHertz at zero or below, stiffness keeps its default of 0 and the weld is rigid
	// in angle as well.
	jointDef.referenceAngle = def.FrameA.Angle - def.FrameB.Angle;
	// 2.4.1 softens only the angular part; the linear part stays rigid.
	if (def.AngularHertz > 0.0f)
		b2AngularStiffness(jointDef.stiffness, jointDef.damping, def.AngularHertz, def.AngularDampingRatio, jointDef.bodyA, jointDef.bodyB);
	return CreateJoint(world, jointDef);
}

uint64_t Box2DBackend::GetJointBodyA(uint64_t joint) const
{
	const ObjectSlot* slot = Find(joint, ObjectKind::Joint);
	// The id comes from the Box2D body's own user data, not from the slot's UserData field. An id
	// that is stale or of another kind gives 0.
	return slot ? uint64_t(slot->Joint->GetBodyA()->GetUserData().pointer) : 0;
}

uint64_t Box2DBackend::GetJointBodyB(uint64_t joint) const
{
	const ObjectSlot* slot = Find(joint, ObjectKind::Joint);
	return slot ? uint64_t(slot->Joint->GetBodyB()->GetUserData().pointer) : 0;
}

float Box2DBackend::GetDistanceJointLength(uint64_t joint) const
{
	const ObjectSlot* slot = Find(joint, ObjectKind::Joint);
	// Find accepts a joint of any type, so the type must be checked before the cast. The value
	// returned is the rest length, not the present distance between the anchors.
	if (!slot || slot->Joint->GetType() != e_distanceJoint)
		return 0.0f;
	return static_cast<const b2DistanceJoint*>(slot->Joint)->GetLength();
}

void Box2DBackend::ForgetJoint(uint64_t joint)
{
	// Frees only the slot, since Box2D is itself destroying the joint. The lookup keeps a repeated
	// call from putting the same index on the free list twice.
	if (Find(joint, ObjectKind::Joint))
		FreeObject(IndexOf(joint));
}

// A template because the anchors are fields of each concrete definition, not of b2JointDef. It
// touches no slot, so a refused joint leaves nothing to undo.
template<typename Def>
bool Box2DBackend::Prepare(uint32_t world, const Joint2DBaseDef& def, Def& jointDef, b2Vec2& anchorA, b2Vec2& anchorB)
{
	WorldSlot* slot = FindWorld(world);
	b2Body* bodyA = BodyOf(def.BodyA);
	b2Body* bodyB = BodyOf(def.BodyB);
	if (!slot || slot->World->IsLocked() || !bodyA || !bodyB || bodyA == bodyB)
		return false;
	// A body id does not say which world it belongs to, so a body from another world has to be
	// caught here.
	if (bodyA->GetWorld() != slot->World.get() || bodyB->GetWorld() != slot->World.get())
		return false;
	jointDef.bodyA = bodyA;
	jointDef.bodyB = bodyB;
	jointDef.collideConnected = def.CollideConnected;
	anchorA = ToB2(def.FrameA.Point);
	anchorB = ToB2(def.FrameB.Point);
	return true;
}

uint64_t Box2DBackend::CreateJoint(uint32_t world, b2JointDef& jointDef)
{
	// The low half of a world id is its slot index plus one: 0x00020001 names slot 0.
	const auto [index, id] = AllocateObject(ObjectKind::Joint, uint16_t((world & 0xFFFF) - 1));
	// Box2D copies the definition on creation, so the id has to exist before the joint does. The
	// world lookup below needs no null test because Prepare has already passed it.
	jointDef.userData.pointer = uintptr_t(id);
	m_Objects[index].Joint = FindWorld(world)->World->CreateJoint(&jointDef);
	return id;
}

}
