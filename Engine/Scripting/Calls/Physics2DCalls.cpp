// The 2D physics calls: box and circle colliders, 2D rigid bodies and the 2D world's queries.
// Collider fields reach a shape only when its body is made; SetIsTrigger remakes the body.
#include "Core/Profiling.h"
#include "SceneSystems/PhysicsInput.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "Physics/Physics2D.h"
#include "Physics/PhysicsComponents2D.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/Calls/ScriptRaycastHit2D.h"

#include <cstring>
#include <vector>

namespace Zelvane::ScriptCalls {

namespace {

	// What Physics2D_GetGravity reports while there is no 2D world: a pull of 9.8 along negative
	// y.
	constexpr glm::vec2 DefaultGravity2D(0.0f, -9.8f);

	// Result of the latest Physics2D_OverlapCircle on this thread. Each thread has its own list,
	// so the indexed reads must come from the thread that made the query.
	thread_local std::vector<uint64_t> ThreadOverlaps2D;

	// The id of the script scene's 2D world. 0 means there is none, whether the scene or only its
	// world is missing, so callers can test the id as a condition.
	uint32_t ScriptWorld2D()
	{
		Scene* scene = GetScriptScene();
		return scene ? ScenePhysics2D::GetWorld(*scene) : 0;
	}

	// The entity's body when the backend still knows it and the call's values are finite, else 0.
	template<typename... Fields>
	uint64_t LiveBody2D(uint64_t entityID, const char* call, const Fields&... fields)
	{
		// RuntimeBody may be unset or name a body that is gone, so having the component is not
		// enough; the backend is asked as well.
		const auto* rigidbody = GetScriptComponent<Rigidbody2DComponent>(entityID);
		if (!rigidbody || !Physics2D::IsBodyValid(rigidbody->RuntimeBody))
			return 0;
		// The scene can be dereferenced here because the component above was found in it.
		const Scene& scene = *GetScriptScene();
		PhysicsInput input(scene, FindScriptEntityId(GetScriptSceneContext(), entityID), call);
		// The fields come as pairs of a label and a value, such as "force", *force. One value that
		// is not finite rejects the call as a whole: a good force with a NaN point still gives 0,
		// and the caller then applies nothing.
		return input.Finite(fields...) ? rigidbody->RuntimeBody : 0;
	}

	// Shared by both collider types. The component type is named by the caller, since it cannot be
	// deduced from the arguments.
	template<typename Collider>
	void SetIsTrigger(uint64_t entityID, bool value)
	{
		Collider* collider = GetScriptComponent<Collider>(entityID);
		// An unchanged value stops here, so a script may set the flag every frame without having
		// the body remade each time.
		if (!collider || collider->IsTrigger == value)
			return;
		// Written before the body is remade, because the new shape takes the flag from the
		// component.
		collider->IsTrigger = value;
		if (Entity entity = GetScriptEntity(entityID))
			ScenePhysics2D::RecreateBody2D(*entity.GetScene(), entity);
	}

}

// Material fields belong to a base of each collider: the calls name T and V, so the pointer converts.

// BoxCollider2DComponent

bool BoxCollider2DComponent_GetIsTrigger(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &BoxCollider2DComponent::IsTrigger); }
void BoxCollider2DComponent_SetIsTrigger(uint64_t entityID, bool value) { ZV_PROFILE_FUNC(); SetIsTrigger<BoxCollider2DComponent>(entityID, value); }
// The out value is written even when the entity or component is missing; it then receives the
// fallback of ReadScriptField.
void BoxCollider2DComponent_GetOffset(uint64_t entityID, glm::vec2* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &BoxCollider2DComponent::Offset); }
void BoxCollider2DComponent_GetSize(uint64_t entityID, glm::vec2* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &BoxCollider2DComponent::Size); }
// Left to deduction, the member pointer would give the collider's base as the component type, and
// the lookup would ask for the wrong type.
float BoxCollider2DComponent_GetDensity(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::Density); }
float BoxCollider2DComponent_GetFriction(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::Friction); }
float BoxCollider2DComponent_GetRestitution(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::Restitution); }
float BoxCollider2DComponent_GetRestitutionThreshold(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::RestitutionThreshold); }
void BoxCollider2DComponent_SetOffset(uint64_t entityID, const glm::vec2* value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &BoxCollider2DComponent::Offset, *value); }
// A body that already exists keeps its old size. Changing the size and then flipping the trigger
// flag brings in both, because the flip remakes the body; setting the trigger flag to the value it
// already has does not.
void BoxCollider2DComponent_SetSize(uint64_t entityID, const glm::vec2* value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &BoxCollider2DComponent::Size, *value); }
void BoxCollider2DComponent_SetDensity(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::Density, value); }
void BoxCollider2DComponent_SetFriction(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::Friction, value); }
void BoxCollider2DComponent_SetRestitution(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::Restitution, value); }
void BoxCollider2DComponent_SetRestitutionThreshold(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<BoxCollider2DComponent, float>(entityID, &BoxCollider2DComponent::RestitutionThreshold, value); }

