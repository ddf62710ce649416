// The script API as a game uses it: C# scripts of the fixture game calling the engine.
#include "Content/AnimatorGraph.h"
#include "Content/RenderTextureAsset.h"
#include "Content/TileAsset.h"
#include "Content/TilemapAsset.h"
#include "Scene/Prefab.h"
#include "Window/InputManager.h"
#include "ScriptTestSupport.h"
#include "support/FakeDevice.h"
#include "support/FakeInputSource.h"
#include "support/HeadlessProject.h"

#include <GLFW/glfw3.h>

using namespace Zelvane;
using namespace ScriptTest;

namespace {

	class ScriptApi : public RunningScene
	{
	protected:
		void SetUp() override
		{
			RunningScene::SetUp();
			InputManager::SetInputSource(&m_Input);
		}

		void TearDown() override
		{
			RunningScene::TearDown();
			InputManager::SetInputSource(nullptr);
		}

		// One frame with these keys held.
		void FrameWith(std::set<int> keys)
		{
			m_Input.Keys = std::move(keys);
			InputManager::Update();
			Frame(0, 0.5f);
		}

		FakeInputSource m_Input;
	};

}

TEST_F(ScriptApi, PlayerMovesSpawnsParentsDestroysAndMessages)
{
	Entity player = Add(1, { { "Fixture.Player", true } }, "Player");
	Add(31, { { "Fixture.Listener", true } }, "First");
	Add(32, { { "Fixture.Listener", true } }, "Second");
	Start();
	FrameWith({});
	TakeCalls();

	FrameWith({ GLFW_KEY_RIGHT, GLFW_KEY_UP });
	FrameWith({ GLFW_KEY_RIGHT });
	EXPECT_EQ(player.GetComponent<TransformComponent>().Translation, glm::vec3(5.0f, 2.5f, 0.0f)) << "speed 5, half-second frames";

	FrameWith({ GLFW_KEY_SPACE });
	FrameWith({ GLFW_KEY_SPACE }); // held: pressed only once
	Entity bullet = m_Scene->GetEntityByName("Bullet");
	ASSERT_TRUE(bullet);
	EXPECT_EQ(TakeCalls(), "Spawned:Bullet:1:Projectile:Layer 3:True:False");
	EXPECT_EQ(bullet.Parent(), player);
	EXPECT_EQ(bullet.GetComponent<TagComponent>().Tag, "Projectile");
	EXPECT_FALSE(bullet.GetComponent<ScriptComponent>().Enabled);

	{
		LogCapture log(Log::GetConsoleLogger());
		FrameWith({ GLFW_KEY_M });
		EXPECT_TRUE(log.Contains(spdlog::level::trace, "{0}"));
	}
	// Found in the reverse of the identity storage order; each message reaches only the scripts that declare it.
	EXPECT_EQ(TakeCalls(), "Heard:32:32;Said:32:hello;Found:32:32;Heard:31:31;Said:31:hello;Found:31:31");

	FrameWith({ GLFW_KEY_D });
	EXPECT_FALSE(m_Scene->GetEntityByName("Bullet"));
	EXPECT_EQ(player.GetChildCount(), 0u);
}

namespace {

	// With a project whose tilemap and 3-tile palette (tiles 11 to 13) the scene's map uses.
	class ScriptedRendering : public RunningScene
	{
	protected:
		Testing::HeadlessProject m_Project;
		Ref<TilemapAsset> m_Map = m_Project.Add<TilemapAsset>(500);
		Ref<TilePaletteAsset> m_Palette = m_Project.Add<TilePaletteAsset>(600);
	};

}

