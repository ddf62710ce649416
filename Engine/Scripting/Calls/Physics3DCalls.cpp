// The 3D physics calls: rigid bodies and character controllers through the scene's 3D physics,
// and the queries of the scene's 3D world with hits named by entity UUID.
#include "Core/Profiling.h"
#include "SceneSystems/PhysicsInput.h"
#include "SceneSystems/ScenePhysics3D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Physics/PhysicsWorld.h"
#include "Scripting/Calls/ScriptCallSupport.h"
#include "Scripting/Calls/ScriptRaycastHit.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Zelvane::ScriptCalls {

namespace {

	// Results of the thread's last filling query, with the script context they belong to: after
	// a scene switch they name nothing.
	template<typename T>
	struct ThreadResults
	{
		// Holds the world's raw answers: hits, or the user values of bodies. Entities turn into
		// UUIDs only when a script reads an item, so an entity destroyed between the query and the
		// read comes out as UUID 0.
		std::vector<T> Items;
		uint64_t Epoch = 0;

		// Has to run before the query's own checks: a query that then returns early leaves an
		// empty list instead of the previous answer. It also stamps the epoch that At compares.
		void Reset()
		{
			Items.clear();
			Epoch = GetScriptSceneContext().Epoch;
		}
		// The pointer leads into Items, so the next Reset or query of the same kind on this thread
		// ends its use.
		const T* At(int32_t index) const
		{
			// With three items, indexes 0 to 2 pass while -1 and 3 give null. An epoch other than
			// the current one gives null for every index.
			if (index < 0 || size_t(index) >= Items.size() || Epoch != GetScriptSceneContext().Epoch)
				return nullptr;
			return &Items[size_t(index)];
		}
	};
	// Rays and overlaps have separate lists, so a ray query leaves the thread's last overlaps
	// readable. Each thread has its own pair, which means results must be read on the thread that
	// made the query.
	thread_local ThreadResults<RaycastHit> ThreadRayHits;
	thread_local ThreadResults<uint64_t> ThreadOverlaps;

	// Queries run no script code, so the uncounted script scene outlives each of them.
	PhysicsWorld* GetScenePhysicsWorld()
	{
		Scene* scene = GetScriptScene();
		// A non-null world therefore also proves that there is a script scene. The queries below
		// rely on this when they dereference GetScriptScene() after testing only the world.
		return scene ? ScenePhysics3D::GetWorld(*scene) : nullptr;
	}

	// A ray's values, when finite; an infinite distance has a meaning.
	bool FiniteRay(const char* call, const glm::vec3& origin, const glm::vec3& direction, float maxDistance)
	{
		// Infinity is swapped for 0 in this test alone, so that it passes; the caller still hands
		// the original maxDistance to the world. A NaN distance is not infinite and is tested as
		// it is.
		return PhysicsInput(call, "query").Finite("origin", origin, "direction", direction, "maxDistance", std::isinf(maxDistance) ? 0.0f : maxDistance);
	}

	// The entity a body's user value names, when it still lives in the scene.
	const IDComponent* LiveIdentity(const Scene& scene, uint64_t userData)
	{
		// The entity id sits in the low 32 bits of the user value and the upper half is dropped:
		// 0x0000000500000007 names entity 7.
		const EntityId id = EntityId(userData & 0xFFFFFFFFu);
		// A body's user value can outlast its entity, so the id is checked against the registry
		// before any component is looked up.
		if (IsNullEntity(id) || !scene.Registry.Valid(id))
			return nullptr;
		return scene.Registry.TryGet<IDComponent>(id);
	}

	// 0 stands for "no entity". A hit on such a body still reports its point, normal and distance.
	uint64_t UUIDOf(const Scene& scene, uint64_t userData)
	{
		const IDComponent* identity = LiveIdentity(scene, userData);
		return identity ? uint64_t(identity->ID) : 0;
	}

	// -1 passes every body, also those whose entity is gone; other masks pass live entities
	// whose layer bit is set.
	BodyUserFilter MakeLayerFilter(const Scene& scene, int32_t layerMask)
	{
		// This case can't be left to the filter below: a mask with every bit set would still
		// reject bodies without a live identity.
		if (layerMask == -1)
			return {};
		// The scene is captured by reference, so the filter must not outlive it; the callers pass
		// it straight into one query. The mask becomes unsigned so that the shift brings in zeros
		// for negative masks too.
		return [&scene, mask = uint32_t(layerMask)](uint64_t userData) {
			const IDComponent* identity = LiveIdentity(scene, userData);
			// Layer 3 tests bit 3, so mask 8 passes it; layer 35 wraps around to the same bit. The
			// remainder keeps the shift below the mask's 32 bits. A mask of 0 passes nothing.
			return identity && (mask >> (identity->Layer % 32)) & 1u;
		};
	}

