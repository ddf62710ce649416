// The native script calls, called from C++ the way the managed side calls them.
#include "App/Application.h"
#include "Window/InputManager.h"
#include "App/FakeWindow.h"
#include "Window/Window.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Project/Project.h"
#include "Scripting/ScriptBridge.h"
#include "Scripting/ScriptCalls.gen.h"
#include "ScriptTestSupport.h"
#include "support/FakeInputSource.h"
#include "support/HeadlessProject.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/quaternion.hpp>

#include <set>

using namespace Zelvane;
using namespace Zelvane::ScriptCalls;
using ScriptTest::LogCapture;
using ScriptTest::ScriptTestApplication;

namespace {

// Checks the table of native script calls and then the calls themselves, made directly from C++.
// The table tests compare generated rows with a hand-kept list of families, so adding or moving a
// call means changing that list too. The other tests share a fixture that sets up the script
// engine without a host, registers the component types by name and installs a scene as context.
// They act through the calls and check the result in the scene, or change the scene and read
// through the calls. The last tests replace the application behind the calls, and so have to put
// it back.
struct TableRow
{
	const char* Family;
	const char* Operation;
	bool Registered;
};

// Filled at compile time from the generated rows, whose order the first table test relies on.
const TableRow Rows[] = {
#include "Scripting/ScriptCallRows.gen.inc"
};

// Results given to this helper are not freed again by the caller.
std::string Text(Coral::String result) { return Coral::TakeString(result); }

// Starts from -7 so that a call which writes nothing does not look like one that wrote zeros.
glm::vec3 Out3(void (*call)(uint64_t, glm::vec3*), uint64_t id)
{
	glm::vec3 out(-7.0f);
	call(id, &out);
	return out;
}

// The four-component form of Out3, used for colours and for quaternions in x, y, z, w order.
glm::vec4 Out4(void (*call)(uint64_t, glm::vec4*), uint64_t id)
{
	glm::vec4 out(-7.0f);
	call(id, &out);
	return out;
}

// For values that went through matrix or quaternion arithmetic; values that are merely stored are
// compared exactly.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
	EXPECT_NEAR(actual.x, expected.x, 1e-5f);
	EXPECT_NEAR(actual.y, expected.y, 1e-5f);
	EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A script scene without the .NET host: the engine's state exists, no script runs.
class ScriptCallTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ScriptEngine::Init({ "ZelvaneScriptBridge.dll" }); // no host here: state only
		// Calls that take a type name, such as Entity_AddComponent, find their functions in the
		// registries filled here.
		ScriptBridge::RegisterComponents();
		ScriptEngine::SetSceneContext(TheScene);
	}

	void TearDown() override
	{
		ScriptEngine::SetSceneContext(nullptr);
		// Layer names come from the active project, so one left active would change what later
		// tests read.
		Project::SetActive(nullptr);
	}

	// The entity has no parent, so the given translation and scale are its world values as well.
	uint64_t Make(const std::string& name, glm::vec3 translation = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f))
	{
		Entity entity = TheScene->CreateEntity(name);
		entity.GetComponent<TransformComponent>().Translation = translation;
		entity.GetComponent<TransformComponent>().Scale = scale;
		return entity.GetUUID();
	}

	// Searches the fixture's scene and not the script context, so it still works after a test has
	// cleared or switched the context.
	Entity Find(uint64_t id) { return TheScene->GetEntityByUUID(id); }
	// The entity must have a transform. Do not keep the reference across Make, since adding
	// components can move their storage.
	TransformComponent& TransformOf(uint64_t id) { return Find(id).GetComponent<TransformComponent>(); }

	Ref<Scene> TheScene = Ref<Scene>::Create();
};

}