TEST_F(ScriptedRendering, AScriptChangesEachRenderingComponent)
{
	m_Palette->Tiles = { 11, 12, 13 };
	Add(1, { { "Fixture.Painter", true } }, "Painter");
	Entity camera = m_Scene->CreateEntity("Camera");
	camera.AddComponent<CameraComponent>().Camera.SetViewportSize(100, 100);
	Entity lamp = m_Scene->CreateEntity("Lamp");
	lamp.AddComponent<PointLightComponent>();
	Entity hero = m_Scene->CreateEntity("Hero");
	hero.AddComponent<SpriteAnimationComponent>();
	Entity line = m_Scene->CreateEntity("Line");
	line.AddComponent<LineRendererComponent>();
	Entity label = m_Scene->CreateEntity("Label");
	label.AddComponent<TextComponent>();
	Entity map = m_Scene->CreateEntity("Map");
	map.AddComponent<TilemapComponent>().TilemapData = 500;
	map.GetComponent<TilemapComponent>().Palette = 600;
	Start();
	TakeCalls();
	Frame();

	EXPECT_EQ(TakeCalls(), "Painted:20:(1, 0.5, 0.25):(0, 1, 0, 0.5):(0.25, 0, 0.5, 0.5):3:(-1, -1, -1):Score: 10:1,2,-1:True");
	const SceneCamera& view = camera.GetComponent<CameraComponent>().Camera;
	EXPECT_EQ(view.OrthographicSize, 20.0f);
	EXPECT_FLOAT_EQ(view.GetProjection()[1][1], 0.1f) << "the projection was rebuilt: 2 / size";
	EXPECT_EQ(lamp.GetComponent<PointLightComponent>().Color, glm::vec3(1.0f, 0.5f, 0.25f));
	EXPECT_EQ(hero.GetComponent<SpriteComponent>().Color, glm::vec4(0.0f, 1.0f, 0.0f, 0.5f));
	EXPECT_EQ(hero.GetComponent<SpriteComponent>().UVRect, glm::vec4(0.25f, 0.0f, 0.5f, 0.5f)) << "frame 5 of the 4 x 2 sheet";
	EXPECT_EQ(line.GetComponent<LineRendererComponent>().Positions,
		(std::vector<glm::vec3>{ glm::vec3(0.0f), glm::vec3(-1.0f), glm::vec3(4.0f, 5.0f, 6.0f) }));
	EXPECT_EQ(label.GetComponent<TextComponent>().Text, "Score: 10");
	EXPECT_EQ(m_Map->Cells, (std::unordered_map<uint64_t, AssetHandle>{ { TilemapCellKey(0, 0), 12 }, { TilemapCellKey(-1, 0), 13 } }));
	EXPECT_TRUE(m_Map->Modified);
}

TEST_F(ScriptedRendering, AScriptDrivesItsAnimator)
{
	Ref<AnimatorGraph> graph = m_Project.Add(AssetHandle(700), CreateAnimatorGraph());
	AnimatorState idle, wave;
	idle.Name = "Idle";
	wave.Name = "Wave";
	graph->States = { idle, wave };
	Entity dancer = Add(1, { { "Fixture.Animating", true } }, "Dancer");
	dancer.AddComponent<AnimatorComponent>().Graph = 700;
	Start();
	TakeCalls();
	Frame();

	EXPECT_EQ(TakeCalls(), "Animator:1:True:False:0");
	const AnimatorComponent& animator = dancer.GetComponent<AnimatorComponent>();
	EXPECT_EQ(animator.Parameters, (std::unordered_map<std::string, float>{ { "Grounded", 1.0f }, { "Speed", 0.5f }, { "Jump", 1.0f } }));
	EXPECT_EQ(animator.BaseLayer.CurrentState, 1);
	EXPECT_EQ(animator.BaseLayer.NextState, -1);
}

namespace {

	// With a project holding prefab 700: a root "Crate" whose child's script field names it.
	class ScriptedAssets : public RunningScene
	{
	protected:
		Testing::HeadlessProject m_Project;
		Ref<Prefab> m_Prefab = m_Project.Add<Prefab>(700);
	};

}

TEST_F(ScriptedAssets, APrefabAndAMeshFromScript)
{
	Entity root = m_Prefab->CreateEntityWithId(UUID(1), "Crate");
	Entity tip = m_Prefab->CreateEntityWithId(UUID(2), "Tip");
	tip.SetParentRaw(root);
	tip.AddComponent<ScriptComponent>().AttachedEntityScripts.push_back({ "Fixture.PrefabTip", true });
	FieldValue owner;
	owner.Set<uint64_t>(1);
	m_Prefab->EntityOverrides[2]["Fixture.PrefabTip"]["Owner"] = owner;
	m_Prefab->Root = 1;
	Add(10, { { "Fixture.Spawner", true } }, "Spawner");
	Entity shown = m_Scene->CreateEntity("Shown");
	shown.AddComponent<MeshComponent>();
	Start();
	TakeCalls();

	LogCapture log(Log::GetConsoleLogger());
	Frame();
	EXPECT_EQ(TakeCalls(), "Prefab:Crate:1:True:True;Mesh:True:True:True");
	const Entity spawned = m_Scene->GetEntityByName("Crate");
	ASSERT_TRUE(spawned);
	EXPECT_NE(uint64_t(spawned.GetUUID()), 1u);
	EXPECT_TRUE(shown.GetComponent<MeshComponent>().MeshRef) << "the script's mesh resolves on the component";
	EXPECT_TRUE(log.Contains(spdlog::level::err, "A script asked to instantiate prefab 701, which is not a loadable prefab."));
}

namespace {

