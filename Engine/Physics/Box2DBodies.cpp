// Bodies: their type, motion, state and forces.
#include "Physics/Box2DPhysics2DInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zelvane::Box2DInternal {

namespace {

	// Values other than Dynamic and Kinematic become static.
	b2BodyType ToB2(Body2DType type)
	{
		switch (type)
		{
		case Body2DType::Dynamic: return b2_dynamicBody;
		case Body2DType::Kinematic: return b2_kinematicBody;
		default: return b2_staticBody;
		}
	}

}

uint64_t Box2DBackend::CreateBody(uint32_t world, const Body2DDef& def)
{
	WorldSlot* slot = FindWorld(world);
	// Box2D cannot create bodies while the world is locked, as it is during a step and its
	// callbacks; the caller then gets 0, which is no body.
	if (!slot || slot->World->IsLocked())
		return 0;
	b2BodyDef bodyDef;
	bodyDef.type = ToB2(def.Type);
	bodyDef.position = ToB2(def.Position);
	bodyDef.angle = def.Angle;
	bodyDef.fixedRotation = def.FixedRotation;
	bodyDef.bullet = def.IsBullet;
	// The low 16 bits of a world handle hold its slot number plus one, so low bits of 1 mean slot
	// 0. The id is allocated first because the Box2D body carries it from creation.
	const auto [index, id] = AllocateObject(ObjectKind::Body, uint16_t((world & 0xFFFF) - 1));
	bodyDef.userData.pointer = uintptr_t(id);
	m_Objects[index].Body = slot->World->CreateBody(&bodyDef);
	m_Objects[index].UserData = def.UserData;
	return id;
}

void Box2DBackend::DestroyBody(uint64_t body)
{
	ObjectSlot* slot = Find(body, ObjectKind::Body);
	// A request made during a step is dropped, not queued: the body and its id stay alive.
	if (!slot || slot->Body->GetWorld()->IsLocked())
		return;
	b2Body* b2body = slot->Body;
	std::vector<ShapeRecord*>& records = m_Scratch;
	records.clear();
	// One record can stand behind several fixtures, so each is collected once: fixtures with
	// records A, A, B give A, B. This comes first because destroying the body destroys its
	// fixtures.
	for (b2Fixture* fixture = b2body->GetFixtureList(); fixture; fixture = fixture->GetNext())
	{
		ShapeRecord* record = RecordOf(fixture);
		if (std::find(records.begin(), records.end(), record) == records.end())
			records.push_back(record);
	}
	// Joints go through the destruction listener, contacts end without events.
	WorldListener& listener = *m_Worlds[slot->World].Listener;
	listener.Silent = true;
	b2body->GetWorld()->DestroyBody(b2body);
	listener.Silent = false;
	for (ShapeRecord* record : records)
		FreeObject(IndexOf(record->Id));
	FreeObject(IndexOf(body));
}

// Like the getters below, it answers an unknown id with a neutral value: 0, a zero vector, false
// or Static.
uint64_t Box2DBackend::GetBodyUserData(uint64_t body) const
{
	const ObjectSlot* slot = Find(body, ObjectKind::Body);
	return slot ? slot->UserData : 0;
}

Body2DType Box2DBackend::GetBodyType(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	if (!b)
		return Body2DType::Static;
	switch (b->GetType())
	{
	case b2_dynamicBody: return Body2DType::Dynamic;
	case b2_kinematicBody: return Body2DType::Kinematic;
	default: return Body2DType::Static;
	}
}

void Box2DBackend::SetBodyType(uint64_t body, Body2DType type)
{
	b2Body* b = UnlockedBodyOf(body);
	if (!b)
		return;
	// Box2D asserts that a dynamic body free to rotate has positive inertia about its centre of
	// mass. Rotation is fixed before the change because SetType recomputes the mass at once.
	if (type == Body2DType::Dynamic && !CanRotate(*b))
		b->SetFixedRotation(true);
	b->SetType(ToB2(type));
}

glm::vec2 Box2DBackend::GetPosition(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b ? ToGlm(b->GetPosition()) : glm::vec2(0.0f);
}

// Taken from the rotation's sine and cosine, so it lies between -pi and pi, while Box2D's own
// angle goes on counting full turns.
float Box2DBackend::GetAngle(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b ? b->GetTransform().q.GetAngle() : 0.0f;
}

void Box2DBackend::SetTransform(uint64_t body, glm::vec2 position, float angle)
{
	b2Body* b = UnlockedBodyOf(body);
	if (!b)
		return;
	// Box2D's own angle is unwrapped and revolute joints measure from it: a wrapped angle
	// set over it would turn their limits by a full turn.
	const float current = b->GetAngle();
	// Picks the turn nearest the current angle: from 6.5, a request for 0.3 differs by -6.2, which
	// wraps to about 0.083 and gives 6.583, that is 0.3 plus one turn.
	const float unwrapped = current + Physics2D::WrapAngle(angle - current);
	// Setting an unchanged pose would still make Box2D update the broad phase.
	if (ToGlm(b->GetPosition()) != position || unwrapped != current)
		b->SetTransform(ToB2(position), unwrapped);
}

glm::vec2 Box2DBackend::GetLinearVelocity(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b ? ToGlm(b->GetLinearVelocity()) : glm::vec2(0.0f);
}

// Setting the velocity a body already has changes nothing. 2.4.1 would still restart
// the body's sleep timer, so a body whose velocity is pushed every step never sleeps.
void Box2DBackend::SetLinearVelocity(uint64_t body, glm::vec2 velocity)
{
	b2Body* b = BodyOf(body);
	if (b && ToGlm(b->GetLinearVelocity()) != velocity)
		b->SetLinearVelocity(ToB2(velocity));
}