	void ConvertRaycastHit(const Scene& scene, const RaycastHit& hit, ScriptRaycastHit* out)
	{
		// Field by field into the packed record.
		const uint64_t id = UUIDOf(scene, hit.EntityID);
		// The record is packed to 4 bytes, so its 8-byte id may lie at an address that is no
		// multiple of 8. memcpy needs no alignment.
		std::memcpy(&out->EntityID, &id, sizeof(id));
		std::memcpy(&out->Point, &hit.Point, sizeof(hit.Point));
		std::memcpy(&out->Normal, &hit.Normal, sizeof(hit.Normal));
		std::memcpy(&out->Distance, &hit.Distance, sizeof(hit.Distance));
	}

	// The scene's operation on the script entity; nothing without one.
	template<typename Operation>
	void WithEntity(uint64_t entityID, Operation&& operation)
	{
		// The operation runs before this returns, which is why the lambdas below may capture their
		// callers' arguments by reference. GetScriptEntity also requires a TransformComponent, a
		// condition the field getters don't have.
		if (Entity entity = GetScriptEntity(entityID))
			operation(*entity.GetScene(), entity);
	}

}

// Rigidbody3DComponent

void Rigidbody3DComponent_GetVelocity(uint64_t entityID, glm::vec3* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &Rigidbody3DComponent::Velocity); }
// Reads the component's field rather than asking ScenePhysics3D; zeros without the component.
void Rigidbody3DComponent_GetAngularVelocity(uint64_t entityID, glm::vec3* out) { ZV_PROFILE_FUNC(); *out = ReadScriptField(entityID, &Rigidbody3DComponent::AngularVelocity); }
float Rigidbody3DComponent_GetGravityScale(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody3DComponent::GravityScale); }
int32_t Rigidbody3DComponent_GetBodyType(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody3DComponent::Type); }
// A plain store of the number as given, as for the fixed rotation: neither goes through
// ScenePhysics3D here, unlike the velocities and the gravity scale.
void Rigidbody3DComponent_SetBodyType(uint64_t entityID, int32_t type) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &Rigidbody3DComponent::Type, type); }
bool Rigidbody3DComponent_GetFixedRotation(uint64_t entityID) { ZV_PROFILE_FUNC(); return ReadScriptField(entityID, &Rigidbody3DComponent::FixedRotation); }
void Rigidbody3DComponent_SetFixedRotation(uint64_t entityID, bool value) { ZV_PROFILE_FUNC(); WriteScriptField(entityID, &Rigidbody3DComponent::FixedRotation, value); }

void Rigidbody3DComponent_SetVelocity(uint64_t entityID, const glm::vec3* velocity)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::SetVelocity(scene, entity, *velocity); });
}

void Rigidbody3DComponent_MovePosition(uint64_t entityID, const glm::vec3* position)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::MovePosition(scene, entity, *position); });
}

void Rigidbody3DComponent_SetAngularVelocity(uint64_t entityID, const glm::vec3* velocity)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::SetAngularVelocity(scene, entity, *velocity); });
}

void Rigidbody3DComponent_SetGravityScale(uint64_t entityID, float scale)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::SetGravityScale(scene, entity, scale); });
}

void Rigidbody3DComponent_AddForce(uint64_t entityID, const glm::vec3* force)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::ApplyForce(scene, entity, *force); });
}

void Rigidbody3DComponent_AddImpulse(uint64_t entityID, const glm::vec3* impulse)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::ApplyImpulse(scene, entity, *impulse); });
}

// CharacterController3DComponent

void CharacterController3DComponent_GetVelocity(uint64_t entityID, glm::vec3* out)
{
	ZV_PROFILE_FUNC();
	*out = glm::vec3(0.0f);
	// Overwrites the zeros set above only when the entity is found, so the script never reads an
	// unset vector.
	WithEntity(entityID, [&](Scene& scene, Entity entity) { *out = ScenePhysics3D::GetCharacterVelocity(scene, entity); });
}

void CharacterController3DComponent_SetVelocity(uint64_t entityID, const glm::vec3* velocity)
{
	ZV_PROFILE_FUNC();
	WithEntity(entityID, [&](Scene& scene, Entity entity) { ScenePhysics3D::SetCharacterVelocity(scene, entity, *velocity); });
}

bool CharacterController3DComponent_IsGrounded(uint64_t entityID)
{
	ZV_PROFILE_FUNC();
	bool grounded = false;
	WithEntity(entityID, [&](Scene& scene, Entity entity) { grounded = ScenePhysics3D::IsCharacterGrounded(scene, entity); });
	return grounded;
}