// Each entry claims a run of neighbouring rows. Checking the length, both ends and the family of
// the rows between catches a call that was added, lost or moved across a border.
TEST(ScriptCallTable, HoldsEveryCallOnceInRegistrationOrder)
{
	// Family, number of calls, first and last operation, in the order the families register.
	const std::vector<std::tuple<std::string, int, std::string, std::string>> families = {
		{ "AudioSourceComponent", 16, "Play", "SetClip" }, { "Audio", 4, "SetMixerParameter", "GetOutputMode" },
		{ "CameraComponent", 22, "GetFixedAspectRatio", "SetTargetTexture" }, { "CircleComponent", 6, "GetColor", "SetThickness" },
		{ "LineRendererComponent", 14, "GetPositionCount", "SetUseWorldSpace" }, { "Localization", 2, "SetLanguage", "GetLanguage" },
		{ "Console", 3, "Log", "Error" }, { "Entity", 25, "AddComponent", "SendMessage" }, { "Component", 2, "GetEnabled", "SetEnabled" },
		{ "Prefab", 1, "Instantiate", "Instantiate" }, { "Mesh", 3, "Create", "Destroy" }, { "MeshComponent", 4, "GetMesh", "SetSubmeshIndex" },
		{ "DirectionalLightComponent", 6, "GetCastShadows", "SetIntensity" }, { "PointLightComponent", 8, "GetCastShadows", "SetRange" },
		{ "SpotLightComponent", 12, "GetCastShadows", "SetOuterAngle" }, { "TilemapComponent", 3, "SetTile", "Clear" },
		{ "ParticleSystemComponent", 8, "Play", "GetParticleCount" }, { "AnimatorComponent", 6, "SetFloat", "Play" },
		{ "Physics", 7, "Raycast", "CheckSphere" }, { "NavMesh", 3, "CalculatePath", "SamplePosition" },
		{ "NavMeshAgentComponent", 8, "SetDestination", "SetSpeed" }, { "Physics2D", 5, "GetGravity", "GetOverlap" },
		{ "Debug", 1, "DrawLine", "DrawLine" }, { "Screen", 2, "GetWidth", "GetHeight" },
		{ "SceneManager", 2, "GetActiveSceneName", "LoadSceneAsync" }, { "LayerMask", 2, "NameToLayer", "LayerToName" },
		{ "Rigidbody2DComponent", 16, "GetPosition", "SetVelocity" }, { "BoxCollider2DComponent", 14, "GetIsTrigger", "SetRestitutionThreshold" },
		{ "CircleCollider2DComponent", 14, "GetIsTrigger", "SetRestitutionThreshold" }, { "Rigidbody3DComponent", 13, "GetVelocity", "AddImpulse" },
		{ "CharacterController3DComponent", 3, "GetVelocity", "IsGrounded" }, { "SpriteComponent", 10, "GetTexture", "SetTilingFactor" },
		{ "SpriteAnimationComponent", 16, "GetColumns", "GetTime" }, { "TextComponent", 16, "GetColor", "SetTextAnchor" },
		{ "UITextComponent", 10, "GetRichText", "SetAnchor" }, { "UIImageComponent", 8, "GetColor", "SetEnabled" },
		{ "UIToggleComponent", 2, "GetIsOn", "SetIsOn" }, { "UISliderComponent", 6, "GetValue", "SetMaxValue" },
		{ "UIInteractableComponent", 4, "GetInteractable", "SetStateColor" }, { "RectTransformComponent", 15, "GetAnchoredPosition", "GetRectSize" },
		{ "CanvasComponent", 14, "GetRenderMode", "SetPlaneDistance" }, { "UIButtonComponent", 4, "GetListenerCount", "AddListenerWithArg" },
		{ "UILayoutGroupComponent", 28, "GetLayoutType", "SetChildForceExpandHeight" }, { "UILayoutElementComponent", 14, "GetIgnoreLayout", "SetFlexibleHeight" },
		{ "UIContentSizeFitterComponent", 4, "GetHorizontalFit", "SetVerticalFit" }, { "UIRectMask2DComponent", 8, "GetPaddingLeft", "SetPaddingTop" },
		{ "UIScrollRectComponent", 12, "GetContent", "SetScrollSensitivity" }, { "TransformComponent", 14, "GetRotation", "TransformVector" },
		{ "Input", 15, "IsKeyDown", "AnyKeyDown" }, { "Time", 2, "GetDeltaTime", "GetFixedDeltaTime" }, { "Assets", 1, "ReadTextFile", "ReadTextFile" },
		{ "Application", 1, "Exit", "Exit" }, { "AsyncAssetLoader", 4, "Request", "Progress" }, { "AssetManager", 5, "IsLoaded", "LoadedCount" },
		{ "Cursor", 3, "SetState", "GetVisible" }, { "MeshAsset", 1, "Instantiate", "Instantiate" },
		{ "UIInputFieldComponent", 10, "GetText", "SetIsFocused" }, { "UIScrollbarComponent", 4, "GetValue", "SetSize" },
		{ "UIDropdownComponent", 6, "GetExpanded", "SetOptions" },
	};
	// The counts above add up to 472. A new call changes its family's count and both of these
	// numbers.
	ASSERT_EQ(std::size(Rows), 472u);
	ASSERT_EQ(TableRowCount, 472);
	// Index of the current family's first row: AudioSourceComponent takes rows 0 to 15, so Audio
	// starts at 16 and ends at 19.
	size_t row = 0;
	for (const auto& [family, count, first, last] : families)
	{
		// Has to stop the test, because the lines below index the array with this sum.
		ASSERT_LE(row + size_t(count), std::size(Rows)) << family;
		// One side is a std::string, so the text is compared and not the pointer.
		EXPECT_EQ(Rows[row].Family, family);
		EXPECT_EQ(Rows[row].Operation, first) << family;
		EXPECT_EQ(Rows[row + size_t(count) - 1].Operation, last) << family;
		for (int i = 0; i < count; ++i)
			EXPECT_EQ(Rows[row + size_t(i)].Family, family) << Rows[row + size_t(i)].Operation;
		row += size_t(count);
	}
	// Rows left over after the last family would show up here.
	EXPECT_EQ(row, std::size(Rows));

	// Operation names such as GetColor repeat between families, so only the joined name, which is
	// also the name of the C++ function, has to be unique.
	std::set<std::string> names;
	for (const TableRow& entry : Rows)
		EXPECT_TRUE(names.insert(std::string(entry.Family) + "_" + entry.Operation).second) << entry.Family << "_" << entry.Operation;
}

TEST(ScriptCallTable, TheFamiliesWithBodiesAreRegistered)
{
	// One registered row is enough for its family to be listed.
	std::set<std::string> registered;
	for (const TableRow& entry : Rows)
		if (entry.Registered)
			registered.insert(entry.Family);
	const std::set<std::string> expected = { "Application", "Component", "Console", "Cursor", "Debug", "Entity", "Input", "LayerMask",
		"Localization", "SceneManager", "Screen", "Time", "TransformComponent", "CameraComponent", "DirectionalLightComponent",
		"PointLightComponent", "SpotLightComponent", "SpriteComponent", "SpriteAnimationComponent", "CircleComponent",
		"LineRendererComponent", "TextComponent", "TilemapComponent", "AssetManager", "Assets", "AsyncAssetLoader", "MeshAsset",
		"MeshComponent", "Mesh", "Prefab" };
	// Only missing families fail. A family registered beyond this list passes, so the list has to
	// be extended by hand.
	for (const std::string& family : expected)
		EXPECT_TRUE(registered.count(family)) << family;
}