// CircleCollider2DComponent

bool CircleCollider2DComponent_GetIsTrigger(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &CircleCollider2DComponent::IsTrigger); }
// Remakes the body when the flag changes, so offset, radius and material values written since the
// last build take effect with it.
void CircleCollider2DComponent_SetIsTrigger(uint64_t entityID, bool value) { ZV_PROFILE_FUNC(); SetIsTrigger<CircleCollider2DComponent>(entityID, value); }
void CircleCollider2DComponent_GetOffset(uint64_t entityID, glm::vec2* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &CircleCollider2DComponent::Offset); }
float CircleCollider2DComponent_GetRadius(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &CircleCollider2DComponent::Radius); }
float CircleCollider2DComponent_GetDensity(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::Density); }
float CircleCollider2DComponent_GetFriction(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::Friction); }
float CircleCollider2DComponent_GetRestitution(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::Restitution); }
float CircleCollider2DComponent_GetRestitutionThreshold(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::RestitutionThreshold); }
void CircleCollider2DComponent_SetOffset(uint64_t entityID, const glm::vec2* value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CircleCollider2DComponent::Offset, *value); }
// Changes the component only; as with the box size, an existing shape keeps the radius it was made
// with.
void CircleCollider2DComponent_SetRadius(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &CircleCollider2DComponent::Radius, value); }
// The component and value types are named for this and the other material setters for the same
// reason as in the box collider's calls.
void CircleCollider2DComponent_SetDensity(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::Density, value); }
void CircleCollider2DComponent_SetFriction(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::Friction, value); }
void CircleCollider2DComponent_SetRestitution(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::Restitution, value); }
void CircleCollider2DComponent_SetRestitutionThreshold(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField<CircleCollider2DComponent, float>(entityID, &CircleCollider2DComponent::RestitutionThreshold, value); }

// Rigidbody2DComponent

void Rigidbody2DComponent_GetPosition(uint64_t entityID, glm::vec2* out)
{
	// The fourth column of the world matrix holds the translation, of which x and y are kept. An
	// entity without a transform gives (0, 0).
	ZV_PROFILE_FUNC();
	// The transform, not the body: a teleport shows at once.
	const auto* transform = GetScriptComponent<TransformComponent>(entityID);
	*out = transform ? glm::vec2(transform->GetWorldTransform()[3]) : glm::vec2(0.0f);
}

// Goes through the scene's 2D physics instead of writing a component field as the velocity setters
// do. A missing entity makes it a no-op.
void Rigidbody2DComponent_SetPosition(uint64_t entityID, const glm::vec2* position)
{
	ZV_PROFILE_FUNC();
	if (Entity entity = GetScriptEntity(entityID))
		ScenePhysics2D::SetPosition2D(*entity.GetScene(), entity, *position);
}

void Rigidbody2DComponent_ApplyForce(uint64_t entityID, const glm::vec2* force, const glm::vec2* point, bool wake)
{
	ZV_PROFILE_FUNC();
	// Body 0 covers a missing component, a dead body and a force or point that is not finite, so
	// this one test guards the backend call. The other force, impulse and torque calls follow the
	// same pattern.
	if (const uint64_t body = LiveBody2D(entityID, "Rigidbody2DComponent_ApplyForce", "force", *force, "point", *point))
		Physics2D::Get().ApplyForce(body, *force, *point, wake);
}

void Rigidbody2DComponent_ApplyForceAtCenter(uint64_t entityID, const glm::vec2* force, bool wake)
{
	ZV_PROFILE_FUNC();
	if (const uint64_t body = LiveBody2D(entityID, "Rigidbody2DComponent_ApplyForceAtCenter", "force", *force))
		Physics2D::Get().ApplyForceToCenter(body, *force, wake);
}

void Rigidbody2DComponent_ApplyLinearImpulse(uint64_t entityID, const glm::vec2* impulse, const glm::vec2* point, bool wake)
{
	ZV_PROFILE_FUNC();
	if (const uint64_t body = LiveBody2D(entityID, "Rigidbody2DComponent_ApplyLinearImpulse", "impulse", *impulse, "point", *point))
		Physics2D::Get().ApplyLinearImpulse(body, *impulse, *point, wake);
}

void Rigidbody2DComponent_ApplyTorque(uint64_t entityID, double torque, bool wake)
{
	ZV_PROFILE_FUNC();
	// The check sees the narrowed float, which is also the value applied. A torque of 1e300 is
	// finite as a double but beyond the float range of about 3.4e38, so testing the double would
	// let it through.
	if (const uint64_t body = LiveBody2D(entityID, "Rigidbody2DComponent_ApplyTorque", "torque", float(torque)))
		Physics2D::Get().ApplyTorque(body, float(torque), wake);
}