float Box2DBackend::GetAngularVelocity(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b ? b->GetAngularVelocity() : 0.0f;
}

void Box2DBackend::SetAngularVelocity(uint64_t body, float velocity)
{
	b2Body* b = BodyOf(body);
	// Skips an equal value for the same reason as SetLinearVelocity.
	if (b && b->GetAngularVelocity() != velocity)
		b->SetAngularVelocity(velocity);
}

float Box2DBackend::GetGravityScale(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b ? b->GetGravityScale() : 0.0f;
}

void Box2DBackend::SetGravityScale(uint64_t body, float scale)
{
	if (b2Body* b = BodyOf(body))
		b->SetGravityScale(scale);
}

bool Box2DBackend::IsAwake(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b && b->IsAwake();
}

void Box2DBackend::SetAwake(uint64_t body, bool awake)
{
	// Putting a moving body to sleep also zeroes its velocities and its pending forces and torque.
	if (b2Body* b = BodyOf(body))
		b->SetAwake(awake);
}

bool Box2DBackend::IsEnabled(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b && b->IsEnabled();
}

void Box2DBackend::SetEnabled(uint64_t body, bool enabled)
{
	// Enabling or disabling adds or removes broad-phase entries, which Box2D forbids in a locked
	// world.
	if (b2Body* b = UnlockedBodyOf(body))
		b->SetEnabled(enabled);
}

bool Box2DBackend::IsFixedRotation(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b && b->IsFixedRotation();
}

void Box2DBackend::SetFixedRotation(uint64_t body, bool fixed)
{
	b2Body* b = BodyOf(body);
	// Freeing the rotation of a dynamic body is refused when CanRotate fails, as Box2D would
	// assert on its inertia. Other types may be freed, since SetBodyType checks again when they
	// become dynamic.
	if (b && (fixed || b->GetType() != b2_dynamicBody || CanRotate(*b)))
		b->SetFixedRotation(fixed);
}

bool Box2DBackend::IsBullet(uint64_t body) const
{
	const b2Body* b = BodyOf(body);
	return b && b->IsBullet();
}

void Box2DBackend::SetBullet(uint64_t body, bool bullet)
{
	if (b2Body* b = BodyOf(body))
		b->SetBullet(bullet);
}

// The point is in world coordinates, and a force off the centre of mass also turns the body. With
// `wake` false, a sleeping body ignores the force.
void Box2DBackend::ApplyForce(uint64_t body, glm::vec2 force, glm::vec2 point, bool wake)
{
	if (b2Body* b = BodyOf(body))
		b->ApplyForce(ToB2(force), ToB2(point), wake);
}

void Box2DBackend::ApplyForceToCenter(uint64_t body, glm::vec2 force, bool wake)
{
	if (b2Body* b = BodyOf(body))
		b->ApplyForceToCenter(ToB2(force), wake);
}

// Changes the velocity at once, whereas a force is gathered and acts in the next step.
void Box2DBackend::ApplyLinearImpulse(uint64_t body, glm::vec2 impulse, glm::vec2 point, bool wake)
{
	if (b2Body* b = BodyOf(body))
		b->ApplyLinearImpulse(ToB2(impulse), ToB2(point), wake);
}

void Box2DBackend::ApplyLinearImpulseToCenter(uint64_t body, glm::vec2 impulse, bool wake)
{
	if (b2Body* b = BodyOf(body))
		b->ApplyLinearImpulseToCenter(ToB2(impulse), wake);
}

void Box2DBackend::ApplyTorque(uint64_t body, float torque, bool wake)
{
	if (b2Body* b = BodyOf(body))
		b->ApplyTorque(torque, wake);
}

// For changes that a locked world does not allow; null means an unknown id or a locked world, and
// callers do nothing in both cases.
b2Body* Box2DBackend::UnlockedBodyOf(uint64_t body) const
{
	b2Body* b = BodyOf(body);
	return b && !b->GetWorld()->IsLocked() ? b : nullptr;
}

// Repeats Box2D's mass sum in double to tell beforehand whether the body's inertia stays positive;
// `extra` is counted as if it were one more fixture.
bool Box2DBackend::CanRotate(const b2Body& body, const b2Shape* extra, float extraDensity)
{
	double mass = 0.0, x = 0.0, y = 0.0, inertia = 0.0;
	auto add = [&](const b2Shape& shape, float density) {
		// Written this way round to leave out a NaN density too.
		if (!(density > 0.0f))
			return;
		b2MassData data;
		shape.ComputeMass(&data, density);
		mass += data.mass;
		x += double(data.mass) * data.center.x;
		y += double(data.mass) * data.center.y;
		// Box2D gives this inertia about the body's origin, so the shapes' values simply add up.
		inertia += data.I;
	};
	for (const b2Fixture* fixture = body.GetFixtureList(); fixture; fixture = fixture->GetNext())
		add(*fixture->GetShape(), fixture->GetDensity());
	if (extra)
		add(*extra, extraDensity);
	// Without mass, Box2D skips the inertia step that could assert.
	if (!(mass > 0.0))
		return true;
	// Moves the inertia to the centre of mass by the parallel axis theorem. Mass 2 at (3, 0) with
	// inertia 18.5 gives x = 6 and 18.5 - 36 / 2 = 0.5.
	const double centred = inertia - (x * x + y * y) / mass;
	// The margin is relative because Box2D subtracts in float, where a small shape far from the
	// origin can round to zero or below: 0.001 left of 200 is under the limit of 0.002, so it
	// fails.
	return std::isfinite(centred) && centred > 1e-5 * inertia;
}

}