TEST_F(ScriptCallTest, ComponentRegistriesCoverTheScriptVisibleTypes)
{
	for (int pass = 0; pass < 2; ++pass) // a reload registers again
	{
		// SetUp has registered once already, so unchanged sizes show that registering again
		// replaces entries and adds none.
		ScriptBridge::RegisterComponents();
		EXPECT_EQ(s_HasComponentFuncs.size(), 69u);
		EXPECT_EQ(s_AddComponentFuncs.size(), 69u);
		// Three fewer than above: the grid, transform and rect transform checked below have no
		// enabled switch.
		EXPECT_EQ(s_GetEnabledFuncs.size(), 66u);
		EXPECT_EQ(s_SetEnabledFuncs.size(), 66u);
	}
	for (const char* name : { "ZelvaneEngine.GridComponent", "ZelvaneEngine.TransformComponent", "ZelvaneEngine.RectTransformComponent" })
	{
		EXPECT_TRUE(s_HasComponentFuncs.count(name) && s_AddComponentFuncs.count(name)) << name;
		EXPECT_FALSE(s_GetEnabledFuncs.count(name) || s_SetEnabledFuncs.count(name)) << name;
	}
	// The first four types are not offered to scripts. The last two show that a lookup needs the
	// full name with its namespace, in the exact case.
	for (const char* name : { "ZelvaneEngine.IDComponent", "ZelvaneEngine.NameComponent", "ZelvaneEngine.TagComponent",
			 "ZelvaneEngine.PrefabInstanceComponent", "SpriteComponent", "zelvaneengine.spritecomponent" })
		EXPECT_FALSE(s_HasComponentFuncs.count(name) || s_AddComponentFuncs.count(name) || s_GetEnabledFuncs.count(name)) << name;
	const char* sprite = "ZelvaneEngine.SpriteComponent";
	EXPECT_TRUE(s_HasComponentFuncs.count(sprite) && s_AddComponentFuncs.count(sprite) && s_GetEnabledFuncs.count(sprite) && s_SetEnabledFuncs.count(sprite));
}

// Follows one sprite from absent to added to disabled, using nothing but its type name.
TEST_F(ScriptCallTest, GenericComponentCallsByTypeName)
{
	const uint64_t id = Make("Box");
	const Coral::ScopedString sprite("ZelvaneEngine.SpriteComponent");
	const Coral::ScopedString transform("ZelvaneEngine.TransformComponent");
	const Coral::ScopedString unknown("ZelvaneEngine.NoSuchComponent");

	EXPECT_FALSE(Entity_HasComponent(id, sprite));
	EXPECT_TRUE(Component_GetEnabled(id, sprite)); // a missing component reads as enabled
	Component_SetEnabled(id, sprite, false);
	EXPECT_FALSE(Find(id).HasComponent<SpriteComponent>()); // the setter creates nothing

	Entity_AddComponent(id, sprite);
	ASSERT_TRUE(Entity_HasComponent(id, sprite));
	// A new sprite is white, so this grey would be lost if the second add replaced the component.
	Find(id).GetComponent<SpriteComponent>().Color = glm::vec4(0.5f);
	Entity_AddComponent(id, sprite); // an existing component keeps its values
	EXPECT_EQ(Find(id).GetComponent<SpriteComponent>().Color, glm::vec4(0.5f));
	Component_SetEnabled(id, sprite, false);
	EXPECT_FALSE(Component_GetEnabled(id, sprite));
	EXPECT_FALSE(Find(id).GetComponent<SpriteComponent>().Enabled);

	EXPECT_TRUE(Component_GetEnabled(id, transform)); // no switch: enabled
	EXPECT_FALSE(Entity_HasComponent(id, unknown));
	// An unknown name has no entry in the registry, and adding by it is ignored.
	Entity_AddComponent(id, unknown);

	// The add rules of the scene run: a foliage needs a terrain.
	Entity_AddComponent(id, Coral::ScopedString("ZelvaneEngine.FoliageComponent"));
	// Only the foliage was asked for; the terrain comes along with it.
	EXPECT_TRUE(Find(id).HasComponent<TerrainComponent>());
}

