/*
 * Exercises the life of a scene: its defaults, entity creation and lookup, parent links, activity,
 * companion components, rules that apply while it runs, and teardown. No simulation is started
 * here; tests that depend on the running state set IsRunning by hand and write body ids straight
 * into components. Destruction is then observed through the recording physics doubles, which are
 * declared ahead of the scene so that they are still alive when its destructor calls them. Entity
 * handles hold a counted reference to their scene, so it lives until the last one is gone.
 */
#include "SceneTestSupport.h"

#include "Core/Allocator.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneEvents.h"
#include "SceneSystems/ScenePhysics.h"
#include "SceneSystems/ScenePhysics2D.h"
#include "SceneSystems/ScenePhysics3D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zelvane;
using namespace Zelvane::Testing;

TEST(Scene, NewSceneDefaults)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	EXPECT_EQ(scene->Registry.AliveCount(), 0u);
	EXPECT_EQ(scene->GetAssetType(), AssetType::None);
	EXPECT_EQ(uint64_t(scene->Handle), 0u);
	EXPECT_EQ(scene->ViewportWidth, 0u);
	EXPECT_EQ(scene->ViewportHeight, 0u);
	EXPECT_FALSE(scene->IsRunning);
	EXPECT_EQ(ScenePhysics2D::GetWorld(*scene), 0u);
	EXPECT_EQ(ScenePhysics3D::GetWorld(*scene), nullptr);
	EXPECT_EQ(scene->UI.HoveredEntity, NullEntity);
	EXPECT_EQ(scene->UI.Pointer.Position, glm::vec2(-1.0f));
	// All 32 bits are set, so a new scene renders and shadows every layer.
	EXPECT_EQ(scene->RenderLayerMask, 0xFFFFFFFFu);
	EXPECT_EQ(scene->ShadowLayerMask, 0xFFFFFFFFu);
	EXPECT_FALSE(scene->EditorCamera.Present);
	EXPECT_EQ(scene->EditorCamera.Distance, 10.0f);
	EXPECT_EQ(scene->Environment.Intensity, 1.0f);
	EXPECT_TRUE(scene->Gizmos.Grid && scene->Gizmos.LightGizmos && scene->Gizmos.CameraGizmos && scene->Gizmos.AudioGizmos);

	const PostProcessSettings& post = scene->PostProcess;
	// Pairs of actual and expected value let one loop compare them all. A failure prints the index
	// counted from 0, so "post-process value 15" is SSAORadius.
	const std::vector<std::pair<float, float>> values = {
		{ post.BloomThreshold, 1.0f }, { post.BloomKnee, 0.5f }, { post.BloomIntensity, 0.6f }, { post.Exposure, 1.0f },
		{ post.VignetteIntensity, 0.0f }, { post.VignetteRadius, 0.75f }, { post.VignetteSoftness, 0.5f },
		{ post.Saturation, 1.0f }, { post.Contrast, 1.0f }, { post.Temperature, 0.0f }, { post.Tint, 0.0f },
		{ post.DoFFocusDistance, 10.0f }, { post.DoFFocusRange, 5.0f }, { post.DoFMaxBlur, 0.0f },
		{ post.MotionBlurStrength, 0.0f }, { post.SSAORadius, 0.5f }, { post.SSAOBias, 0.025f },
		{ post.SSAOIntensity, 1.0f }, { post.SSAOPower, 1.5f },
	};
	for (size_t i = 0; i < values.size(); ++i)
		EXPECT_FLOAT_EQ(values[i].first, values[i].second) << "post-process value " << i;
	EXPECT_EQ(post.TonemapMode, 0);
	EXPECT_EQ(post.MotionBlurSamples, 8);
	EXPECT_FALSE(post.SSAO);
	EXPECT_EQ(post.ColorFilter, glm::vec3(1.0f));
}

TEST(Scene, StartEventCarriesTheScene)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	SceneStartEvent event(scene);
	EXPECT_EQ(event.GetEventType(), EventType::SceneStart);
	// Pins the raw number as well as the enumerator, so a change that shifts the enum's values
	// fails here even though the check above still passes.
	EXPECT_EQ(int(event.GetEventType()), 18);
	EXPECT_EQ(event.GetCategoryFlags(), 32);
	EXPECT_EQ(std::string(event.GetName()), "SceneStart");
	EXPECT_EQ(event.ToString(), "SceneStartEvent: ");
	EXPECT_EQ(event.GetScene().Raw(), scene.Raw());
}

