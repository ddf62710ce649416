/*
 * Checks how components travel between entities, mostly across two scenes. CopyRegistryComponents
 * copies stored values and adds nothing else, while Scene::CopyEntityComponents also applies rules
 * that depend on the scene, such as adding companions, fitting a camera to the viewport and
 * marking new bodies as pending. Both leave identity, tag, flags and the prefab link alone;
 * CopyEntityTag and CopyEntityFlags carry the tag and the flags. Where a test needs a source
 * without the additions of AddComponent, it emplaces straight into the registry.
 */
#include "Scene/ComponentCopy.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneSystems/ScenePhysics.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {

	// Members initialise in declaration order, so both scenes exist before entities are created in
	// them. The registries are separate, so a handle from one scene has no meaning in the other.
	struct CopyFixture : testing::Test
	{
		Ref<Scene> From = Ref<Scene>::Create();
		Ref<Scene> To = Ref<Scene>::Create();
		Entity Source = From->CreateEntity("Source");
		Entity Destination = To->CreateEntity("Destination");
	};

}

TEST_F(CopyFixture, TransformAloneIsCopiedWholeAndIdentityStays)
{
	Entity child = From->CreateEntity("Child");
	child.SetParentRaw(Source);
	Source.GetComponent<TransformComponent>().Translation = glm::vec3(1.0f, 2.0f, 3.0f);
	Source.AddComponent<TagComponent>("Enemy");
	const UUID destinationID = Destination.GetUUID();

	Scene::CopyEntityComponents(Destination, Source);

	const TransformComponent& copied = Destination.GetComponent<TransformComponent>();
	EXPECT_EQ(copied.Translation, glm::vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(copied.OwningScene, From.Raw()); // callers fix the links
	// The expected handle belongs to the From scene: the copied list is still in the source's
	// terms, and the child itself was not copied into To.
	EXPECT_EQ(copied.Children, std::vector<EntityId>{ child.GetHandle() });
	EXPECT_EQ(Destination.GetUUID(), destinationID);
	EXPECT_EQ(Destination.GetName(), "Destination");
	EXPECT_FALSE(Destination.HasComponent<TagComponent>());
	EXPECT_FALSE(Destination.HasComponent<SpriteComponent>());
}

TEST_F(CopyFixture, OverwritesWhatBothHaveAndKeepsWhatOnlyTheDestinationHas)
{
	Source.AddComponent<SpriteComponent>().Color = glm::vec4(0.25f);
	Destination.AddComponent<SpriteComponent>().Color = glm::vec4(0.75f);
	Destination.AddComponent<CircleComponent>().Thickness = 0.3f;

	for (bool withRules : { true, false })
	{
		if (withRules)
			Scene::CopyEntityComponents(Destination, Source);
		else
			CopyRegistryComponents(To->Registry, Destination.GetHandle(), From->Registry, Source.GetHandle());
		EXPECT_EQ(Destination.GetComponent<SpriteComponent>().Color, glm::vec4(0.25f)) << withRules;
		ASSERT_TRUE(Destination.HasComponent<CircleComponent>()) << withRules;
		EXPECT_FLOAT_EQ(Destination.GetComponent<CircleComponent>().Thickness, 0.3f);
	}
}

TEST_F(CopyFixture, OverwriteNotifiesUpdateAndAdditionConstruct)
{
	Source.AddComponent<SpriteComponent>();
	Source.AddComponent<CircleComponent>();
	Destination.AddComponent<SpriteComponent>();
	int updates = 0;
	int constructs = 0;
	// Connected after the destination's sprite was added, so the counters see only what the copy
	// does: one sprite replaced, one circle newly made.
	To->Registry.OnUpdate<SpriteComponent>().Connect([&](EntityRegistry&, EntityId) { ++updates; });
	To->Registry.OnConstruct<CircleComponent>().Connect([&](EntityRegistry&, EntityId) { ++constructs; });

	Scene::CopyEntityComponents(Destination, Source);
	EXPECT_EQ(updates, 1);
	EXPECT_EQ(constructs, 1);
}

TEST_F(CopyFixture, SpriteAnimationWithoutASpriteGetsADefaultOnlyThroughTheRules)
{
	Source.AddComponent<SpriteAnimationComponent>().Columns = 4;
	ASSERT_TRUE(Source.HasComponent<SpriteComponent>()); // the rule made it on the source too
	// Taking the sprite away leaves an animation alone on the source, a state AddComponent does
	// not produce, so a sprite on the destination must come from the copy's rule.
	From->Registry.Remove<SpriteComponent>(Source.GetHandle());

	Scene::CopyEntityComponents(Destination, Source);
	EXPECT_EQ(Destination.GetComponent<SpriteAnimationComponent>().Columns, 4);
	ASSERT_TRUE(Destination.HasComponent<SpriteComponent>());
	EXPECT_EQ(Destination.GetComponent<SpriteComponent>().Color, glm::vec4(1.0f));

	Entity raw = To->CreateEntity("Raw");
	CopyRegistryComponents(To->Registry, raw.GetHandle(), From->Registry, Source.GetHandle());
	EXPECT_TRUE(raw.HasComponent<SpriteAnimationComponent>());
	EXPECT_FALSE(raw.HasComponent<SpriteComponent>());

	// With both on the source its own sprite is copied.
	From->Registry.Emplace<SpriteComponent>(Source.GetHandle()).Color = glm::vec4(0.5f);
	Entity both = To->CreateEntity("Both");
	Scene::CopyEntityComponents(both, Source);
	EXPECT_EQ(both.GetComponent<SpriteComponent>().Color, glm::vec4(0.5f));
}

TEST_F(CopyFixture, InputFieldBringsItsCompanions)
{
	// Emplaced directly so that the source has no companions; the four expected below are then
	// made by the copy.
	From->Registry.Emplace<UIInputFieldComponent>(Source.GetHandle());

	Scene::CopyEntityComponents(Destination, Source);
	EXPECT_TRUE(Destination.HasComponent<UIInputFieldComponent>());
	EXPECT_TRUE(Destination.HasComponent<RectTransformComponent>());
	EXPECT_TRUE(Destination.HasComponent<UIInteractableComponent>());
	EXPECT_TRUE(Destination.HasComponent<UIImageComponent>());
	ASSERT_TRUE(Destination.HasComponent<UITextComponent>());
	EXPECT_EQ(Destination.GetComponent<UITextComponent>().Text, "New Text");
}

TEST_F(CopyFixture, CameraIntoAZeroViewportKeepsItsProjection)
{
	From->OnViewportResize(1600, 900);
	Source.AddComponent<CameraComponent>();
	const glm::mat4 projection = Source.GetComponent<CameraComponent>().Camera.GetProjection();

	Scene::CopyEntityComponents(Destination, Source);
	// To has not been resized yet, so it offers no aspect ratio to fit. A division by a zero
	// height would ruin the matrix, and the source's projection is kept instead.
	EXPECT_EQ(Destination.GetComponent<CameraComponent>().Camera.GetProjection(), projection);

	// Once the target scene has a size, the copy is fitted to it: 400 / 400 gives 1, not the
	// source scene's 1600 / 900, about 1.78.
	To->OnViewportResize(400, 400);
	Entity sized = To->CreateEntity("Sized");
	Scene::CopyEntityComponents(sized, Source);
	EXPECT_FLOAT_EQ(sized.GetComponent<CameraComponent>().Camera.AspectRatio, 1.0f);
}

TEST_F(CopyFixture, RigidBodiesArePendingOnlyInARunningScene)
{
	From->Registry.Emplace<Rigidbody2DComponent>(Source.GetHandle());
	Scene::CopyEntityComponents(Destination, Source);
	EXPECT_FALSE(ScenePhysics::State(*To).NewRigidBodiesPending);

	Ref<Scene> running = Ref<Scene>::Create();
	running->IsRunning = true;
	for (bool is3D : { false, true })
	{
		// Reset on each pass, or the flag set by the 2D body would let the 3D pass succeed by
		// itself.
		ScenePhysics::State(*running).NewRigidBodiesPending = false;
		Entity source = From->CreateEntity("Body");
		if (is3D)
			From->Registry.Emplace<Rigidbody3DComponent>(source.GetHandle());
		else
			From->Registry.Emplace<Rigidbody2DComponent>(source.GetHandle());
		Scene::CopyEntityComponents(running->CreateEntity("Copy"), source);
		EXPECT_TRUE(ScenePhysics::State(*running).NewRigidBodiesPending) << is3D;
	}
	running->IsRunning = false;
}

TEST_F(CopyFixture, TagAndFlagsMoveOnlyThroughTheirOwnCopies)
{
	Source.AddComponent<TagComponent>("Player");
	Source.AddComponent<PrefabInstanceComponent>().SourceRoot = 7;
	IDComponent& flags = Source.GetComponent<IDComponent>();
	flags.Layer = 5;
	flags.Active = false;
	flags.DontDestroyOnLoad = true;
	const UUID destinationID = Destination.GetUUID();

	Scene::CopyEntityComponents(Destination, Source);
	// Run after the copy with rules so that one set of checks covers both functions: neither may
	// bring the tag, the prefab link or the layer.
	CopyRegistryComponents(To->Registry, Destination.GetHandle(), From->Registry, Source.GetHandle());
	EXPECT_FALSE(Destination.HasComponent<TagComponent>());
	EXPECT_FALSE(Destination.HasComponent<PrefabInstanceComponent>());
	EXPECT_EQ(Destination.GetComponent<IDComponent>().Layer, 0u);

	CopyEntityTag(Destination, Source);
	CopyEntityFlags(Destination, Source);
	EXPECT_EQ(Destination.GetComponent<TagComponent>().Tag, "Player");
	const IDComponent& copied = Destination.GetComponent<IDComponent>();
	// The flags share IDComponent with the UUID, so CopyEntityFlags has to pick fields; assigning
	// the whole component would give two entities one identity.
	EXPECT_EQ(copied.ID, destinationID);
	EXPECT_EQ(copied.Layer, 5u);
	EXPECT_FALSE(copied.Active);
	EXPECT_TRUE(copied.DontDestroyOnLoad);

	// A source without a tag leaves the destination's.
	Entity untagged = From->CreateEntity("Untagged");
	CopyEntityTag(Destination, untagged);
	EXPECT_EQ(Destination.GetComponent<TagComponent>().Tag, "Player");
	EXPECT_FALSE(From->Registry.Has<PrefabInstanceComponent>(untagged.GetHandle()));
}

TEST_F(CopyFixture, CopiesAreValuesNotShares)
{
	From->Registry.Emplace<ScriptComponent>(Source.GetHandle()).AttachedEntityScripts.push_back({ "Game.Player", true });
	Scene::CopyEntityComponents(Destination, Source);
	Source.GetComponent<ScriptComponent>().AttachedEntityScripts[0].Name = "Game.Changed";
	ASSERT_EQ(Destination.GetComponent<ScriptComponent>().AttachedEntityScripts.size(), 1u);
	EXPECT_EQ(Destination.GetComponent<ScriptComponent>().AttachedEntityScripts[0].Name, "Game.Player");

	// Within one scene, onto another entity of the same pools.
	Entity sibling = From->CreateEntity("Sibling");
	// Source and target use the same pool here, and adding to a pool can move its elements, so the
	// copy must not read through a stale source reference.
	Scene::CopyEntityComponents(sibling, Source);
	EXPECT_EQ(sibling.GetComponent<ScriptComponent>().AttachedEntityScripts[0].Name, "Game.Changed");
	EXPECT_EQ(Source.GetComponent<ScriptComponent>().AttachedEntityScripts[0].Name, "Game.Changed");
}
