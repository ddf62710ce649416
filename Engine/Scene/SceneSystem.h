#pragma once

#include "Asset/Asset.h"
#include "Core/Timestep.h"
#include "Scene/Registry/EntityId.h"
#include "Scene/ScriptField.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Zelvane {

class Entity;
class Event;
class Scene;

// Runtime work that a running scene hands to a layer above it (physics, audio, scripts). The
// scene calls each hook at its fixed place in the runtime start, update and stop; the defaults
// do nothing.
class SceneSystem
{
public:
	virtual ~SceneSystem() = default;

	virtual void OnRuntimeStart(Scene& scene, bool sceneSwitch) {}
	virtual void OnFixedUpdate(Scene& scene, float fixedStep) {}
	virtual void OnUpdate(Scene& scene, Timestep ts) {}
	virtual void OnRuntimeStop(Scene& scene) {}
	// Before the entity's children and components go.
	virtual void OnEntityDestroyed(Scene& scene, Entity& entity) {}

	// What effects and the scene's own rules ask of the physics and audio systems.
	// A rigid body was added to the running scene; it gets its body at a later fixed step.
	virtual void OnRigidBodyAdded(Scene& scene) {}
	// A prefab put these entities into the running scene: what the runtime start builds for
	// entities besides rigid bodies is built for them after their bodies.
	virtual void OnEntitiesSpawned(Scene& scene, std::span<const EntityId> entities) {}
	// A push on the entity's live 2D and 3D bodies, woken; the 2D body takes the force's x and y.
	virtual void AddForce(Scene& scene, EntityId entity, const glm::vec3& force, bool impulse) {}
	// The clip once, tied to no source; nothing when it does not load.
	virtual void PlayOneShot(AssetHandle clip, float volume, float pitch, float pan) {}
};

// The one argument of a method that the scene calls on an entity's scripts (UI listeners,
// animation, sequence and visual-script events).
struct ScriptMethodArgument
{
	enum class Kind : uint8_t { None, Int, Float, String, Bool, Entity };

	Kind Type = Kind::None;
	int32_t Int = 0;
	float Float = 0.0f;
	const std::string* String = nullptr;
	bool Bool = false;
	EntityId Entity = NullEntity; // a living entity of the scene, passed as its managed object
};

// What only scripts answer: the entity scripts' class fields, contact events, the scene's calls and
// the destroy requests that scripts queue during a frame.
class SceneScriptSystem : public SceneSystem
{
public:
	// Calls the method on every script instance of the entity, in the host's order; an instance
	// whose class lacks the method, and an empty name, call nothing.
	virtual void InvokeScriptMethod(Scene& scene, EntityId entity, const std::string& method, const ScriptMethodArgument& argument) {}
	virtual uint32_t CountScriptInstances(Scene& scene, EntityId entity) { return 0; }
	// An empty map for a name that is no loaded entity class.
	virtual const ScriptFieldMap& GetEntityFields(const std::string& className) = 0;
	virtual void DispatchCollisionEvent(Scene& scene, const Entity& a, const Entity& b, const std::string& method) = 0;
	virtual void CleanupDestroyedEntities() = 0;
	// Makes the entity's script instances from its stored field values and calls their creation
	// methods, at once, whether the scene runs or not.
	virtual void OnCreateEntity(Entity& entity) {}
};

// The systems and the event receiver of every scene, set at start-up by whoever knows them; a
// program that sets none runs scenes without physics, audio and scripts.
struct SceneSystems
{
	// Physics is called also outside a runtime (a scene with a world that was never started):
	// its entity hook runs for every destroyed entity and its stop from the scene's destructor.
	SceneSystem* Physics = nullptr;
	SceneSystem* Audio = nullptr;
	SceneScriptSystem* Scripts = nullptr;
	std::function<void(Event&)> EventCallback;

	static SceneSystems& Get();
};

}