TEST(Scene, CreatedEntitiesHaveIdentityNameAndTransform)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity entity = scene->CreateEntityWithId(UUID(42));
	EXPECT_EQ(entity.GetName(), "Entity");
	EXPECT_EQ(uint64_t(entity.GetUUID()), 42u);
	const IDComponent& id = entity.GetComponent<IDComponent>();
	EXPECT_EQ(id.Layer, 0u);
	EXPECT_TRUE(id.Active);
	EXPECT_FALSE(id.DontDestroyOnLoad);
	const TransformComponent& transform = entity.GetComponent<TransformComponent>();
	EXPECT_EQ(transform.Translation, glm::vec3(0.0f));
	EXPECT_EQ(transform.Rotation, glm::vec3(0.0f));
	EXPECT_EQ(transform.Scale, glm::vec3(1.0f));
	EXPECT_EQ(transform.Parent, NullEntity);
	EXPECT_TRUE(transform.Children.empty());
	EXPECT_EQ(transform.OwningScene, scene.Raw());
	EXPECT_EQ(scene->CreateEntity("Named").GetName(), "Named");
	EXPECT_EQ(scene->GetEntityByUUID(UUID(42)).GetHandle(), entity.GetHandle());
}

TEST(Scene, DuplicateUUIDIsReportedOnceAndTheNewerEntityWins)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	LogCapture console(Log::GetConsoleLogger());
	Entity first = scene->CreateEntityWithId(UUID(7), "First");
	// The empty name falls back to "Entity", which is how the expected message below comes to name
	// this one.
	Entity second = scene->CreateEntityWithId(UUID(7), "");
	EXPECT_EQ(console.CountStartingWith("[Scene] Entity id 7 is used more than once (by 'First' and 'Entity'). They will be merged and one will lose its components; give each entity its own id."), 1u);
	// Despite the wording of the message, both entities stay alive in the registry. Only the
	// lookup by id changes hands, from the first to the second.
	EXPECT_EQ(scene->Registry.AliveCount(), 2u);
	EXPECT_EQ(scene->GetEntityByUUID(UUID(7)).GetHandle(), second.GetHandle());

	// Destroying the older one leaves the newer one reachable by the id.
	scene->DestroyEntity(first);
	// Dropping an id must depend on which entity it currently points to. Erasing id 7 just because
	// the destroyed entity carried it would make the second entity unreachable.
	EXPECT_EQ(scene->GetEntityByUUID(UUID(7)).GetHandle(), second.GetHandle());
}

TEST(Scene, DestroyingASubtreeGoesChildrenFirstAndUnlinksIt)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity root = scene->CreateEntityWithId(UUID(1), "Root");
	Entity parent = scene->CreateEntityWithId(UUID(2), "Parent");
	Entity childA = scene->CreateEntityWithId(UUID(3), "A");
	Entity childB = scene->CreateEntityWithId(UUID(4), "B");
	Entity sibling = scene->CreateEntityWithId(UUID(5), "Sibling");
	parent.SetParentRaw(root);
	sibling.SetParentRaw(root);
	childA.SetParentRaw(parent);
	childB.SetParentRaw(parent);
	// Gives one child a component from a further pool, so the test can check below that destroying
	// the parent empties that pool too.
	childA.AddComponent<ScriptComponent>();

	std::vector<std::string> order;
	// Pools go newest first, so the name is still there when the transform goes.
	scene->Registry.OnDestroy<TransformComponent>().Connect([&](EntityRegistry& registry, EntityId entity) {
		order.push_back(registry.Get<NameComponent>(entity).Name);
	});
	scene->DestroyEntity(parent);

	// Siblings go in the order they were attached, A before B, and the parent goes after both.
	EXPECT_EQ(order, (std::vector<std::string>{ "A", "B", "Parent" }));
	for (uint64_t id : { 2u, 3u, 4u })
		EXPECT_TRUE(scene->GetEntityByUUID(UUID(id)).IsNull()) << id;
	// The surviving root must lose its link to the destroyed parent, or its child list would hold
	// a dead id.
	EXPECT_EQ(root.GetComponent<TransformComponent>().Children, (std::vector<EntityId>{ sibling.GetHandle() }));
	EXPECT_FALSE(scene->Registry.Valid(childA.GetHandle()));
	EXPECT_EQ(scene->Registry.GetPool<ScriptComponent>()->Size(), 0u);
	// Five were created and three destroyed, which leaves Root and Sibling.
	EXPECT_EQ(scene->Registry.AliveCount(), 2u);
}