// Physics

bool Physics_Raycast(const glm::vec3* origin, const glm::vec3* direction, float maxDistance, int32_t layerMask, ScriptRaycastHit* out)
{
	ZV_PROFILE_FUNC();
	PhysicsWorld* world = GetScenePhysicsWorld();
	// The world is tested first, so without one the values are not examined at all.
	if (!world || !FiniteRay("Physics_Raycast", *origin, *direction, maxDistance))
		return false;
	const Scene* scene = GetScriptScene();
	RaycastHit hit;
	// A miss returns before the conversion and leaves the script's record untouched; its contents
	// count only when the call returns true.
	if (!world->Raycast(*origin, *direction, maxDistance, hit, MakeLayerFilter(*scene, layerMask)))
		return false;
	ConvertRaycastHit(*scene, hit, out);
	return true;
}

bool Physics_SphereCast(const glm::vec3* origin, float radius, const glm::vec3* direction, float maxDistance, int32_t layerMask, ScriptRaycastHit* out)
{
	ZV_PROFILE_FUNC();
	PhysicsWorld* world = GetScenePhysicsWorld();
	// The radius has its own check, reached once the ray's values have passed.
	if (!world || !FiniteRay("Physics_SphereCast", *origin, *direction, maxDistance) || !PhysicsInput("Physics_SphereCast", "query").Finite("radius", radius))
		return false;
	const Scene* scene = GetScriptScene();
	RaycastHit hit;
	if (!world->SphereCast(*origin, radius, *direction, maxDistance, hit, MakeLayerFilter(*scene, layerMask)))
		return false;
	ConvertRaycastHit(*scene, hit, out);
	return true;
}

int32_t Physics_RaycastAll(const glm::vec3* origin, const glm::vec3* direction, float maxDistance, int32_t layerMask)
{
	ZV_PROFILE_FUNC();
	ThreadRayHits.Reset();
	PhysicsWorld* world = GetScenePhysicsWorld();
	if (!world || !FiniteRay("Physics_RaycastAll", *origin, *direction, maxDistance))
		return 0;
	const Scene* scene = GetScriptScene();
	// The hits stay in the thread's list, and scripts fetch them one by one with
	// Physics_GetRayHit.
	return int32_t(world->RaycastAll(*origin, *direction, maxDistance, ThreadRayHits.Items, MakeLayerFilter(*scene, layerMask)));
}

void Physics_GetRayHit(int32_t index, ScriptRaycastHit* out)
{
	ZV_PROFILE_FUNC();
	const RaycastHit* hit = ThreadRayHits.At(index);
	// For a bad index, or results from before a scene switch, the record is not written, and the
	// call reports nothing about it.
	if (Scene* scene = GetScriptScene(); hit && scene)
		ConvertRaycastHit(*scene, *hit, out);
}

int32_t Physics_OverlapSphere(const glm::vec3* center, float radius, int32_t layerMask)
{
	ZV_PROFILE_FUNC();
	ThreadOverlaps.Reset();
	PhysicsWorld* world = GetScenePhysicsWorld();
	if (!world || !PhysicsInput("Physics_OverlapSphere", "query").Finite("center", *center, "radius", radius))
		return 0;
	const Scene* scene = GetScriptScene();
	return int32_t(world->OverlapSphere(*center, radius, ThreadOverlaps.Items, MakeLayerFilter(*scene, layerMask)));
}

uint64_t Physics_GetOverlap(int32_t index)
{
	ZV_PROFILE_FUNC();
	const uint64_t* userData = ThreadOverlaps.At(index);
	Scene* scene = GetScriptScene();
	// 0 covers an index outside the list, results of an earlier context and an entity that is
	// gone; the script can't tell these apart.
	return userData && scene ? UUIDOf(*scene, *userData) : 0;
}

bool Physics_CheckSphere(const glm::vec3* center, float radius, int32_t layerMask)
{
	ZV_PROFILE_FUNC();
	PhysicsWorld* world = GetScenePhysicsWorld();
	if (!world || !PhysicsInput("Physics_CheckSphere", "query").Finite("center", *center, "radius", radius))
		return false;
	const Scene* scene = GetScriptScene();
	// A local list, so that a check between Physics_OverlapSphere and Physics_GetOverlap doesn't
	// replace the results being read.
	std::vector<uint64_t> overlaps;
	return world->OverlapSphere(*center, radius, overlaps, MakeLayerFilter(*scene, layerMask)) > 0;
}

ZELVANE_CHECK_SCRIPT_CALLS_Rigidbody3DComponent();
ZELVANE_CHECK_SCRIPT_CALLS_CharacterController3DComponent();
ZELVANE_CHECK_SCRIPT_CALLS_Physics();

}
