#pragma once

#include "Asset/Asset.h"
#include "Content/PostProcessSettings.h"
#include "Core/Ref.h"
#include "Core/Timestep.h"
#include "Core/UUID.h"
#include "Core/UUIDSet.h"
#include "Scene/Registry/Registry.h"
#include "Scene/UI/SceneUIState.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zelvane {

class Entity;
struct Timestep;

struct CameraComponent;
struct FoliageComponent;
struct ParticleSystemComponent;
struct Rigidbody2DComponent;
struct Rigidbody3DComponent;
struct SpriteAnimationComponent;
struct UIButtonComponent;
struct UIContentSizeFitterComponent;
struct UIImageComponent;
struct UIInputFieldComponent;
struct UIInteractableComponent;
struct UILayoutElementComponent;
struct UILayoutGroupComponent;
struct UIRectMask2DComponent;
struct UIScrollRectComponent;
struct UISliderComponent;
struct UITextComponent;
struct UIToggleComponent;

// Editor view, kept only to be written back.
struct SceneEditorCamera
{
	bool Present = false;
	glm::vec3 FocalPoint = glm::vec3(0.0f);
	float Distance = 10.0f;
	float Pitch = 0.0f;
	float Yaw = 0.0f;
};

struct SceneEnvironment
{
	std::string Map;
	float Intensity = 1.0f;
	float Rotation = 0.0f;
	glm::vec3 Ambient = glm::vec3(0.0f);
};

// Editor display switches, kept only to be written back.
struct SceneGizmos
{
	bool Present = false;
	bool Grid = true;
	bool LightGizmos = true;
	bool CameraGizmos = true;
	bool AudioGizmos = true;
};

// Groups of passes that Scene::UpdateScene runs; the player runs them all.
namespace SceneUpdateFlags {
	enum : uint32_t
	{
		VisualClocks = 0x01, // scene clock, CPU particles, sprite animation
		Scripts = 0x02,      // script fixed and frame updates, sequences, visual scripts, destroy queue
		UI = 0x04,
		Physics = 0x08,      // new bodies and the 2D and 3D steps, navigation agents
		Animations = 0x10,
		Audio = 0x20,
		All = 0x3F,
	};
}

// What one part of the engine above the scene (a scene system, the drawing) keeps for one scene,
// held by the scene in that part's slot and freed with it.
class SceneSystemState
{
public:
	virtual ~SceneSystemState() = default;
};

// The drawing's state, whose type the scene does not know.
class SceneDrawingSlot : public SceneSystemState
{
public:
	// Forgets the loaded environment map; see Scene::InvalidateEnvironmentMap.
	virtual void InvalidateEnvironmentMap() = 0;
};

// One slot per part that keeps per-scene state: the physics and audio systems (Scene/SceneSystem.h)
// and the drawing.
enum class SceneSystemSlot : uint8_t
{
	Physics,
	Audio,
	Drawing,
	Count,
};

// One game level in memory: the registry of entities, the UUID index, the stored settings and,
// while it runs, its runtime state. Always held through Ref<Scene>.
class Scene : public Asset
{
public:
	Scene();
	~Scene() override;

	Entity CreateEntity(const std::string& name = std::string());
	Entity CreateEntityWithId(UUID id, const std::string& name = std::string());
	// The mesh asset as live entities: one per node of its hierarchy, parented like the nodes, or a
	// single entity drawing the whole mesh. Never the null entity.
	Entity InstantiateMeshAsset(AssetHandle mesh, const std::string& name);
	// Children first; then the entity's components, newest pool first.
	void DestroyEntity(Entity entity);
	// A copy of the source's subtree in this scene under new UUIDs: names, components, tags, flags,
	// script field values and child order; the copy's root has no parent. No script instances are
	// made; copied physics bodies, characters and crowd slots are left for the scene to make anew.
	Entity DuplicateEntity(Entity source);
	// The copyable components of source onto destination with the destination scene's after-add
	// rules; the two may lie in different scenes.
	static void CopyEntityComponents(Entity destination, Entity source);

	// The null Entity when nothing matches.
	Entity GetEntityByUUID(UUID id);
	Entity GetEntityByName(const std::string& name);

	bool IsActiveInHierarchy(EntityId entity) const;
	// The entity's layer bit set in RenderLayerMask, and active in its hierarchy.
	bool IsEntityVisible(EntityId entity) const;
	// The same test against ShadowLayerMask: whether the entity casts into the shadow map drawn now.
	bool ShouldCastShadow(EntityId entity) const;
	void SetEntityActive(EntityId entity, bool active);

	// Every distinct non-zero asset handle that the scene's components name, in ascending order.
	std::vector<AssetHandle> CollectDependencies() const;
	// Forgets the loaded environment map, so that its next use loads the one Map names.
	void InvalidateEnvironmentMap();

	void OnViewportResize(uint32_t width, uint32_t height);
	// The first primary camera, whether enabled and active or not.
	bool GetPrimaryCameraViewProjection(glm::mat4& viewProjection);

	// Brings a loaded scene to life; sceneSwitch is set for every scene reached by a switch.
	void OnRuntimeStart(bool sceneSwitch);
	// A second stop in a row finds nothing left to destroy.
	void OnRuntimeStop();
	// One frame of a running scene; flags select the SceneUpdateFlags groups.
	void UpdateScene(Timestep ts, uint32_t flags);