TEST(Scene, LookupsAnswerTheNullEntity)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity missing = scene->GetEntityByUUID(UUID(99));
	EXPECT_EQ(missing.GetHandle(), NullEntity);
	// A failed lookup carries no scene, so callers must test the result before they go through
	// GetScene().
	EXPECT_EQ(missing.GetScene(), nullptr);
	EXPECT_FALSE(missing);
	EXPECT_TRUE(scene->GetEntityByName("Nobody").IsNull());
}

TEST(Scene, EqualNamesResolveToTheOneNearerThePoolEnd)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity older = scene->CreateEntity("Twin");
	Entity other = scene->CreateEntity("Other");
	Entity newer = scene->CreateEntity("Twin");
	EXPECT_EQ(scene->GetEntityByName("Twin").GetHandle(), newer.GetHandle());
	// Names are compared exactly: neither a different case nor a trailing space matches.
	EXPECT_TRUE(scene->GetEntityByName("twin").IsNull());
	EXPECT_TRUE(scene->GetEntityByName("Twin ").IsNull());

	// Removing "Other" moves "Twin" (newer) into its slot, so the older one is now last.
	scene->DestroyEntity(other);
	// The pool goes from older, Other, newer to older, newer. The newer twin still sits nearest
	// the end and answers, and the older one comes up only once the newer is destroyed.
	EXPECT_EQ(scene->GetEntityByName("Twin").GetHandle(), newer.GetHandle());
	scene->DestroyEntity(newer);
	EXPECT_EQ(scene->GetEntityByName("Twin").GetHandle(), older.GetHandle());
}

TEST(Scene, ActivityFollowsTheAncestors)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	// Three levels are needed: a check that looked only at the direct parent would pass with two
	// and miss the inactive grandparent.
	Entity grandparent = scene->CreateEntity("G");
	Entity parent = scene->CreateEntity("P");
	Entity child = scene->CreateEntity("C");
	parent.SetParentRaw(grandparent);
	child.SetParentRaw(parent);
	EXPECT_TRUE(scene->IsActiveInHierarchy(child.GetHandle()));
	scene->SetEntityActive(grandparent.GetHandle(), false);
	// Deactivating an ancestor leaves the child's own flag alone. The effective state is worked
	// out from the chain of parents, so reactivating the ancestor restores the child with nothing
	// to undo.
	EXPECT_TRUE(child.GetComponent<IDComponent>().Active);
	EXPECT_FALSE(scene->IsActiveInHierarchy(child.GetHandle()));
	scene->SetEntityActive(grandparent.GetHandle(), true);
	EXPECT_TRUE(scene->IsActiveInHierarchy(child.GetHandle()));

	// A dead id counts as active; so does the null id.
	EntityId dead = child.GetHandle();
	scene->DestroyEntity(child);
	EXPECT_TRUE(scene->IsActiveInHierarchy(dead));
	EXPECT_TRUE(scene->IsActiveInHierarchy(NullEntity));
}

TEST(Scene, LayersCountModulo32)
{
	// Layer 37 wraps to 37 - 32 = 5, so it is bit 5 of the mask that decides.
	EXPECT_TRUE(IsLayerInMask(1u << 5, 37));
	EXPECT_FALSE(IsLayerInMask(1u << 6, 37));
	EXPECT_TRUE(IsLayerInMask(1u, 0));
}