// Reads the velocity held in the component; the backend is not asked.
float Rigidbody2DComponent_GetAngularVelocity(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody2DComponent::AngularVelocity); }
// Uses the same numbers as Rigidbody2DComponent_SetBodyType: 1 for dynamic, 2 for kinematic.
int32_t Rigidbody2DComponent_GetBodyType(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody2DComponent::Type); }
bool Rigidbody2DComponent_GetFixedRotation(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody2DComponent::FixedRotation); }
float Rigidbody2DComponent_GetGravityScale(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody2DComponent::GravityScale); }
void Rigidbody2DComponent_GetVelocity(uint64_t entityID, glm::vec2* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &Rigidbody2DComponent::Velocity); }
// Stores the value in the component and makes no backend call here, unlike the force and impulse
// calls, which act on the live body directly.
void Rigidbody2DComponent_SetAngularVelocity(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &Rigidbody2DComponent::AngularVelocity, value); }
void Rigidbody2DComponent_SetFixedRotation(uint64_t entityID, bool value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &Rigidbody2DComponent::FixedRotation, value); }
void Rigidbody2DComponent_SetGravityScale(uint64_t entityID, float value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &Rigidbody2DComponent::GravityScale, value); }
void Rigidbody2DComponent_SetVelocity(uint64_t entityID, const glm::vec2* value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &Rigidbody2DComponent::Velocity, *value); }

// The type is stored even when there is no body yet; a live body is switched as well, so that
// component and backend agree.
void Rigidbody2DComponent_SetBodyType(uint64_t entityID, int32_t type)
{
	ZV_PROFILE_FUNC();
	auto* rigidbody = GetScriptComponent<Rigidbody2DComponent>(entityID);
	if (!rigidbody)
		return;
	rigidbody->Type = type;
	// 1 selects dynamic and 2 kinematic; any other number, 0 included, selects static.
	if (Physics2D::IsBodyValid(rigidbody->RuntimeBody))
		Physics2D::Get().SetBodyType(rigidbody->RuntimeBody, type == 1 ? Body2DType::Dynamic : type == 2 ? Body2DType::Kinematic : Body2DType::Static);
}

// Physics2D

void Physics2D_GetGravity(glm::vec2* out)
{
	*out = DefaultGravity2D;
	// The default set above stays in place when there is no world, so the out value is written on
	// each path.
	if (const uint32_t world = ScriptWorld2D())
		*out = Physics2D::Get().GetGravity(world);
}

void Physics2D_SetGravity(const glm::vec2* gravity)
{
	// There is no entity to name here, so the input check is given the call's name and a plain
	// label instead.
	PhysicsInput input("Physics2D_SetGravity", "call");
	// The world is tested first, so without one the gravity is not checked at all and the call
	// does nothing.
	if (const uint32_t world = ScriptWorld2D(); world && input.Finite("gravity", *gravity))
		Physics2D::Get().SetGravity(world, *gravity);
}

// The out record is written only on a hit. After a false result it still holds whatever the caller
// had in it.
bool Physics2D_Raycast(const glm::vec2* origin, const glm::vec2* direction, float distance, int32_t layerMask, bool includeSensors, ScriptRaycastHit2D* out)
{
	Scene* scene = GetScriptScene();
	if (!scene || ScenePhysics2D::GetWorld(*scene) == 0)
		return false;
	RaycastHit2D hit;
	if (!ScenePhysics2D::CastRay2D(*scene, *origin, *direction, distance, layerMask, hit, includeSensors))
		return false;
	// Field by field into the packed record.
	const uint64_t id = hit.EntityID;
	// Members of a packed record may be unaligned, and memcpy copies bytes without needing
	// alignment. The id goes through a local uint64_t so that the source has exactly the size
	// being copied.
	std::memcpy(&out->EntityID, &id, sizeof(id));
	std::memcpy(&out->Point, &hit.Point, sizeof(hit.Point));
	std::memcpy(&out->Normal, &hit.Normal, sizeof(hit.Normal));
	std::memcpy(&out->Distance, &hit.Distance, sizeof(hit.Distance));
	return true;
}

int32_t Physics2D_OverlapCircle(const glm::vec2* center, float radius, int32_t layerMask, bool includeSensors)
{
	// Cleared before the early return, so a query without a world leaves no overlaps of an earlier
	// query to be read.
	ThreadOverlaps2D.clear();
	Scene* scene = GetScriptScene();
	if (!scene || ScenePhysics2D::GetWorld(*scene) == 0)
		return 0;
	return ScenePhysics2D::OverlapCircle2D(*scene, *center, radius, layerMask, ThreadOverlaps2D, includeSensors);
}

// Valid until the next overlap query on the same thread. After a query that found 3 entities,
// indices 0 to 2 give their ids; -1 and 3 give 0.
uint64_t Physics2D_GetOverlap(int32_t index)
{
	return index >= 0 && size_t(index) < ThreadOverlaps2D.size() ? ThreadOverlaps2D[size_t(index)] : 0;
}

ZELVANE_CHECK_SCRIPT_CALLS_BoxCollider2DComponent();
ZELVANE_CHECK_SCRIPT_CALLS_CircleCollider2DComponent();
ZELVANE_CHECK_SCRIPT_CALLS_Rigidbody2DComponent();
ZELVANE_CHECK_SCRIPT_CALLS_Physics2D();

}