	// Moves the entities flagged DontDestroyOnLoad, with their subtrees, into the scene being entered.
	static void CarryPersistentEntities(Scene& from, Scene& to);

	// The ScriptComponent pool's ids, last element first, in a buffer reused from frame to frame.
	const std::vector<EntityId>& SnapshotScriptEntities();

	// Steps of the UI, animation and effect subsystems.
	void UpdateLocalizedText();
	void UpdateParticles(float deltaTime);
	void UpdateSpriteAnimations(float deltaTime);
	// The UI pass, reading the pointer the runtime leaves in UI.Pointer.
	void UpdateUI();
	// Focuses the input field with the UUID (0: none), unfocusing every other one.
	void SetFocusedInputField(UUID field);
	// Builds the option items of every dropdown whose options changed and shows or hides the popups.
	void UpdateDropdowns();
	void UpdateAnimations(Timestep ts);
	void UpdateSequenceDirectors(float deltaTime);
	void UpdateVisualScripts(float deltaTime);

	// Keeps companions present and ties new components to the scene's runtime state.
	template<typename T>
	void AfterComponentAdded(const Entity& entity, T& component) {}

	// What the part of the slot keeps for this scene, made on first use. Only that part fills its
	// slot, so the slot holds a T.
	template<typename T>
	T& SystemState(SceneSystemSlot slot)
	{
		std::unique_ptr<SceneSystemState>& state = m_SystemStates[size_t(slot)];
		if (!state)
			state = std::make_unique<T>();
		return static_cast<T&>(*state);
	}
	// Null until the part of the slot has made its state.
	template<typename T>
	T* FindSystemState(SceneSystemSlot slot) const { return static_cast<T*>(m_SystemStates[size_t(slot)].get()); }

	EntityRegistry Registry;
	// Grows with every change to a TransformComponent's Children: what keeps the hierarchy's
	// shape from frame to frame compares it.
	uint64_t HierarchyChanges = 0;
	uint32_t ViewportWidth = 0;
	uint32_t ViewportHeight = 0;
	std::string Name;
	std::unordered_map<UUID, EntityId> EntityMap;
	SceneEditorCamera EditorCamera;
	SceneEnvironment Environment;
	PostProcessSettings PostProcess;
	SceneGizmos Gizmos;
	uint32_t RenderLayerMask = 0xFFFFFFFF;
	float SceneTime = 0.0f;
	float VisualScriptTime = 0.0f;
	uint32_t ShadowLayerMask = 0xFFFFFFFF;
	bool IsRunning = false;
	float FixedTimeAccumulator = 0.0f;
	UUIDSet CarriedOutEntities;
	UUIDSet CarriedInEntities;
	SceneUIState UI;

private:
	// The entity's layer (mod 32) set in mask, and the entity active in its hierarchy.
	bool InLayerMask(uint32_t mask, EntityId entity) const;
	void ResetParticleSystems();

	std::vector<EntityId> m_ScriptSnapshot;
	std::array<std::unique_ptr<SceneSystemState>, size_t(SceneSystemSlot::Count)> m_SystemStates;
};

// False as soon as the entity or an ancestor has IDComponent Active false.
bool ActiveInHierarchy(const EntityRegistry& registry, EntityId entity);

template<> void Scene::AfterComponentAdded<CameraComponent>(const Entity&, CameraComponent&);
template<> void Scene::AfterComponentAdded<FoliageComponent>(const Entity&, FoliageComponent&);
template<> void Scene::AfterComponentAdded<ParticleSystemComponent>(const Entity&, ParticleSystemComponent&);
template<> void Scene::AfterComponentAdded<Rigidbody2DComponent>(const Entity&, Rigidbody2DComponent&);
template<> void Scene::AfterComponentAdded<Rigidbody3DComponent>(const Entity&, Rigidbody3DComponent&);
template<> void Scene::AfterComponentAdded<SpriteAnimationComponent>(const Entity&, SpriteAnimationComponent&);
template<> void Scene::AfterComponentAdded<UIButtonComponent>(const Entity&, UIButtonComponent&);
template<> void Scene::AfterComponentAdded<UISliderComponent>(const Entity&, UISliderComponent&);
template<> void Scene::AfterComponentAdded<UIToggleComponent>(const Entity&, UIToggleComponent&);
template<> void Scene::AfterComponentAdded<UIInteractableComponent>(const Entity&, UIInteractableComponent&);
template<> void Scene::AfterComponentAdded<UIContentSizeFitterComponent>(const Entity&, UIContentSizeFitterComponent&);
template<> void Scene::AfterComponentAdded<UIImageComponent>(const Entity&, UIImageComponent&);
template<> void Scene::AfterComponentAdded<UILayoutElementComponent>(const Entity&, UILayoutElementComponent&);
template<> void Scene::AfterComponentAdded<UILayoutGroupComponent>(const Entity&, UILayoutGroupComponent&);
template<> void Scene::AfterComponentAdded<UIRectMask2DComponent>(const Entity&, UIRectMask2DComponent&);
template<> void Scene::AfterComponentAdded<UIScrollRectComponent>(const Entity&, UIScrollRectComponent&);
template<> void Scene::AfterComponentAdded<UITextComponent>(const Entity&, UITextComponent&);
template<> void Scene::AfterComponentAdded<UIInputFieldComponent>(const Entity&, UIInputFieldComponent&);

}