TEST(Scene, AfterAddRulesAddTheirCompanions)
{
	Ref<Scene> scene = Ref<Scene>::Create();

	// An input field pulls in the most companions of the components tried here: a rect, an
	// interactable, an image and a text.
	Entity field = scene->CreateEntity();
	field.AddComponent<UIInputFieldComponent>();
	EXPECT_TRUE(field.HasComponent<RectTransformComponent>());
	EXPECT_TRUE(field.HasComponent<UIInteractableComponent>());
	EXPECT_TRUE(field.HasComponent<UIImageComponent>());
	ASSERT_TRUE(field.HasComponent<UITextComponent>());
	// Companions arrive with usable defaults, here a placeholder text and a 100 x 100 rect.
	EXPECT_EQ(field.GetComponent<UITextComponent>().Text, "New Text");
	EXPECT_EQ(field.GetComponent<RectTransformComponent>().SizeDelta, glm::vec2(100.0f));

	// The unary plus turns each captureless lambda into a plain function pointer. Without it every
	// lambda has a type of its own and the braced list has no common element type to deduce.
	for (auto add : { +[](Entity& e) { e.AddComponent<UIButtonComponent>(); }, +[](Entity& e) { e.AddComponent<UISliderComponent>(); },
	                  +[](Entity& e) { e.AddComponent<UIToggleComponent>(); } })
	{
		Entity control = scene->CreateEntity();
		add(control);
		EXPECT_TRUE(control.HasComponent<RectTransformComponent>() && control.HasComponent<UIInteractableComponent>());
	}
	for (auto add : { +[](Entity& e) { e.AddComponent<UIInteractableComponent>(); }, +[](Entity& e) { e.AddComponent<UIContentSizeFitterComponent>(); },
	                  +[](Entity& e) { e.AddComponent<UIImageComponent>(); }, +[](Entity& e) { e.AddComponent<UILayoutElementComponent>(); },
	                  +[](Entity& e) { e.AddComponent<UILayoutGroupComponent>(); }, +[](Entity& e) { e.AddComponent<UIRectMask2DComponent>(); },
	                  +[](Entity& e) { e.AddComponent<UIScrollRectComponent>(); }, +[](Entity& e) { e.AddComponent<UITextComponent>(); } })
	{
		// A fresh entity each time, so a rect left by an earlier component cannot satisfy the
		// check.
		Entity element = scene->CreateEntity();
		add(element);
		EXPECT_TRUE(element.HasComponent<RectTransformComponent>());
	}
	// The opposite case: these must not drag in an interactable or a text, however much their
	// names suggest a control.
	for (auto add : { +[](Entity& e) { e.AddComponent<CanvasComponent>(); }, +[](Entity& e) { e.AddComponent<UIScrollbarComponent>(); },
	                  +[](Entity& e) { e.AddComponent<UIDropdownComponent>(); }, +[](Entity& e) { e.AddComponent<RectTransformComponent>(); } })
	{
		Entity plain = scene->CreateEntity();
		add(plain);
		EXPECT_FALSE(plain.HasComponent<UIInteractableComponent>());
		EXPECT_FALSE(plain.HasComponent<UITextComponent>());
	}
	Entity canvas = scene->CreateEntity();
	canvas.AddComponent<CanvasComponent>();
	// A canvas does not even bring a rect, unlike the elements in the loop before last.
	EXPECT_FALSE(canvas.HasComponent<RectTransformComponent>());

	Entity foliage = scene->CreateEntity();
	foliage.AddComponent<FoliageComponent>();
	EXPECT_TRUE(foliage.HasComponent<TerrainComponent>());
	Entity terrain = scene->CreateEntity();
	// Sets a value first, to show that the foliage rule keeps a terrain that is already there.
	// Replacing it would put the default friction back.
	terrain.AddComponent<TerrainComponent>().Friction = 0.9f;
	terrain.AddComponent<FoliageComponent>();
	EXPECT_EQ(terrain.GetComponent<TerrainComponent>().Friction, 0.9f);

	Entity sprite = scene->CreateEntity();
	sprite.AddComponent<SpriteAnimationComponent>();
	ASSERT_TRUE(sprite.HasComponent<SpriteComponent>());
	// The added sprite starts out showing its whole texture, from (0, 0) to (1, 1).
	EXPECT_EQ(sprite.GetComponent<SpriteComponent>().UVRect, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
	Entity tinted = scene->CreateEntity();
	// Same rule as for the terrain: an existing sprite keeps its colour when the animation is
	// added.
	tinted.AddComponent<SpriteComponent>().Color = glm::vec4(0.5f);
	tinted.AddComponent<SpriteAnimationComponent>();
	EXPECT_EQ(tinted.GetComponent<SpriteComponent>().Color, glm::vec4(0.5f));
}

TEST(Scene, NewCamerasTakeTheSceneViewport)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	// Before the first resize the viewport is 0 x 0 and has no ratio to give, so the camera stays
	// at 0.
	EXPECT_EQ(scene->CreateEntity().AddComponent<CameraComponent>().Camera.AspectRatio, 0.0f);
	scene->OnViewportResize(1280, 720);
	// 1280 / 720 = 1.7777778, taken at the moment the component is added.
	EXPECT_FLOAT_EQ(scene->CreateEntity().AddComponent<CameraComponent>().Camera.AspectRatio, 1.7777778f);
}