// Without a scene, with a UUID the scene lacks, and with an entity lacking its transform, every
// call gives its neutral result and changes nothing.
TEST_F(ScriptCallTest, MissingSceneEntityOrComponentGivesNeutralResults)
{
	const uint64_t bare = [&] {
		Entity entity = TheScene->CreateEntity("Bare");
		// A created entity has a transform, so it is taken away through the registry.
		TheScene->Registry.Remove<TransformComponent>(entity.GetHandle());
		return uint64_t(entity.GetUUID());
	}();
	const uint64_t stranger = 0x1234567;
	const Coral::ScopedString sprite("ZelvaneEngine.SpriteComponent");
	// Compared at the end, to show that no setter created an entity for an unknown id.
	const size_t entities = TheScene->EntityMap.size();

	// Pass 0 has no scene, pass 1 has a scene without the id, and pass 2 has an entity without a
	// transform.
	for (int missing = 0; missing < 3; ++missing)
	{
		SCOPED_TRACE(missing);
		if (missing == 0)
			ScriptEngine::SetSceneContext(nullptr);
		else
			ScriptEngine::SetSceneContext(TheScene);
		const uint64_t id = missing == 2 ? bare : stranger;

		EXPECT_EQ(Out3(&TransformComponent_GetTranslation, id), glm::vec3(0.0f));
		EXPECT_EQ(Out3(&TransformComponent_GetWorldTranslation, id), glm::vec3(0.0f));
		// Neutral means no effect, not zero: a scale of 1, and for rotations the identity with w =
		// 1.
		EXPECT_EQ(Out3(&TransformComponent_GetLossyScale, id), glm::vec3(1.0f));
		EXPECT_EQ(Out4(&TransformComponent_GetLocalRotationQuat, id), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
		EXPECT_EQ(Out4(&TransformComponent_GetWorldRotationQuat, id), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
		const glm::vec3 v(1.0f, 2.0f, 3.0f);
		glm::vec3 out(0.0f);
		// The input comes back unchanged even with both the point and the inverse flag set.
		TransformComponent_TransformVector(id, &v, true, true, &out);
		EXPECT_EQ(out, v);
		// Must not add a transform to the bare entity, which is checked after the loop.
		TransformComponent_SetTranslation(id, &v);
		TransformComponent_SetWorldTranslation(id, &v);
		EXPECT_EQ(Entity_ChildCount(id), 0);
		EXPECT_EQ(Entity_GetChild(id, 0), 0u);
		EXPECT_EQ(Entity_GetParent(id), 0u);
		EXPECT_TRUE(Component_GetEnabled(id, sprite));
		// The bare entity of pass 2 does exist and has a name and a layer, so these neutral
		// answers apply to the first two passes only.
		if (missing < 2)
		{
			EXPECT_FALSE(Entity_Exists(id));
			EXPECT_EQ(Text(Entity_GetName(id)), "");
			EXPECT_EQ(Text(Entity_GetTag(id)), "");
			EXPECT_EQ(Entity_GetLayer(id), 0);
			EXPECT_FALSE(Entity_GetActiveSelf(id));
			EXPECT_FALSE(Entity_GetActiveInHierarchy(id));
			EXPECT_FALSE(Entity_HasComponent(id, sprite));
			// None of these writes may create something. The checks after the loop cover them
			// together.
			Entity_SetName(id, Coral::ScopedString("renamed"));
			Entity_SetTag(id, Coral::ScopedString("tagged"));
			Entity_SetLayer(id, 4);
			Entity_AddComponent(id, sprite);
		}
	}
	ScriptEngine::SetSceneContext(nullptr);
	// These calls take no entity id, so they depend on the scene alone.
	EXPECT_EQ(Entity_Create(Coral::ScopedString("Ghost")), 0u);
	EXPECT_EQ(Entity_FindEntityByName(Coral::ScopedString("Bare")), 0u);
	EXPECT_EQ(Text(SceneManager_GetActiveSceneName()), "");
	EXPECT_EQ(Entity_FindEntitiesWithScript(Coral::ScopedString("Fixture.Lifecycle")), 0);

	EXPECT_EQ(TheScene->EntityMap.size(), entities);
	EXPECT_FALSE(TheScene->Registry.Has<TransformComponent>(Find(bare).GetHandle()));
	// The registry has no pool for a type that was never added, so null shows that neither a
	// sprite nor a tag was made along the way.
	EXPECT_EQ(TheScene->Registry.GetPool<SpriteComponent>(), nullptr);
	EXPECT_EQ(TheScene->Registry.GetPool<TagComponent>(), nullptr);
}

// A call remembers where it last found an entity's component; each step changes the scene under
// a remembered component, and the next call must reach the component as it is now or nothing.
TEST_F(ScriptCallTest, RememberedComponentsFollowTheScene)
{
	const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f), green(0.0f, 1.0f, 0.0f, 1.0f), none(0.0f);
	// Reads through the script call and so through the remembered place, unlike GetComponent,
	// which is used to check the real state.
	const auto color = [](uint64_t id) { return Out4(&SpriteComponent_GetColor, id); };
	// Builds the entity under a fixed id without a script call, so nothing is remembered for it
	// yet.
	const auto sprite = [](Ref<Scene> scene, uint64_t id, glm::vec4 tint) {
		scene->CreateEntityWithId(id).AddComponent<SpriteComponent>().Color = tint;
	};
	// 0x40 and 0x440 share their low bits, so that they share a remembered slot.
	const uint64_t first = 0x40, second = 0x440, third = 0x840;
	sprite(TheScene, first, red);
	sprite(TheScene, second, blue);
	sprite(TheScene, third, green);
	// Reading second, first and second again makes the ids push each other out of the shared slot.
	// A slot used without comparing the id would return the other's colour.
	EXPECT_EQ(color(second), blue);
	EXPECT_EQ(color(first), red);
	EXPECT_EQ(color(second), blue);

	// Removing the first sprite moves the last one into its place.
	EXPECT_EQ(color(third), green);
	TheScene->Registry.Remove<SpriteComponent>(Find(first).GetHandle());
	// The read above remembered where this sprite was. It has since moved, so a write to the old
	// place would miss it.
	SpriteComponent_SetColor(third, &red);
	EXPECT_EQ(Find(third).GetComponent<SpriteComponent>().Color, red);
	EXPECT_EQ(color(first), none);
	// The entity still exists without its sprite; writing a colour must not bring the sprite back.
	SpriteComponent_SetColor(first, &red);
	EXPECT_FALSE(Find(first).HasComponent<SpriteComponent>());

	// Removed and added again: the new component.
	TheScene->Registry.Remove<SpriteComponent>(Find(third).GetHandle());
	Find(third).AddComponent<SpriteComponent>();
	// White is the default of a new sprite. The red written earlier would mean that the removed
	// component was still being read.
	EXPECT_EQ(color(third), glm::vec4(1.0f));

	// Destroyed: nothing, though another sprite now sits where its sprite was; made again under
	// its UUID (its registry index reused): the new entity's sprite.
	EXPECT_EQ(color(second), blue);
	TheScene->DestroyEntity(Find(second));
	EXPECT_EQ(color(second), none);
	// Third's sprite has moved into the freed place, so a stale write would turn it green; the
	// next line shows it is still white.
	SpriteComponent_SetColor(second, &green);
	EXPECT_EQ(color(third), glm::vec4(1.0f));
	sprite(TheScene, second, red);
	EXPECT_EQ(color(second), red);

	// Another scene with the same UUID: its sprite; then no scene at all.
	Ref<Scene> other = Ref<Scene>::Create();
	sprite(other, second, green);
	// The same UUID is red in the first scene and green here, so a remembered place must count for
	// its own scene only.
	ScriptEngine::SetSceneContext(other);
	EXPECT_EQ(color(second), green);
	ScriptEngine::SetSceneContext(nullptr);
	EXPECT_EQ(color(second), none);
	SpriteComponent_SetColor(second, &blue);
	// Neither scene may receive the blue: this one was the last in use, and the next line checks
	// the fixture's.
	EXPECT_EQ(other->GetEntityByUUID(second).GetComponent<SpriteComponent>().Color, green);
	EXPECT_EQ(Find(second).GetComponent<SpriteComponent>().Color, red);
}

TEST_F(ScriptCallTest, StringsCrossAsHostText)
{
	const Coral::String null{};
	// A null name on creation gives the default name, whereas setting a null name further down
	// gives an empty one.
	const uint64_t unnamed = Entity_Create(null);
	EXPECT_EQ(Find(unnamed).GetName(), "Entity");
	EXPECT_EQ(Entity_FindEntityByName(Coral::ScopedString("Entity")), unnamed);

	Entity_SetName(unnamed, Coral::ScopedString("Grüße 😀"));
	EXPECT_EQ(Find(unnamed).GetName(), "Grüße 😀");
	EXPECT_EQ(Text(Entity_GetName(unnamed)), "Grüße 😀");
	Entity_SetName(unnamed, null);
	EXPECT_EQ(Find(unnamed).GetName(), "");

	// Kept raw so that pointer and length can be checked, and therefore freed by hand below and
	// not through Text.
	Coral::String empty = Entity_GetName(unnamed); // a valid empty text, not null
	EXPECT_NE(empty.Data, nullptr);
	EXPECT_EQ(empty.Length, 0);
	Coral::String::Free(empty);

	// An entity without a tag component reads as "Untagged". Setting a null tag creates the
	// component with an empty text, so the two states differ.
	EXPECT_EQ(Text(Entity_GetTag(unnamed)), "Untagged");
	Entity_SetTag(unnamed, null);
	EXPECT_TRUE(Find(unnamed).HasComponent<TagComponent>());
	EXPECT_EQ(Text(Entity_GetTag(unnamed)), "");
}

TEST_F(ScriptCallTest, EntityFields)
{
	const uint64_t id = Make("Walker");
	// Layers are limited to 0 to 31: 40 becomes 31 and -3 becomes 0.
	Entity_SetLayer(id, 40);
	EXPECT_EQ(Entity_GetLayer(id), 31);
	Entity_SetLayer(id, -3);
	EXPECT_EQ(Entity_GetLayer(id), 0);

	EXPECT_TRUE(Entity_GetActiveSelf(id));
	Entity_SetActive(id, false);
	EXPECT_FALSE(Find(id).GetComponent<IDComponent>().Active);
	EXPECT_FALSE(Entity_GetActiveInHierarchy(id));
	Entity_SetDontDestroyOnLoad(id, true);
	EXPECT_TRUE(Find(id).GetComponent<IDComponent>().DontDestroyOnLoad);

	// No search has run in this test, so index 0 is as far out of range as -1, and both give the
	// id 0.
	EXPECT_EQ(Entity_GetFoundEntity(-1), 0u);
	EXPECT_EQ(Entity_GetFoundEntity(0), 0u);
}

// Parenting through the script call keeps an entity where it is in the world by recomputing its
// local transform.
TEST_F(ScriptCallTest, ParentingKeepsTheWorldAndRefusesCycles)
{
	const uint64_t parent = Make("Parent", glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(2.0f));
	const uint64_t child = Make("Child", glm::vec3(12.0f, 0.0f, 0.0f));
	const uint64_t grandchild = Make("Grandchild");

	Entity_SetParent(child, parent);
	EXPECT_EQ(Entity_GetParent(child), parent);
	ASSERT_EQ(Entity_ChildCount(parent), 1);
	EXPECT_EQ(Entity_GetChild(parent, 0), child);
	// There is one child, so 5 and -1 are both outside and give 0, the id that stands for no
	// entity.
	EXPECT_EQ(Entity_GetChild(parent, 5), 0u);
	EXPECT_EQ(Entity_GetChild(parent, -1), 0u);
	// World x 12 under a parent at 10 with scale 2 gives (12 - 10) / 2 = 1.
	ExpectNear(TransformOf(child).Translation, glm::vec3(1.0f, 0.0f, 0.0f));
	Entity_SetParent(grandchild, child);

	{
		// Both calls would close a loop in the hierarchy, directly or through two levels, and each
		// must be refused with one message.
		LogCapture log;
		Entity_SetParent(parent, grandchild); // the parent under its own grandchild
		Entity_SetParent(parent, parent);
		EXPECT_EQ(log.Count("cannot become a child of"), 2u);
	}
	EXPECT_EQ(Entity_GetParent(parent), 0u);
	EXPECT_EQ(Entity_GetParent(grandchild), child);
	// It was created at the origin and stays there, although its ancestors are moved and scaled.
	ExpectNear(Out3(&TransformComponent_GetWorldTranslation, grandchild), glm::vec3(0.0f));

	{
		LogCapture log(Log::GetConsoleLogger());
		// 0xBAD is 2989 in decimal, as the messages print it. A missing parent is reported with
		// the child's name, a missing child by its id.
		Entity_SetParent(child, 0xBADu);
		Entity_SetParent(0xBADu, parent);
		EXPECT_TRUE(log.Contains(spdlog::level::err, "[Script] Cannot parent 'Child' to entity 2989, which is not in the scene."));
		EXPECT_TRUE(log.Contains(spdlog::level::err, "[Script] Setting Parent on entity 2989, which is not in the scene."));
	}
	EXPECT_EQ(Entity_GetParent(child), parent);

	Entity_SetParent(child, 0); // back to the root, same world place
	EXPECT_EQ(Entity_GetParent(child), 0u);
	EXPECT_EQ(Entity_ChildCount(parent), 0);
	ExpectNear(TransformOf(child).Translation, glm::vec3(12.0f, 0.0f, 0.0f));
	// The scale has to be 1 again too; under the parent's scale of 2 the local value was 0.5.
	ExpectNear(TransformOf(child).Scale, glm::vec3(1.0f));
}

TEST_F(ScriptCallTest, WorldTranslationUnderAScaledParent)
{
	const uint64_t root = Make("Root", glm::vec3(3.0f, 4.0f, 5.0f));
	const glm::vec3 p(7.0f, -1.0f, 2.0f);
	// Without a parent, world and local translation are the same, so the value is compared
	// exactly.
	TransformComponent_SetWorldTranslation(root, &p);
	EXPECT_EQ(TransformOf(root).Translation, p);
	EXPECT_EQ(Out3(&TransformComponent_GetWorldTranslation, root), p);

	const uint64_t parent = Make("Parent", glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(2.0f));
	const uint64_t child = Make("Child");
	Find(child).SetParentRaw(Find(parent));
	const glm::vec3 world(12.0f, 0.0f, 0.0f);
	// The setter has to undo the parent's translation and scale: (12 - 10) / 2 = 1.
	TransformComponent_SetWorldTranslation(child, &world);
	ExpectNear(TransformOf(child).Translation, glm::vec3(1.0f, 0.0f, 0.0f));
	ExpectNear(Out3(&TransformComponent_GetWorldTranslation, child), world);
}

// Components store Euler angles while scripts exchange quaternions, so these calls convert in both
// directions.
TEST_F(ScriptCallTest, RotationsAsQuaternions)
{
	const uint64_t id = Make("Spinner");
	TransformOf(id).Rotation = glm::vec3(1.0f);
	// A quaternion of length zero cannot be normalised, and the second one is the identity at
	// length 2. Both must give zero angles and never NaN.
	for (const glm::vec4 degenerate : { glm::vec4(0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 2.0f) })
	{
		TransformComponent_SetLocalRotationQuat(id, &degenerate);
		EXPECT_EQ(TransformOf(id).Rotation, glm::vec3(0.0f));
	}

	// Euler angles survive a trip through the quaternion form (x, y, z, w across the boundary).
	const glm::vec3 euler(0.3f, -0.5f, 1.1f);
	TransformOf(id).Rotation = euler;
	const glm::vec4 q = Out4(&TransformComponent_GetLocalRotationQuat, id);
	const glm::quat expected(euler);
	// x and w sit at opposite ends, so comparing them catches a result sent with w first.
	EXPECT_NEAR(q.x, expected.x, 1e-6f);
	EXPECT_NEAR(q.w, expected.w, 1e-6f);
	// Cleared so that the angles compared below can only come from the quaternion.
	TransformOf(id).Rotation = glm::vec3(0.0f);
	TransformComponent_SetLocalRotationQuat(id, &q);
	ExpectNear(TransformOf(id).Rotation, euler);
	const glm::vec4 world = Out4(&TransformComponent_GetWorldRotationQuat, id);
	// For unit quaternions a dot product of 1 means the same rotation; without a parent, world and
	// local must agree.
	EXPECT_NEAR(glm::dot(world, q), 1.0f, 1e-5f);

	// The parent's scale does not change the local rotation that gives a world rotation.
	const glm::vec3 parentRotation(0.0f, 0.7f, 0.2f);
	glm::vec3 locals[2];
	for (int scaled = 0; scaled < 2; ++scaled)
	{
		// The first pass uses a parent scale of 1 and the second a scale of 2, with the same
		// parent rotation.
		const uint64_t parent = Make("Parent", glm::vec3(0.0f), glm::vec3(scaled ? 2.0f : 1.0f));
		TransformOf(parent).Rotation = parentRotation;
		const uint64_t child = Make("Child");
		Find(child).SetParentRaw(Find(parent));
		TransformComponent_SetWorldRotationQuat(child, &q);
		locals[scaled] = TransformOf(child).Rotation;
		const glm::vec4 back = Out4(&TransformComponent_GetWorldRotationQuat, child);
		// A quaternion and its negative describe the same rotation, so the sign of the dot product
		// is ignored.
		EXPECT_NEAR(std::abs(glm::dot(back, q)), 1.0f, 1e-5f);
	}
	// Equal results show that the scale is removed from the parent's transform before its rotation
	// is taken.
	ExpectNear(locals[1], locals[0]);
}

TEST_F(ScriptCallTest, LossyScaleAndTransformVector)
{
	const uint64_t mirrored = Make("Mirrored", glm::vec3(0.0f), glm::vec3(-2.0f, 1.0f, 1.0f));
	// The scale is measured as a length, so the mirroring sign of -2 is lost.
	EXPECT_EQ(Out3(&TransformComponent_GetLossyScale, mirrored), glm::vec3(2.0f, 1.0f, 1.0f));

	const uint64_t id = Make("Mover", glm::vec3(5.0f, 0.0f, 0.0f));
	// The entity sits at x = 5. A point is moved by that, so 1 becomes 6 and the inverse turns 6
	// back into 1, while a direction ignores translation and keeps its value both ways.
	struct Case { glm::vec3 In; bool Point; bool Inverse; glm::vec3 Out; };
	for (const Case& c : { Case{ { 1, 0, 0 }, false, false, { 1, 0, 0 } }, Case{ { 1, 0, 0 }, true, false, { 6, 0, 0 } },
			 Case{ { 6, 0, 0 }, true, true, { 1, 0, 0 } }, Case{ { 6, 0, 0 }, false, true, { 6, 0, 0 } } })
	{
		glm::vec3 out(0.0f);
		TransformComponent_TransformVector(id, &c.In, c.Point, c.Inverse, &out);
		ExpectNear(out, c.Out);
	}
}

// First without a project, where the built-in names apply, then with one that names four layers.
TEST_F(ScriptCallTest, LayerNames)
{
	EXPECT_EQ(Text(LayerMask_LayerToName(-1)), "");
	EXPECT_EQ(Text(LayerMask_LayerToName(32)), "");
	EXPECT_EQ(Text(LayerMask_LayerToName(0)), "Default");
	EXPECT_EQ(Text(LayerMask_LayerToName(3)), "Layer 3");
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("Default")), 0);
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("Layer 7")), 7);
	// An empty name matches no layer, even though unnamed layers exist.
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("")), -1);
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("Water")), -1);

	Ref<Project> project = Ref<Project>::Create();
	// Layer 3 is given the name that layer 7 gets by default, so looking up that name has two
	// candidates.
	project->GetConfig().LayerNames = { "Ground", "", "Water", "Layer 7" };
	const Testing::HeadlessProject active(project);
	EXPECT_EQ(Text(LayerMask_LayerToName(0)), "Ground");
	// An empty entry in the project falls back to the numbered name.
	EXPECT_EQ(Text(LayerMask_LayerToName(1)), "Layer 1");
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("Water")), 2);
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("Layer 7")), 3); // the first layer of that name
	// Layer 0 is now called "Ground", so the built-in name no longer leads to it.
	EXPECT_EQ(LayerMask_NameToLayer(Coral::ScopedString("Default")), -1);
}

