// The world: its Bullet objects, the step and the rules Bullet applies to every contact.
#include "Physics/BulletPhysicsWorldInternal.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace Zelvane::BulletInternal {

namespace {

	constexpr float MaxLinearSpeed = 500.0f;
	// Comes to about 47.1 radians per second, or 7.5 turns.
	constexpr float MaxAngularSpeed = 0.25f * std::numbers::pi_v<float> * 60.0f;

	// Bullet keeps friction as a product and restitution as a product; ours combine as the
	// geometric mean and the larger value, so a bouncy ball bounces off any floor.
	btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) { return std::sqrt(a->getFriction() * b->getFriction()); }
	// With restitutions 0.8 and 0 the contact bounces at 0.8, where a product would give 0.
	btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) { return std::max(a->getRestitution(), b->getRestitution()); }

	// These callbacks are globals of the library, shared by every world in the process. The once
	// flag keeps worlds created on different threads from writing them at the same time.
	void InstallLibraryHooksOnce()
	{
		static std::once_flag once;
		std::call_once(once, [] {
			gCalculateCombinedFrictionCallback = &CombinedFriction;
			gCalculateCombinedRestitutionCallback = &CombinedRestitution;
		});
	}

}

BulletPhysicsWorld::BulletPhysicsWorld(const glm::vec3& gravity)
	: m_Dispatcher(&m_CollisionConfiguration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_CollisionConfiguration), m_Gravity(gravity)
{
	InstallLibraryHooksOnce();
	m_World.setGravity(ToBt(gravity));
	// With this callback set, Bullet asks it instead of comparing group and mask bits.
	m_World.getPairCache()->setOverlapFilterCallback(&m_Filter);
}

// Takes everything down in order of dependence: joints refer to bodies, and characters point to
// their inner bodies. It also runs from the destructor, where a second call finds the lists empty.
void BulletPhysicsWorld::Shutdown()
{
	for (auto& joint : m_Joints)
		if (joint)
			m_World.removeConstraint(joint.get());
	m_Joints.clear();
	// The id is read through the character, so the characters are cleared only after this loop.
	// The loop over all bodies below then finds these slots empty and passes over them.
	for (auto& character : m_Characters)
		DestroyBody(character->GetInnerBody()->getUserIndex());
	m_Characters.clear();
	m_CharacterEnabled.clear();
	for (size_t id = 0; id < m_Bodies.size(); ++id)
		DestroyBody(int32_t(id));
	m_Bodies.clear();
	m_Pairs.clear();
	m_Events.clear();
}

void BulletPhysicsWorld::Step(float dt)
{
	// Written as a negation so that NaN is refused along with zero and negative times.
	if (!(dt > 0.0f))
		return;
	MoveKinematicBodies(dt);
	// Zero substeps makes Bullet advance once by exactly dt, with no leftover time carried over.
	// Kinematic bodies must move before it so that their velocity is derived in this step, and
	// characters update after it against the new poses.
	m_World.stepSimulation(dt, 0, dt);
	ClampSpeeds();
	TrackContacts();
	for (size_t i = 0; i < m_Characters.size(); ++i)
		if (m_CharacterEnabled[i])
			m_Characters[i]->Update(dt, m_Gravity);
}

void BulletPhysicsWorld::MoveKinematicBodies(float dt)
{
	btAlignedObjectArray<btRigidBody*>& bodies = m_World.getNonStaticRigidBodies();
	for (int i = 0; i < bodies.size(); ++i)
	{
		btRigidBody* body = bodies[i];
		if (!body->isKinematicObject())
			continue;
		const BodyRecord* record = RecordOf(body);
		if (record->KinematicLinear.isZero() && record->KinematicAngular.isZero())
			continue;
		btTransform next;
		btTransformUtil::integrateTransform(body->getWorldTransform(), record->KinematicLinear, record->KinematicAngular, dt, next);
		// Only the world transform changes, unlike in SetBodyTransform. Bullet compares it with
		// the previous pose, so a move of 0.04 in 0.02 seconds becomes a velocity of 2 that pushes
		// the bodies it meets.
		body->setWorldTransform(next);
	}
}

void BulletPhysicsWorld::ClampSpeeds()
{
	btAlignedObjectArray<btRigidBody*>& bodies = m_World.getNonStaticRigidBodies();
	for (int i = 0; i < bodies.size(); ++i)
	{
		btRigidBody* body = bodies[i];
		if (body->isKinematicObject() || !body->isActive())
			continue;
		// Comparing squares saves the root for bodies under the limit. A speed of 1000 is scaled
		// by 500 / 1000, which halves it and keeps its direction.
		const float linear = body->getLinearVelocity().length2();
		if (linear > MaxLinearSpeed * MaxLinearSpeed)
			body->setLinearVelocity(body->getLinearVelocity() * (MaxLinearSpeed / std::sqrt(linear)));
		const float angular = body->getAngularVelocity().length2();
		if (angular > MaxAngularSpeed * MaxAngularSpeed)
			body->setAngularVelocity(body->getAngularVelocity() * (MaxAngularSpeed / std::sqrt(angular)));
	}
}

}

namespace Zelvane {

// Callers receive only the PhysicsWorld interface, which keeps Bullet's types out of their code.
std::unique_ptr<PhysicsWorld> PhysicsWorld::Init(const glm::vec3& gravity)
{
	return std::make_unique<BulletInternal::BulletPhysicsWorld>(gravity);
}

}