TEST(Scene, RuntimeRulesFollowIsRunning)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity entity = scene->CreateEntity();
	entity.AddComponent<Rigidbody2DComponent>();
	entity.AddComponent<Rigidbody3DComponent>();
	// Adding bodies to a stopped scene leaves the flag down, for 2D and 3D alike.
	EXPECT_FALSE(ScenePhysics::State(*scene).NewRigidBodiesPending);
	EXPECT_FALSE(entity.AddComponent<ParticleSystemComponent>().Playing);

	scene->IsRunning = true;
	// Get-or-add of a component the entity has runs no rule.
	entity.AddComponent<Rigidbody2DComponent>();
	EXPECT_FALSE(ScenePhysics::State(*scene).NewRigidBodiesPending);
	scene->CreateEntity().AddComponent<Rigidbody2DComponent>();
	EXPECT_TRUE(ScenePhysics::State(*scene).NewRigidBodiesPending);
	// The flag is shared by both kinds of body. Without clearing it, the 3D check below would pass
	// on what the 2D body left behind.
	ScenePhysics::State(*scene).NewRigidBodiesPending = false;
	scene->CreateEntity().AddComponent<Rigidbody3DComponent>();
	EXPECT_TRUE(ScenePhysics::State(*scene).NewRigidBodiesPending);
	EXPECT_TRUE(scene->CreateEntity().AddComponent<ParticleSystemComponent>().Playing);
	scene->IsRunning = false;
}

TEST(Scene, GetOrAddKeepsValuesAndAddOrReplaceOverwrites)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity entity = scene->CreateEntityWithId(UUID(5));
	// The entity already has an id component, so the argument 6 is ignored and the existing one
	// comes back with 5.
	EXPECT_EQ(uint64_t(entity.AddComponent<IDComponent>(UUID(6)).ID), 5u);
	entity.AddComponent<TagComponent>("first");
	EXPECT_EQ(entity.AddComponent<TagComponent>("second").Tag, "first");

	PointLightComponent light;
	light.Range = 3.0f;
	entity.AddComponent<PointLightComponent>().Intensity = 9.0f;
	const PointLightComponent& replaced = entity.AddOrReplaceComponent(light);
	EXPECT_EQ(replaced.Range, 3.0f);
	// Replacement overwrites the whole component and merges nothing: the 9 set above is gone and
	// the default intensity of 1 from the new light takes its place.
	EXPECT_EQ(replaced.Intensity, 1.0f);

	// The rule runs on replacement too.
	scene->IsRunning = true;
	entity.AddComponent<Rigidbody3DComponent>();
	// The add just above raised the flag, so it is cleared to let the replacement prove that it
	// raises it again.
	ScenePhysics::State(*scene).NewRigidBodiesPending = false;
	Rigidbody3DComponent body;
	body.Type = 1;
	EXPECT_EQ(entity.AddOrReplaceComponent(body).Type, 1);
	EXPECT_TRUE(ScenePhysics::State(*scene).NewRigidBodiesPending);
	scene->IsRunning = false;
}

TEST(Scene, QueriesCreateNoPool)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity entity = scene->CreateEntity();
	// Counted after the entity exists, since creating one already sets up pools for its own
	// components.
	const size_t pools = scene->Registry.PoolCount();
	// Asking must not build a pool as a side effect, so a missing pool has to be treated as "no
	// such component".
	EXPECT_FALSE(entity.HasComponent<GridComponent>());
	EXPECT_EQ(scene->Registry.GetPool<GridComponent>(), nullptr);
	EXPECT_EQ(scene->Registry.PoolCount(), pools);
}