TEST_F(ScriptCallTest, InputCursorAndLanguage)
{
	FakeInputSource source;
	// The manager is given the address of a local, so it has to be detached before the test ends.
	InputManager::SetInputSource(&source);
	source.Keys = { GLFW_KEY_RIGHT };
	source.Buttons = { GLFW_MOUSE_BUTTON_LEFT };
	// Key states are sampled here; changes to the source do not count before the next update.
	InputManager::Update();

	bool state = false;
	Input_IsKeyDown(Key::Right, &state);
	EXPECT_TRUE(state);
	EXPECT_TRUE(Input_IsKeyPressed(Key::Right));
	Input_IsKeyUp(Key::Right, &state);
	EXPECT_FALSE(state);
	Input_IsMouseButtonPressed(0, &state);
	EXPECT_TRUE(state);
	EXPECT_TRUE(Input_AnyKey());

	// The mouse check left true in the variable, so false shows that the call wrote its result.
	Input_IsKeyDown(300, &state);
	EXPECT_FALSE(state);
	Input_IsKeyUp(300, &state);
	EXPECT_TRUE(state);
	// GLFW has mouse buttons 0 to 7. An index beyond them, or a negative gamepad, gives a neutral
	// answer.
	EXPECT_FALSE(Input_IsMouseButtonReleased(25));
	EXPECT_FALSE(Input_IsGamepadConnected(-1));
	EXPECT_EQ(Input_GetGamepadAxis(-1, 0), 0.0f);

	InputManager::Update(); // held: down, no longer pressed
	Input_IsKeyDown(Key::Right, &state);
	EXPECT_TRUE(state);
	EXPECT_FALSE(Input_IsKeyPressed(Key::Right));

	// Lock modes run from 0 to 2, so 7 is limited to 2, and -4 further down to 0.
	Cursor_SetState(7, false);
	EXPECT_EQ(Cursor_GetLockMode(), 2);
	EXPECT_FALSE(Cursor_GetVisible());
	// The fake source records the modes it is given, so an unchanged size means that nothing was
	// sent.
	const size_t modes = source.CursorModes.size();
	Cursor_SetState(2, false); // unchanged: nothing reaches the window
	EXPECT_EQ(source.CursorModes.size(), modes);
	Cursor_SetState(-4, true);
	EXPECT_EQ(Cursor_GetLockMode(), 0);
	InputManager::SetInputSource(nullptr);

	EXPECT_EQ(Text(Localization_GetLanguage()), "English");
	// The name is taken as given and not checked against a list of known languages.
	Localization_SetLanguage(Coral::ScopedString("Klingon"));
	EXPECT_EQ(Text(Localization_GetLanguage()), "Klingon");
}

