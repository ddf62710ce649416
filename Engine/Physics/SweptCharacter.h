#pragma once

// Internal to the Bullet world: included by its sources only, never by engine headers.
#include "Physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace Zelvane {

// A capsule moved by sweeps: it slides along what it hits, stands on ground no steeper than
// its slope limit, sticks down onto ground below and steps up stairs. Its inner kinematic body
// sits where the capsule is so that other bodies collide with it; the sweeps ignore that body.
class SweptCharacter
{
public:
	struct Settings
	{
		float Radius = 0.3f;
		float HalfHeight = 0.6f;
		glm::vec3 ShapeOffset = glm::vec3(0.0f);
		float MaxSlopeAngle = 0.7853982f;
	};

	// Contacts that can carry the character lie below this height over its position.
	float SupportHeight() const { return m_Settings.Radius; }

	SweptCharacter(btCollisionWorld& world, const Settings& settings, const glm::vec3& position, const glm::quat& rotation, btRigidBody* innerBody);

	// Moves by velocity x dt, then finds the ground under the new position.
	void Update(float dt, const glm::vec3& gravity);

	CharacterGroundState GetGroundState() const { return m_GroundState; }
	const glm::vec3& GetPosition() const { return m_Position; }
	void SetPosition(const glm::vec3& position);
	const glm::vec3& GetVelocity() const { return m_Velocity; }
	void SetVelocity(const glm::vec3& velocity) { m_Velocity = velocity; }
	btRigidBody* GetInnerBody() const { return m_InnerBody; }

private:
	struct SweepHit
	{
		bool Hit = false;
		float Fraction = 1.0f;
		btVector3 Normal;
		btVector3 Point;
	};

	btTransform ShapeTransform(const btVector3& position) const;
	SweepHit Sweep(const btVector3& from, const btVector3& to) const;
	// Slides from the position along the displacement; gives where it ended.
	btVector3 Slide(const btVector3& from, const btVector3& displacement, bool wallsForSteep, btVector3* velocity) const;
	bool IsWalkable(const btVector3& normal) const;
	bool TryStepUp(const btVector3& from, const btVector3& horizontal, btVector3& result) const;
	void FindGround();
	void SyncInnerBody();

	btCollisionWorld& m_World;
	Settings m_Settings;
	btCapsuleShape m_Shape;
	btQuaternion m_Rotation;
	glm::vec3 m_Position;
	glm::vec3 m_Velocity = glm::vec3(0.0f);
	float m_CosMaxSlope;
	CharacterGroundState m_GroundState = CharacterGroundState::InAir;
	btRigidBody* m_InnerBody;
};

}