TEST(Scene, DestroyInARunningSceneRemovesBodiesOfEveryKind)
{
	RecordingPhysics2D worlds2D;
	worlds2D.Valid = { 11, 12 };
	// Declared outside the block because it is read after the scene, and the world it owns, are
	// gone.
	PhysicsWorldCalls calls;
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		ScenePhysics::State(*scene).World3D = std::make_unique<RecordingPhysicsWorld>(calls);
		scene->IsRunning = true;
		Entity entity = scene->CreateEntity();
		// Every id here is different, so the recorded lists show which component each call came
		// from.
		entity.AddComponent<Rigidbody2DComponent>().RuntimeBody = 11;
		entity.AddComponent<TilemapComponent>().RuntimeBody = 12;
		entity.AddComponent<Rigidbody3DComponent>().BodyID = 3;
		entity.AddComponent<TerrainComponent>().BodyID = 4;
		entity.AddComponent<CharacterController3DComponent>().CharacterIndex = 2;
		entity.AddComponent<AudioSourceComponent>();
		Entity stale = scene->CreateEntity();
		stale.AddComponent<Rigidbody2DComponent>().RuntimeBody = 13; // no longer valid in the world

		scene->DestroyEntity(entity);
		scene->DestroyEntity(stale);
		// Body 13 is missing because the backend reports it as not valid, and an id like that must
		// not be destroyed.
		EXPECT_EQ(worlds2D.DestroyedBodies, (std::vector<uint64_t>{ 11, 12 }));
		EXPECT_EQ(calls.DestroyedBodies, (std::vector<int32_t>{ 3, 4 }));
		// A character is switched off by its index and does not appear among the destroyed bodies.
		EXPECT_EQ(calls.DisabledCharacters, (std::vector<int32_t>{ 2 }));
		// The scene is marked as stopped while its 3D world is still in place, so the shutdown
		// counted below comes from the destructor alone.
		scene->IsRunning = false;
	}
	// The destructor shuts the leftover 3D world down.
	EXPECT_EQ(calls.Shutdowns, 1);
}

TEST(Scene, StoppedSceneLeavesTwoDimensionalBodiesAlone)
{
	RecordingPhysics2D worlds2D;
	// Body 11 is reported as valid, so the stopped state is the only thing that keeps it from
	// being destroyed.
	worlds2D.Valid = { 11 };
	Ref<Scene> scene = Ref<Scene>::Create();
	Entity entity = scene->CreateEntity();
	entity.AddComponent<Rigidbody2DComponent>().RuntimeBody = 11;
	scene->DestroyEntity(entity);
	EXPECT_TRUE(worlds2D.DestroyedBodies.empty());
}

TEST(Scene, DestructorFreesALeftoverTwoDimensionalWorld)
{
	RecordingPhysics2D worlds2D;
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		ScenePhysics::State(*scene).World2D = 5;
	}
	EXPECT_EQ(worlds2D.DestroyedWorlds, (std::vector<uint32_t>{ 5 }));
	{
		// This scene never gets a world. Its id stays 0, which means none, and the destructor must
		// not ask the backend to destroy it.
		Ref<Scene> scene = Ref<Scene>::Create();
	}
	EXPECT_EQ(worlds2D.DestroyedWorlds.size(), 1u);
}

TEST(Scene, EntityHandlesKeepTheirSceneAlive)
{
	Entity entity;
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		entity = scene->CreateEntity("Kept");
	}
	// The local reference is gone, so the one remaining count belongs to the handle.
	EXPECT_EQ(entity.GetScene()->GetRefCount(), 1u);
	EXPECT_EQ(entity.GetName(), "Kept");
}

TEST(Scene, EntityCreationIsCountedAsEntityMemory)
{
	Ref<Scene> scene = Ref<Scene>::Create();
	// Sets a known category first, so the last check can show that creating an entity puts the
	// caller's category back.
	Allocator::SetCurrentCategory(MemoryCategoryGeneral);
	// The total is shared by the whole process, so only its growth from here on means something.
	const uint64_t before = Allocator::GetCategoryStats(MemoryCategoryEntity).TotalAllocated;
	scene->CreateEntity(std::string(200, 'n')); // the name alone needs a block of its own
	EXPECT_GT(Allocator::GetCategoryStats(MemoryCategoryEntity).TotalAllocated, before);
	EXPECT_EQ(Allocator::GetCurrentCategory(), MemoryCategoryGeneral);
}