TEST_F(ScriptCallTest, ConsoleLogsVerbatimAtItsLevel)
{
	LogCapture log(Log::GetConsoleLogger());
	// The braces must survive, so script text may not be used as a format string by the logger.
	Console_Log(Coral::ScopedString("score {0} of {}"));
	Console_Warn(Coral::ScopedString("low"));
	Console_Error(Coral::ScopedString("lost"));
	using Message = LogCapture::Message;
	EXPECT_EQ(log.Messages(), (std::vector<Message>{ { spdlog::level::trace, "score {0} of {}" }, { spdlog::level::warn, "low" }, { spdlog::level::err, "lost" } }));
}

TEST_F(ScriptCallTest, SceneNameAndDestroyQueue)
{
	TheScene->Name = "Level 1";
	EXPECT_EQ(Text(SceneManager_GetActiveSceneName()), "Level 1");
	const uint64_t id = Make("Doomed");
	Entity_Destroy(id);
	// Destroying only queues the entity, which lets a script go on using it in the same update.
	EXPECT_TRUE(Entity_Exists(id)); // until the end of the scene update
	// Queued a second time, the entity must still be destroyed cleanly by the one cleanup below.
	Entity_Destroy(id);
	ScriptEngine::CleanupDestroyedEntities();
	EXPECT_FALSE(Entity_Exists(id));
}