	// With a project that holds texture 700, which the script shows in an image.
	class ScriptedUI : public RunningScene
	{
	protected:
		Testing::HeadlessProject m_Project;
		Ref<Testing::FakeTexture2D> m_Texture = m_Project.Add<Testing::FakeTexture2D>(700);
		// Its picture stands ready, as after its camera's first frame.
		Ref<RenderTextureAsset> m_Monitor = [this] {
			Ref<RenderTextureAsset> monitor = m_Project.Add<RenderTextureAsset>(701);
			monitor->ColorTexture = Ref<Testing::FakeTexture2D>::Create("Monitor picture");
			return monitor;
		}();

		// Components are looked up where they are read: adding more of a kind moves its storage.
		template<typename T>
		T& Of(const std::string& name)
		{
			Entity entity = m_Scene->GetEntityByName(name);
			return entity.HasComponent<T>() ? entity.GetComponent<T>() : entity.AddComponent<T>();
		}
	};

}

// The controls through the C# component classes: options cross as a joined text and come back
// split, the dropdown's value is kept inside the options, setting a shorter text pulls the caret
// back, focus moves from A to B, the scrollbar's value is clamped but the slider's kept, text
// survives UTF-16 to UTF-8 and back, an image keeps the texture it resolved until cleared, and a
// render texture set on it shows the render texture's picture.
TEST_F(ScriptedUI, AScriptSetsTheControlsThroughTheComponentClasses)
{
	Add(1, { { "Fixture.UIControls", true } }, "Controls");
	for (const char* name : { "Dropdown", "Field A", "Field B", "Label", "Scrollbar", "Slider", "Image" })
		m_Scene->CreateEntity(name);
	Of<UIDropdownComponent>("Dropdown");
	Of<UIInputFieldComponent>("Field A").Text = "abcdef";
	Of<UIInputFieldComponent>("Field B");
	Of<UITextComponent>("Label");
	Of<UIScrollbarComponent>("Scrollbar");
	Of<UISliderComponent>("Slider");
	Of<UIImageComponent>("Image");
	const UUID bID = m_Scene->GetEntityByName("Field B").GetUUID();
	Start();
	TakeCalls();

	Frame();
	EXPECT_EQ(TakeCalls(), "Dropdown:Red|Green|Blue:2:0:2:0;Focus:False:True;Utf8:True:True:10;Values:1:1.5");
	const auto& dropdown = Of<UIDropdownComponent>("Dropdown");
	EXPECT_EQ(dropdown.Options, (std::vector<std::string>{ "Red", "Green", "Blue" }));
	EXPECT_EQ(dropdown.Value, 0);
	const auto& a = Of<UIInputFieldComponent>("Field A");
	const auto& b = Of<UIInputFieldComponent>("Field B");
	EXPECT_FALSE(a.IsFocused);
	EXPECT_TRUE(b.IsFocused);
	EXPECT_EQ(m_Scene->UI.FocusedInputField, uint64_t(bID));
	EXPECT_EQ(a.Text, "ab");
	EXPECT_EQ(a.CaretPosition, 2) << "pulled back from the end of \"abcdef\", where focusing put it";
	EXPECT_EQ(a.SelectionAnchor, 2);
	const std::string greeting = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
	EXPECT_EQ(Of<UITextComponent>("Label").Text, greeting) << "stored as UTF-8";
	EXPECT_EQ(b.Text, greeting);
	EXPECT_EQ(Of<UIScrollbarComponent>("Scrollbar").Value, 1.0f);
	EXPECT_EQ(Of<UISliderComponent>("Slider").Value, 1.5f);

	auto& image = Of<UIImageComponent>("Image");
	Frame();
	EXPECT_EQ(TakeCalls(), "Texture:700");
	EXPECT_EQ(image.Texture, AssetHandle(700));
	EXPECT_EQ(image.TextureRef.Raw(), m_Texture.Raw());
	// A stand-in shows whether the second call resolves the handle anew.
	const Ref<Texture2D> resolved = Ref<Testing::FakeTexture2D>::Create("Resolved before");
	image.TextureRef = resolved;
	Frame();
	EXPECT_EQ(TakeCalls(), "Texture:700");
	EXPECT_EQ(image.TextureRef.Raw(), resolved.Raw()) << "the same handle again keeps the texture";
	Frame();
	EXPECT_EQ(TakeCalls(), "Cleared:True");
	EXPECT_EQ(image.Texture, AssetHandle(0));
	EXPECT_FALSE(image.TextureRef);
	// A render texture shows the picture its camera draws into: its colour texture.
	Frame();
	EXPECT_EQ(TakeCalls(), "Texture:701");
	ASSERT_TRUE(image.TextureRef);
	EXPECT_EQ(image.TextureRef.Raw(), m_Monitor->ColorTexture.Raw());
}
