/*
 * Creates, finds and destroys the entities of a scene, keeping the registry, EntityMap and the
 * parent and child links in step. Creation gives an entity its id, name and transform before it
 * enters the map; destruction tells the systems first and frees the registry id last, because the
 * steps between still read components. Activity and layer queries climb the parent links. The
 * after-add rules at the end complete a new component with viewport or play state, tell physics
 * about bodies, or add the components it works with.
 */
#include "Scene/Scene.h"

#include "Content/AnimationComponents.h"
#include "Content/ParticleComponents.h"
#include "Content/TerrainComponents.h"
#include "Core/Allocator.h"
#include "Core/Log.h"
#include "Scene/Components/RenderComponents.h"
#include "Scene/Components/UIComponents.h"
#include "Scene/Entity.h"
#include "Scene/SceneSystem.h"
#include "Scene/ScriptFieldOverrides.h"
#include "Physics/PhysicsComponents2D.h"
#include "Physics/PhysicsComponents3D.h"
#include "Renderer/Texture.h"

#include <algorithm>

namespace Zelvane {

Scene::Scene() = default;

Scene::~Scene()
{
	// A scene released without a runtime stop still owns its worlds.
	if (SceneSystem* physics = SceneSystems::Get().Physics)
		physics->OnRuntimeStop(*this);
}

Entity Scene::CreateEntity(const std::string& name)
{
	return CreateEntityWithId(UUID(), name);
}

Entity Scene::CreateEntityWithId(UUID id, const std::string& name)
{
	MemoryCategoryScope category(MemoryCategoryEntity);
	// Both arms yield a std::string value, so a given name is copied, and the reference keeps that
	// temporary alive until the function returns.
	const std::string& entityName = name.empty() ? std::string("Entity") : name;
	if (auto existing = EntityMap.find(id); existing != EntityMap.end())
	{
		const NameComponent* other = Registry.TryGet<NameComponent>(existing->second);
		ZV_CONSOLE_ERROR("[Scene] Entity id {0} is used more than once (by '{1}' and '{2}'). They will be merged and one will lose its components; give each entity its own id.",
			uint64_t(id), other ? other->Name : std::string(), entityName);
	}

	const EntityId handle = Registry.Create();
	// Tested before EntityMap is written, so a full scene leaves the map as it was and the caller
	// gets an empty Entity.
	if (IsNullEntity(handle))
	{
		ZV_CORE_ERROR("[Scene] The scene holds as many entities as it can; '{0}' was not created.", entityName);
		return {};
	}
	Entity entity(handle, Ref<Scene>(this));
	entity.AddComponent<IDComponent>(id);
	entity.AddComponent<NameComponent>().Name = entityName;
	entity.AddComponent<TransformComponent>().OwningScene = this;
	// With a repeated id this replaces the older handle. The older entity stays alive in Registry,
	// but GetEntityByUUID no longer reaches it.
	EntityMap[id] = handle;
	return entity;
}

// Works down the tree and frees on the way back up. For A with child B, the systems hear of A,
// then of B; B leaves the registry first and A last. A handle that is no longer valid is ignored,
// so destroying twice does nothing.
void Scene::DestroyEntity(Entity entity)
{
	const EntityId handle = entity.GetHandle();
	if (!Registry.Valid(handle))
		return;

	const SceneSystems& systems = SceneSystems::Get();
	// Physics is told whether or not the scene runs, scripts and audio only during a run. All of
	// them are told while the entity still has its components and links.
	if (systems.Physics)
		systems.Physics->OnEntityDestroyed(*this, entity);
	if (IsRunning)
	{
		if (systems.Scripts)
			systems.Scripts->OnEntityDestroyed(*this, entity);
		if (systems.Audio)
			systems.Audio->OnEntityDestroyed(*this, entity);
	}

	if (const auto* transform = Registry.TryGet<TransformComponent>(handle))
	{
		// A copy, because each child erases itself from this entity's Children as it goes; walking
		// the live list would skip entries or use invalid iterators.
		const std::vector<EntityId> children = transform->Children;
		for (EntityId child : children)
			DestroyEntity(Entity(child, Ref<Scene>(this)));

		// The children's destruction may have moved the pool; take the component again.
		transform = Registry.TryGet<TransformComponent>(handle);
		if (transform && !IsNullEntity(transform->Parent) && Registry.Valid(transform->Parent))
		{
			if (auto* parent = Registry.TryGet<TransformComponent>(transform->Parent))
			{
				std::erase(parent->Children, handle);
				++HierarchyChanges;
			}
		}
	}

	// With a duplicated id the map names the newer entity; destroying the older keeps that entry,
	// and the script values the id shares.
	if (const auto* id = Registry.TryGet<IDComponent>(handle))
	{
		if (auto entry = EntityMap.find(id->ID); entry != EntityMap.end() && entry->second == handle)
		{
			EntityMap.erase(entry);
			// Outside a run the script values stay stored under the id.
			if (IsRunning)
				ScriptFieldOverrides::Erase(id->ID);
		}
	}

	Registry.Destroy(handle);
}

Entity Scene::GetEntityByUUID(UUID id)
{
	const auto entry = EntityMap.find(id);
	if (entry == EntityMap.end())
		return {};
	return Entity(entry->second, Ref<Scene>(this));
}

Entity Scene::GetEntityByName(const std::string& name)
{
	ComponentPool<NameComponent>* names = Registry.GetPool<NameComponent>();
	if (!names)
		return {};
	// Searches from the last packed position down, so for the names A, B, A the entity at position
	// 2 is returned. Removing a name moves the last one into the gap, so among equal names the
	// result need not be the newest.
	for (size_t i = names->Size(); i-- > 0;)
	{
		if (names->At(i).Name == name)
			return Entity(names->Packed()[i], Ref<Scene>(this));
	}
	return {};
}

// Runs for every scripted entity twice a frame: the pools are fetched once, and an id that is no
// longer alive is in no pool, so the component look-ups alone stop at it.
bool ActiveInHierarchy(const EntityRegistry& registry, EntityId entity)
{
	ComponentPool<IDComponent>* ids = registry.GetPool<IDComponent>();
	ComponentPool<TransformComponent>* transforms = registry.GetPool<TransformComponent>();
	while (!IsNullEntity(entity))
	{
		// An entity without an IDComponent counts as active, and so does one whose chain ends at a
		// missing transform. One inactive ancestor is enough for false. The parent links must not
		// form a cycle, or the walk would not end.
		if (const auto* id = ids ? ids->TryGet(entity) : nullptr; id && !id->Active)
			return false;
		const auto* transform = transforms ? transforms->TryGet(entity) : nullptr;
		if (!transform)
			return true;
		entity = transform->Parent;
	}
	return true;
}

bool Scene::IsActiveInHierarchy(EntityId entity) const
{
	return ActiveInHierarchy(Registry, entity);
}

bool Scene::IsEntityVisible(EntityId entity) const { return InLayerMask(RenderLayerMask, entity); }
bool Scene::ShouldCastShadow(EntityId entity) const { return InLayerMask(ShadowLayerMask, entity); }

bool Scene::InLayerMask(uint32_t mask, EntityId entity) const
{
	const IDComponent* id = Registry.TryGet<IDComponent>(entity);
	const uint32_t layer = id ? id->Layer : 0;
	// The layer is reduced to 0 to 31 because a shift by 32 or more is undefined: layer 35 tests
	// bit 3, mask value 8. The bit test comes first and spares the climb through the parents for
	// entities outside the mask.
	return (mask & (1u << (layer & 31u))) != 0 && IsActiveInHierarchy(entity);
}

void Scene::SetEntityActive(EntityId entity, bool active)
{
	if (auto* id = Registry.TryGet<IDComponent>(entity))
		id->Active = active;
}

void Scene::OnViewportResize(uint32_t width, uint32_t height)
{
	// Stored as well as applied, because cameras added later take their size from these fields.
	ViewportWidth = width;
	ViewportHeight = height;
	Registry.ViewOf<CameraComponent>().Each([&](CameraComponent& camera) {
		if (!camera.FixedAspectRatio)
			camera.Camera.SetViewportSize(width, height);
	});
}

// The first primary camera met in view order wins when several are marked. Without one, the result
// is false and viewProjection is left untouched.
bool Scene::GetPrimaryCameraViewProjection(glm::mat4& viewProjection)
{
	for (EntityId entity : Registry.ViewOf<TransformComponent, CameraComponent>())
	{
		const auto& camera = Registry.Get<CameraComponent>(entity);
		if (!camera.Primary)
			continue;
		const glm::mat4 world = Registry.Get<TransformComponent>(entity).GetWorldTransform();
		// Column vectors are multiplied from the right, so the view matrix acts first and the
		// projection second.
		viewProjection = camera.Camera.GetProjection() * CalculateViewMatrix(world);
		return true;
	}
	return false;
}

// After-add rules.

template<>
void Scene::AfterComponentAdded<CameraComponent>(const Entity&, CameraComponent& component)
{
	// Set even for a camera with a fixed aspect ratio, which later resizes pass over.
	component.Camera.SetViewportSize(ViewportWidth, ViewportHeight);
}

template<>
void Scene::AfterComponentAdded<FoliageComponent>(const Entity& entity, FoliageComponent&)
{
	Entity(entity).AddComponent<TerrainComponent>();
}

template<>
void Scene::AfterComponentAdded<ParticleSystemComponent>(const Entity&, ParticleSystemComponent& component)
{
	// Outside a run, Playing keeps the value it came with.
	if (IsRunning)
		component.Playing = component.PlayOnAwake;
}

namespace {
	// A body added while the scene runs joins its worlds at a later fixed step.
	void RigidBodyAdded(Scene& scene)
	{
		// The call carries only the scene, so the physics system has to find out for itself which
		// entity gained a body. 2D and 3D bodies share this path.
		if (SceneSystem* physics = SceneSystems::Get().Physics; physics && scene.IsRunning)
			physics->OnRigidBodyAdded(scene);
	}
}

template<>
void Scene::AfterComponentAdded<Rigidbody2DComponent>(const Entity&, Rigidbody2DComponent&)
{
	RigidBodyAdded(*this);
}

template<>
void Scene::AfterComponentAdded<Rigidbody3DComponent>(const Entity&, Rigidbody3DComponent&)
{
	RigidBodyAdded(*this);
}

template<>
void Scene::AfterComponentAdded<SpriteAnimationComponent>(const Entity& entity, SpriteAnimationComponent&)
{
	Entity(entity).AddComponent<SpriteComponent>();
}

namespace {
	void AddInteractiveCompanions(const Entity& entity)
	{
		// The copy refers to the same entity, so the companions are added to the one that received
		// the component.
		Entity e(entity);
		e.AddComponent<RectTransformComponent>();
		e.AddComponent<UIInteractableComponent>();
	}
	void AddRectTransform(const Entity& entity)
	{
		Entity(entity).AddComponent<RectTransformComponent>();
	}
}

template<>
void Scene::AfterComponentAdded<UIButtonComponent>(const Entity& entity, UIButtonComponent&) { AddInteractiveCompanions(entity); }
template<>
void Scene::AfterComponentAdded<UISliderComponent>(const Entity& entity, UISliderComponent&) { AddInteractiveCompanions(entity); }
template<>
void Scene::AfterComponentAdded<UIToggleComponent>(const Entity& entity, UIToggleComponent&) { AddInteractiveCompanions(entity); }

template<>
void Scene::AfterComponentAdded<UIInteractableComponent>(const Entity& entity, UIInteractableComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UIContentSizeFitterComponent>(const Entity& entity, UIContentSizeFitterComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UIImageComponent>(const Entity& entity, UIImageComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UILayoutElementComponent>(const Entity& entity, UILayoutElementComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UILayoutGroupComponent>(const Entity& entity, UILayoutGroupComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UIRectMask2DComponent>(const Entity& entity, UIRectMask2DComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UIScrollRectComponent>(const Entity& entity, UIScrollRectComponent&) { AddRectTransform(entity); }
template<>
void Scene::AfterComponentAdded<UITextComponent>(const Entity& entity, UITextComponent&) { AddRectTransform(entity); }

template<>
void Scene::AfterComponentAdded<UIInputFieldComponent>(const Entity& entity, UIInputFieldComponent&)
{
	Entity e(entity);
	// The rect transform goes first because the three components after it have rules of their own
	// that ask for one. AddComponent therefore has to cope with a type the entity already holds.
	e.AddComponent<RectTransformComponent>();
	e.AddComponent<UIInteractableComponent>();
	e.AddComponent<UIImageComponent>();
	e.AddComponent<UITextComponent>();
}

}