TEST_F(ScriptCallTest, ExitAndSceneLoadGoThroughTheApplication)
{
	Application_Exit(); // no application: nothing to end
	SceneManager_LoadSceneAsync(Coral::ScopedString("Scenes/Two.zscene"));

	EXPECT_EQ(Screen_GetWidth(), 0);
	// The application creates its window when it is constructed, so the factory has to be in place
	// first.
	Window::SetFactory([](const WindowProps&) { return std::make_unique<FakeWindow>(nullptr, nullptr); });
	auto application = std::make_unique<Application>(ApplicationSpecification());
	// 1600 x 900 is the size in the default specification.
	EXPECT_EQ(Screen_GetWidth(), 1600);
	EXPECT_EQ(Screen_GetHeight(), 900);
	SceneManager_LoadSceneAsync(Coral::ScopedString("Scenes/Two.zscene")); // no handler: nothing
	std::vector<std::string> requested;
	application->SetSceneLoadHandler([&](const std::string& path) { requested.push_back(path); });
	SceneManager_LoadSceneAsync(Coral::ScopedString("Scenes\\Two.zscene"));
	// One entry only: the request made before the handler was set is dropped and not kept for
	// later. The path arrives with its backslash unchanged.
	EXPECT_EQ(requested, std::vector<std::string>{ "Scenes\\Two.zscene" });

	int exits = 0;
	application->SetExitHandler([&] { ++exits; });
	// A handler replaces the default action, so the application keeps running; without one, the
	// next exit call stops it.
	Application_Exit();
	EXPECT_EQ(exits, 1);
	EXPECT_TRUE(application->IsRunning());
	application->SetExitHandler(nullptr);
	Application_Exit();
	EXPECT_FALSE(application->IsRunning());

	// Gone again: the calls must not reach the destroyed application.
	application->SetExitHandler([&] { ++exits; });
	application->SetSceneLoadHandler([&](const std::string& path) { requested.push_back(path); });
	// Both handlers are set again before this, so a call that still reached the old application
	// would change the counts below.
	application.reset();
	EXPECT_EQ(Screen_GetWidth(), 0);
	EXPECT_EQ(Screen_GetHeight(), 0);
	Application_Exit();
	SceneManager_LoadSceneAsync(Coral::ScopedString("Scenes/Three.zscene"));
	EXPECT_EQ(exits, 1);
	EXPECT_EQ(requested.size(), 1u);
	Window::SetFactory(nullptr);
}

