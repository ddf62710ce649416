// The swept characters, each with its inner kinematic body.
#include "Physics/BulletPhysicsWorldInternal.h"

#include <algorithm>

namespace Zelvane::BulletInternal {

// Builds a kinematic capsule body first, then the swept character that holds a pointer to it. The
// returned id indexes m_Characters and is separate from the inner body's id.
int32_t BulletPhysicsWorld::CreateCharacter(float radius, float halfHeight, const glm::vec3& shapeOffset, const glm::vec3& position, const glm::quat& rotation, float maxSlopeAngle, uint64_t userData)
{
	SweptCharacter::Settings settings;
	settings.Radius = std::max(0.05f, radius);
	settings.HalfHeight = std::max(0.0f, halfHeight);
	settings.ShapeOffset = shapeOffset;
	settings.MaxSlopeAngle = maxSlopeAngle;
	// Bullet's capsule height spans the two sphere centres, without the caps: radius 0.3 and half
	// height 0.6 give 1.2, for a full height of 1.8. The volume can be zero because a kinematic
	// body takes no mass from it.
	BuiltShape capsule{ std::make_unique<btCapsuleShape>(settings.Radius, 2.0f * settings.HalfHeight), 0.0f };
	const int32_t inner = CreateBody(BodyType3D::Kinematic, WithOffset(Listed(std::move(capsule)), shapeOffset), position, rotation, BodyMaterial3D{});
	// When no body can be made, no character is registered either.
	if (inner < 0)
		return -1;
	BodyRecord& record = *m_Bodies[size_t(inner)];
	record.UserData = userData;
	m_Characters.push_back(std::make_unique<SweptCharacter>(m_World, settings, position, rotation, &record.Body));
	// Parallel to m_Characters: both lists must grow together, as one index serves both.
	m_CharacterEnabled.push_back(true);
	return int32_t(m_Characters.size() - 1);
}

// An unknown id reads as being in the air, so callers never see ground that is not there.
CharacterGroundState BulletPhysicsWorld::GetCharacterGroundState(int32_t character) const
{
	const SweptCharacter* found = FindCharacter(character);
	return found ? found->GetGroundState() : CharacterGroundState::InAir;
}

glm::vec3 BulletPhysicsWorld::GetCharacterPosition(int32_t character) const
{
	const SweptCharacter* found = FindCharacter(character);
	return found ? found->GetPosition() : glm::vec3(0.0f);
}

glm::vec3 BulletPhysicsWorld::GetCharacterVelocity(int32_t character) const
{
	const SweptCharacter* found = FindCharacter(character);
	return found ? found->GetVelocity() : glm::vec3(0.0f);
}

void BulletPhysicsWorld::SetCharacterPosition(int32_t character, const glm::vec3& position)
{
	if (SweptCharacter* found = FindCharacter(character))
		found->SetPosition(position);
}

void BulletPhysicsWorld::SetCharacterVelocity(int32_t character, const glm::vec3& velocity)
{
	if (SweptCharacter* found = FindCharacter(character))
		found->SetVelocity(velocity);
}

// Step skips the update of a disabled character, and its inner body leaves the world so that
// nothing collides with it. The character itself and its id remain.
void BulletPhysicsWorld::SetCharacterEnabled(int32_t character, bool enabled)
{
	SweptCharacter* found = FindCharacter(character);
	if (!found || m_CharacterEnabled[size_t(character)] == enabled)
		return;
	m_CharacterEnabled[size_t(character)] = enabled;
	if (enabled)
		found->SetPosition(found->GetPosition());
	// CreateBody stored the body id as the user index, which leads back from the inner body to its
	// record.
	SetBodyEnabled(found->GetInnerBody()->getUserIndex(), enabled);
}

}
