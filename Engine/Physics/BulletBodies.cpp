// Bodies: adding one to the world, taking it out, and its motion and state.
#include "Physics/BulletPhysicsWorldInternal.h"

#include <algorithm>

namespace Zelvane::BulletInternal {

namespace {

	// Bullet takes damping as the share of speed lost per second, so a free body moving at 10 is
	// down to about 9.5 after one second.
	constexpr float LinearDamping = 0.05f;
	constexpr float AngularDamping = 0.05f;

}

// Turns a finished shape list into a body in the world and returns its id, the index in m_Bodies,
// or -1 when the world is full. The list must hold at least one shape, since the last one becomes
// the body's shape.
int32_t BulletPhysicsWorld::CreateBody(uint32_t type, ShapeList shapes, const glm::vec3& position, const glm::quat& rotation, const BodyMaterial3D& material)
{
	// An unknown type falls back to static, so the code below has three cases to handle.
	if (type != BodyType3D::Dynamic && type != BodyType3D::Kinematic)
		type = BodyType3D::Static;
	// The limit counts living bodies, not slots: DestroyBody leaves an empty slot behind, so
	// m_Bodies can grow longer than m_LiveBodies.
	if (m_LiveBodies >= MaxBodies)
		return -1;
	// Taken before the list moves into the record. The move hands over ownership but leaves the
	// shape at the same address, so this pointer stays valid.
	btCollisionShape* shape = shapes.Shapes.back().get();
	float mass = 0.0f;
	btVector3 inertia(0, 0, 0);
	if (type == BodyType3D::Dynamic)
	{
		// Bullet reads a mass of zero as "cannot move". The floor keeps a dynamic body with no
		// volume or density from turning static.
		mass = std::max(shapes.Volume * material.Density, 1e-6f);
		shape->calculateLocalInertia(mass, inertia);
	}
	btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
	info.m_startWorldTransform = btTransform(ToBt(rotation), ToBt(position));
	info.m_friction = material.Friction;
	info.m_restitution = material.Restitution;
	info.m_linearDamping = LinearDamping;
	info.m_angularDamping = AngularDamping;
	// The record lives on the heap because the user pointer, the world and joints keep its address
	// while m_Bodies reallocates.
	auto record = std::make_unique<BodyRecord>(info);
	record->Shapes = std::move(shapes.Shapes);
	record->Type = type;
	record->Layer = type == BodyType3D::Static ? PhysicsLayers::NonMoving : PhysicsLayers::Moving;
	// A number unique to this body, from which joined pairs are keyed. It is mirrored in user
	// index 2, where the overlap filter reads it.
	record->SubGroup = m_NextSubGroup++;
	btRigidBody& body = record->Body;
	body.setUserPointer(record.get());
	// This is the id the record gets from the push_back below, so nothing may be added to m_Bodies
	// in between.
	body.setUserIndex(int(m_Bodies.size()));
	body.setUserIndex2(int(record->SubGroup));
	if (type == BodyType3D::Kinematic)
	{
		// The zero mass made Bullet flag the body as static. The swap must come before AddToWorld,
		// because the world lists only non-static bodies among those that MoveKinematicBodies
		// walks.
		body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
		body.setActivationState(DISABLE_DEACTIVATION);
	}
	if (type == BodyType3D::Dynamic)
	{
		// Without this flag, adding the body to the world would overwrite its own scaled gravity
		// with the world's.
		body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
		body.setGravity(ToBt(m_Gravity * material.GravityFactor));
		if (material.FixedRotation)
			body.setAngularFactor(0.0f);
	}
	AddToWorld(*record);
	m_Bodies.push_back(std::move(record));
	++m_LiveBodies;
	return int32_t(m_Bodies.size() - 1);
}

void BulletPhysicsWorld::AddToWorld(BodyRecord& record)
{
	// The layer travels as one group bit for LayerOf to read back. The mask accepts every group,
	// which leaves the choice of pairs to the overlap filter.
	m_World.addRigidBody(&record.Body, LayerGroup(record.Layer), -1);
	if (record.Type != BodyType3D::Static)
		record.Body.activate(true);
	record.InWorld = true;
}

// Frees the body and empties its slot without shifting the others, so other ids stay valid. An id
// already destroyed or out of range does nothing.
void BulletPhysicsWorld::DestroyBody(int32_t body)
{
	BodyRecord* record = Find(body);
	if (!record)
		return;
	// Joints on the body would point at freed memory: they go with it.
	for (auto& joint : m_Joints)
		if (joint && (&joint->getRigidBodyA() == &record->Body || &joint->getRigidBodyB() == &record->Body))
		{
			// The world holds a plain pointer to the joint, so it has to let go before the joint
			// is freed. The slot stays null, hence the null checks when walking m_Joints.
			m_World.removeConstraint(joint.get());
			joint.reset();
		}
	// A disabled body has already left the world.
	if (record->InWorld)
		m_World.removeRigidBody(&record->Body);
	m_Bodies[size_t(body)].reset();
	--m_LiveBodies;
}

// The force acts through the centre of mass, so it causes no spin, and it lasts for the next step
// only. Waking the body matters because Bullet does not integrate a sleeping one.
void BulletPhysicsWorld::AddForce(int32_t body, const glm::vec3& force)
{
	if (BodyRecord* record = Find(body))
	{
		record->Body.applyCentralForce(ToBt(force));
		record->Body.activate(true);
	}
}

// Unlike a force, an impulse changes the velocity at once: 10 on a mass of 5 adds 2. Static and
// kinematic bodies have no inverse mass and keep their velocity.
void BulletPhysicsWorld::AddImpulse(int32_t body, const glm::vec3& impulse)
{
	if (BodyRecord* record = Find(body))
	{
		record->Body.applyCentralImpulse(ToBt(impulse));
		record->Body.activate(true);
	}
}

glm::vec3 BulletPhysicsWorld::GetLinearVelocity(int32_t body) const
{
	const BodyRecord* record = Find(body);
	return record ? ToGlm(record->Body.getLinearVelocity()) : glm::vec3(0.0f);
}

void BulletPhysicsWorld::SetLinearVelocity(int32_t body, const glm::vec3& velocity)
{
	BodyRecord* record = Find(body);
	if (!record || record->Type == BodyType3D::Static)
		return;
	record->Body.setLinearVelocity(ToBt(velocity));
	// Bullet recomputes a kinematic body's velocity from how far it moved, so the wanted value is
	// kept here for MoveKinematicBodies. It persists until set again; zero stops the body.
	record->KinematicLinear = ToBt(velocity);
	record->Body.activate(true);
}

glm::vec3 BulletPhysicsWorld::GetAngularVelocity(int32_t body) const
{
	const BodyRecord* record = Find(body);
	return record ? ToGlm(record->Body.getAngularVelocity()) : glm::vec3(0.0f);
}

void BulletPhysicsWorld::SetAngularVelocity(int32_t body, const glm::vec3& velocity)
{
	BodyRecord* record = Find(body);
	if (!record || record->Type == BodyType3D::Static)
		return;
	// The angular factor is zero for a body with fixed rotation, so the product keeps such a body
	// from spinning.
	record->Body.setAngularVelocity(ToBt(velocity) * record->Body.getAngularFactor());
	record->KinematicAngular = ToBt(velocity);
}

void BulletPhysicsWorld::SetGravityFactor(int32_t body, float factor)
{
	if (BodyRecord* record = Find(body); record && record->Type == BodyType3D::Dynamic)
	{
		// The factor scales the world's gravity, not the previous result: with gravity (0, -10,
		// 0), a factor of 0.5 gives (0, -5, 0) however often it is set.
		record->Body.setFlags(record->Body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
		record->Body.setGravity(ToBt(m_Gravity * factor));
	}
}

// A pair that already touches keeps the values copied when it entered, so its exit event still
// carries the old user data.
void BulletPhysicsWorld::SetBodyUserData(int32_t body, uint64_t userData)
{
	if (BodyRecord* record = Find(body))
		record->UserData = userData;
}

// An unknown id leaves both outputs as the caller set them.
void BulletPhysicsWorld::GetBodyTransform(int32_t body, glm::vec3& position, glm::quat& rotation) const
{
	if (const BodyRecord* record = Find(body))
	{
		position = ToGlm(record->Body.getWorldTransform().getOrigin());
		rotation = ToGlm(record->Body.getWorldTransform().getRotation());
	}
}

void BulletPhysicsWorld::SetBodyTransform(int32_t body, const glm::vec3& position, const glm::quat& rotation)
{
	BodyRecord* record = Find(body);
	if (!record)
		return;
	const btTransform transform(ToBt(rotation), ToBt(position));
	record->Body.setWorldTransform(transform);
	// Bullet derives a kinematic body's velocity from the gap between this transform and the world
	// transform. Setting both makes the move a jump instead of one step at huge speed.
	record->Body.setInterpolationWorldTransform(transform);
	// The broad phase has an entry for the body only while it is in the world. Refreshing it here
	// puts the bounds at the new place before the next step.
	if (record->InWorld)
		m_World.updateSingleAabb(&record->Body);
	record->Body.activate(true);
}

void BulletPhysicsWorld::SetBodyEnabled(int32_t body, bool enabled)
{
	BodyRecord* record = Find(body);
	// Leaving when the state already matches keeps a body from being added or removed twice. A
	// disabled body keeps its record and id.
	if (!record || record->InWorld == enabled)
		return;
	if (enabled)
		AddToWorld(*record);
	else
	{
		m_World.removeRigidBody(&record->Body);
		record->InWorld = false;
	}
}

void BulletPhysicsWorld::SetBodyIsSensor(int32_t body, bool sensor)
{
	if (BodyRecord* record = Find(body))
	{
		// A sensor still produces manifolds, so TrackContacts reports its touches, but the solver
		// does not push the bodies apart. Other flags, such as kinematic, are preserved.
		const int flags = record->Body.getCollisionFlags();
		record->Body.setCollisionFlags(sensor ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
	}
}

}