namespace {
	// Makes the queue function public, so that a test can run scheduled tasks without the main
	// loop.
	class QueueApplication : public Application
	{
	public:
		using Application::Application;
		using Application::ExecuteMainThreadQueue;
	};

	// Puts the test application back however the test ends.
	struct RestoreTestApplication
	{
		// A destructor also runs when a failed ASSERT leaves the test early, so later tests find
		// the application they expect.
		~RestoreTestApplication()
		{
			ScriptApplication::Set(&ScriptTestApplication::Instance());
			Window::SetFactory(nullptr);
		}
	};
}

// The lookup order is the application that was set, then the running one, then a neutral one that
// has no configuration.
TEST_F(ScriptCallTest, ScriptApplicationFallsBackToTheRunningApplicationThenToNone)
{
	// Declared first and so destroyed last, after the lambdas' counter and the application are
	// gone.
	RestoreTestApplication restore;
	ScriptApplication::Set(nullptr);
	int ran = 0;

	// No application: safe answers, and a scheduled task is dropped.
	EXPECT_FALSE(ScriptApplication::Get().IsRuntime());
	EXPECT_TRUE(ScriptApplication::Get().GetScriptEngineConfig().CoreAssemblyPath.empty());
	// This task is lost and not kept until an application starts; otherwise the count below would
	// be 2 and not 1.
	ScriptApplication::Get().ScheduleOnMainThread([&] { ++ran; });

	Window::SetFactory([](const WindowProps&) { return std::make_unique<FakeWindow>(nullptr, nullptr); });
	ApplicationSpecification specification;
	specification.ScriptEngineConfig.CoreAssemblyPath = "Bridge/Custom.dll";
	{
		QueueApplication application(specification);
		EXPECT_EQ(ScriptApplication::Get().GetScriptEngineConfig().CoreAssemblyPath, "Bridge/Custom.dll");
		ScriptApplication::Get().ScheduleOnMainThread([&] { ++ran; });
		// No main loop runs in this test, so the queue is run by hand.
		application.ExecuteMainThreadQueue();
		EXPECT_EQ(ran, 1);

		// One that is set wins over the running application until it is cleared.
		ScriptApplication::Set(&ScriptTestApplication::Instance());
		EXPECT_EQ(&ScriptApplication::Get(), &ScriptTestApplication::Instance());
		ScriptApplication::Set(nullptr);
		EXPECT_EQ(ScriptApplication::Get().GetScriptEngineConfig().CoreAssemblyPath, "Bridge/Custom.dll");
	}

	// Leaving the block destroyed the application, and the lookup has to notice that without being
	// told.
	EXPECT_TRUE(ScriptApplication::Get().GetScriptEngineConfig().CoreAssemblyPath.empty());
	ScriptApplication::Get().ScheduleOnMainThread([&] { ++ran; });
	EXPECT_EQ(ran, 1);
}
