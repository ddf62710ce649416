/*
 * Builds one scene by hand with a wide range of components, saves it as YAML text, reads it back
 * twice and checks what survives. The path runs from scene to first text, to a loaded scene, to a
 * second text, to another scene whose save must match the first. Text comparison shows that saving
 * is stable, while the typed checks at the end show that fields hold the values put in. Script
 * field values travel beside the scene in ScriptFieldOverrides, a static store keyed by entity id,
 * so saves and reads also depend on what that store holds.
 */
#include "Scene/ScriptFieldOverrides.h"
#include "Scene/Serialization/ComponentRecord.h"
#include "SceneFileSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <fstream>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// This is 2^64 - 59. A reader going through a signed 64-bit integer could not hold it, and one
	// going through a double would round it to 2^64, so an exact match proves the handle stays an
	// unsigned integer throughout.
	constexpr uint64_t BigHandle = 18446744073709551557ull; // above INT64_MAX

	// One entity per family, every block with values that differ from the defaults.
	Ref<Scene> BuildKitchenSink()
	{
		auto scene = Ref<Scene>::Create();
		scene->Name = "Kitchen";
		// The leading true is the Present flag. It marks the block as part of the scene; a scene
		// read without the block has it false.
		scene->EditorCamera = { true, glm::vec3(1, 2, 3), 7.5f, 0.25f, -1.0f };
		scene->Environment = { "sky.hdr", 2.0f, 0.5f, glm::vec3(0.1f, 0.2f, 0.3f) };
		scene->PostProcess.SSAO = true;
		scene->PostProcess.MotionBlurSamples = 3;
		scene->Gizmos = { true, false, true, true, false };

		// The ids 100 to 105 are fixed because the test looks the entities up by them after
		// loading, and because script values and prefab links below use the same numbers as keys.
		Entity root = scene->CreateEntityWithId(100, "Root");
		root.AddComponent<TagComponent>("Main");
		auto& id = root.GetComponent<IDComponent>();
		id.Layer = 31;
		id.Active = false;
		id.DontDestroyOnLoad = true;
		// Awkward floats: one small enough to need many decimals or an exponent, one just under
		// the largest float (about 3.4028e38), and a negative zero.
		root.GetComponent<TransformComponent>().Translation = glm::vec3(1e-7f, 3.4e38f, -0.0f);

		Entity render = scene->CreateEntityWithId(101, "Render");
		render.SetParentRaw(root);
		// Each reference returned by AddComponent is filled before the next component is added, so
		// nothing here depends on references staying valid while the entity grows. Keep that order
		// when adding blocks.
		auto& text = render.AddComponent<TextComponent>();
		text.FontHandle = BigHandle;
		// Both ": " and " #" have a meaning in YAML. Written without quotes, this text would be
		// parsed as a mapping or lose its tail as a comment.
		text.Text = "a: b # not a comment";
		text.Anchor = 8;
		text.Scaling = 0.3f;
		auto& camera = render.AddComponent<CameraComponent>();
		camera.Camera.ProjectionType = 0;
		camera.Camera.PerspectiveFOV = 1.1f;
		camera.Primary = false;
		camera.TargetTexture = 77;
		camera.CullingMask = 5;
		auto& sprite = render.AddComponent<SpriteComponent>();
		sprite.Color = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
		sprite.TextureHandle = 11;
		sprite.NormalHandle = 12;
		sprite.MaterialHandle = 13;
		sprite.SortingOrder = -4;
		sprite.UVRect = glm::vec4(0.5f);
		sprite.CastShadows = true;
		render.AddComponent<SpriteAnimationComponent>().Columns = 4;
		render.AddComponent<Light2DComponent>().ZDistance = 3.0f;
		auto& line = render.AddComponent<LineRendererComponent>();
		line.Positions = { glm::vec3(1), glm::vec3(2), glm::vec3(3) };
		line.Loop = true;
		render.AddComponent<CircleComponent>().Fade = 0.01f;
		auto& mesh = render.AddComponent<MeshComponent>();
		mesh.Mesh = 21;
		mesh.SubmeshIndex = 2;
		mesh.BaseMaterial.MaterialHandle = 22;
		mesh.BaseMaterial.OverrideMask = 0x7F;
		mesh.BaseMaterial.Emissive = glm::vec3(4.0f);
		// Only the second of two slots gets a handle. Slot 0 keeps its defaults but still has to
		// be written, or handle 23 would move to index 0 on reading.
		mesh.MaterialSlots.resize(2);
		mesh.MaterialSlots[1].MaterialHandle = 23;
		mesh.LightmapIndex = 3;
		mesh.LightmapStatic = true;
		// The second level has handle 0 and index -1, so an entry that points at nothing must
		// still count as a level.
		render.AddComponent<LODGroupComponent>().Levels = { { 31, 1, 0.25f }, { 0, -1, 0.1f } };
		render.AddComponent<GridComponent>().CellLayout = 2;
		auto& tilemap = render.AddComponent<TilemapComponent>();
		tilemap.TilemapData = 41;
		tilemap.Palette = 42;
		tilemap.GenerateCollider = true;

		Entity effects = scene->CreateEntityWithId(102, "Effects");
		auto& terrain = effects.AddComponent<TerrainComponent>();
		terrain.Terrain = 51;
		terrain.GenerateCollider = false;
		auto& foliage = effects.AddComponent<FoliageComponent>();
		foliage.DensityMapRes = 4;
		// The bytes include 0 and 255, the two ends of the range, so neither a stop at zero nor a
		// signed reading of the data goes unnoticed.
		foliage.DensityData = { 0, 255, 7, 8 };
		foliage.Prototypes.resize(2);
		// Above the largest signed 32-bit value, 2147483647, so the seed has to be written and
		// read as unsigned.
		foliage.Prototypes[1].Seed = 4000000000u;
		effects.AddComponent<ParticleSystemComponent>().ParticleAsset = 52;
		auto& animator = effects.AddComponent<AnimatorComponent>();
		animator.Graph = 53;
		animator.Events = { { 0.5f, "Step", 2.0f, 1 } };
		effects.AddComponent<SequenceDirectorComponent>().Sequence = 54;
		auto& localized = effects.AddComponent<LocalizedTextComponent>();
		localized.Table = 55;
		localized.Key = "menu.title";
		effects.AddComponent<VisualScriptComponent>().Graph = 56;
		auto& ik = effects.AddComponent<IKComponent>();
		ik.Constraints.resize(1);
		ik.Constraints[0].TargetEntity = 100;
		ik.Constraints[0].EndEffectorBone = "Hand.L";
		auto& scripts = effects.AddComponent<ScriptComponent>();
		scripts.AttachedEntityScripts = { { "Game.Mover", true }, { "Game.Idle", false } };
		FieldValue speed;
		speed.Set(2.5f);
		// The store outlives a single test, so it is emptied first; values left by another test
		// would otherwise remain next to the one set here.
		ScriptFieldOverrides::Clear();
		// The key must be the id of the entity that carries the ScriptComponent, 102, since the
		// store knows entities by id alone. Indexing creates the missing levels of the map.
		ScriptFieldOverrides::Get(102)["Game.Mover"]["Speed"] = speed;

		Entity ui = scene->CreateEntityWithId(103, "UI");
		ui.AddComponent<CanvasComponent>().RenderMode = 2;
		ui.AddComponent<RectTransformComponent>().Rotation = 45.0f;
		ui.AddComponent<UIImageComponent>().Texture = 61;
		auto& uiText = ui.AddComponent<UITextComponent>();
		uiText.Text = "";
		uiText.Font = 62;
		ui.AddComponent<UIInteractableComponent>().Interactable = false;
		auto& button = ui.AddComponent<UIButtonComponent>();
		button.OnClick.resize(6);
		// One listener for each ArgType from 0 to 5. The lines after the loop fill the value field
		// that belongs to the type: 1 int, 2 float, 3 string, 4 bool, 5 entity. Type 0 keeps its
		// value fields at their defaults.
		for (int32_t kind = 0; kind < 6; ++kind)
		{
			button.OnClick[kind].ArgType = kind;
			button.OnClick[kind].Method = "M" + std::to_string(kind);
		}
		button.OnClick[1].IntValue = -9;
		button.OnClick[2].FloatValue = 1.25f;
		// Some YAML readers take a bare yes as a boolean; here it has to come back as a string.
		button.OnClick[3].StringValue = "yes";
		button.OnClick[4].BoolValue = true;
		button.OnClick[5].EntityValue = BigHandle;
		ui.AddComponent<UIToggleComponent>().Checkmark = 104;
		ui.AddComponent<UISliderComponent>().Value = 5.0f;
		ui.AddComponent<UIScrollbarComponent>().Vertical = true;
		// The word "null" and the empty string are both easily confused with a YAML null. They
		// must return as two distinct strings, in place.
		ui.AddComponent<UIDropdownComponent>().Options = { "a", "null", "" };
		ui.AddComponent<UILayoutGroupComponent>().SpacingY = 3.0f;
		ui.AddComponent<UILayoutElementComponent>().MinWidth = 20.0f;
		ui.AddComponent<UIContentSizeFitterComponent>().VerticalFit = 2;
		ui.AddComponent<UIRectMask2DComponent>().Padding = glm::vec4(1, 2, 3, 4);
		ui.AddComponent<UIScrollRectComponent>().Content = 105;
		ui.AddComponent<UIInputFieldComponent>().Placeholder = "Name";

		Entity lights = scene->CreateEntityWithId(104, "Lights");
		// Zero is a real mask value here and must not be replaced by a default on reading.
		lights.AddComponent<DirectionalLightComponent>().CullingMask = 0;
		lights.AddComponent<PointLightComponent>().Range = -1.0f;
		lights.AddComponent<SpotLightComponent>().OuterAngle = 10.0f;
		// Mode is expected back as exactly 200, so a reader that clamps or rejects unfamiliar
		// numbers would fail the test.
		lights.AddComponent<ReflectionProbeComponent>().Mode = 200;
		lights.AddComponent<IrradianceVolumeComponent>().GridY = 0;
		lights.AddComponent<NavMeshSurfaceComponent>().AgentMaxSlope = 60.0f;
		lights.AddComponent<NavMeshAgentComponent>().AutoBraking = false;

		Entity physics = scene->CreateEntityWithId(105, "Physics");
		physics.AddComponent<Rigidbody2DComponent>().Type = 7;
		physics.AddComponent<BoxCollider2DComponent>().IsTrigger = true;
		physics.AddComponent<CircleCollider2DComponent>().Radius = 2.0f;
		// An empty list has to stay empty; it must not be taken for a missing one and filled with
		// default points.
		physics.AddComponent<PolygonCollider2DComponent>().Points.clear();
		physics.AddComponent<CapsuleCollider2DComponent>().Direction = 2;
		// A new edge collider already has two points. This makes three, the count expected after
		// loading, so a reader that appended to the defaults would give five.
		physics.AddComponent<EdgeCollider2DComponent>().Points.push_back(glm::vec2(9, 9));
		physics.AddComponent<DistanceJoint2DComponent>().ConnectedBody = BigHandle;
		physics.AddComponent<HingeJoint2DComponent>().EnableMotor = true;
		physics.AddComponent<SliderJoint2DComponent>().Axis = glm::vec2(0, 1);
		physics.AddComponent<WeldJoint2DComponent>().AngularHertz = 5.0f;
		physics.AddComponent<Rigidbody3DComponent>().IsTrigger = true;
		physics.AddComponent<BoxCollider3DComponent>().HalfExtents = glm::vec3(2.0f);
		physics.AddComponent<SphereCollider3DComponent>().Radius = 3.0f;
		physics.AddComponent<MeshCollider3DComponent>().Friction = 0.9f;
		physics.AddComponent<CapsuleCollider3DComponent>().HalfHeight = 2.0f;
		physics.AddComponent<CylinderCollider3DComponent>().Radius = 0.1f;
		physics.AddComponent<TaperedCapsuleCollider3DComponent>().TopRadius = 0.05f;
		physics.AddComponent<TaperedCylinderCollider3DComponent>().BottomRadius = 0.6f;
		physics.AddComponent<ConvexHullCollider3DComponent>().Density = 2.0f;
		physics.AddComponent<PlaneCollider3DComponent>().Normal = glm::vec3(1, 0, 0);
		auto& compound = physics.AddComponent<CompoundCollider3DComponent>();
		compound.Shapes.resize(2);
		compound.Shapes[1].ShapeType = 9;
		compound.Shapes[1].Rotation = glm::vec3(0.1f, 0.2f, 0.3f);
		physics.AddComponent<Joint3DComponent>().JointType = 5;
		physics.AddComponent<CharacterController3DComponent>().MaxSlopeAngle = 30.0f;
		auto& source = physics.AddComponent<AudioSourceComponent>();
		source.Clip = BigHandle;
		source.OutputMixer = 71;
		source.OutputGroup = 72;
		source.RolloffMode = 2;
		physics.AddComponent<AudioListenerComponent>().Enabled = false;
		auto& prefab = physics.AddComponent<PrefabInstanceComponent>();
		prefab.Source = 81;
		prefab.SourceRoot = 82;
		prefab.Links = { { 105, 83 } };
		prefab.Overrides[105] = { "AudioSourceComponent" };
		return scene;
	}

}

TEST(KitchenSink, EveryBlockRoundTrips)
{
	const Ref<Scene> scene = BuildKitchenSink();
	const std::string first = SceneSerializer(scene).SerializeToYaml();
	// Setting this variable to a path saves the text there. It is written before the checks, so it
	// can be inspected even when they fail.
	if (const char* seed = std::getenv("ZELVANE_WRITE_KITCHEN_SINK"))
		std::ofstream(seed) << first;

	// Every block is in the file.
	for (const ComponentRecord* record : ComponentReadOrder())
		EXPECT_NE(first.find(std::string("    ") + record->Key + ":\n"), std::string::npos) << record->Key;
	// The four spaces and the line end keep a key from matching inside a longer one: without the
	// indent, "TransformComponent:" would also be found in "RectTransformComponent:". The settings
	// blocks sit at the top level, so they are searched without indent.
	for (const char* key : { "    PrefabInstance:\n", "    TransformComponent:\n", "    NameComponent:\n", "EditorCamera:", "Environment:", "Gizmos:" })
		EXPECT_NE(first.find(key), std::string::npos) << key;

	// Capture begins after the first save and stays open over both reads, which is why the warning
	// counted further down is expected twice.
	LogCapture capture(Log::GetCoreLogger());
	LoadedScene loaded = LoadScene(first);
	ASSERT_TRUE(loaded.Loaded);
	const std::string second = SceneSerializer(loaded.Scene).SerializeToYaml();
	LoadedScene again = LoadScene(second);
	ASSERT_TRUE(again.Loaded);
	// Entity order reverses on each save; two saves bring it back. The lightmap index is not
	// read, so it comes back as -1.
	std::string expected = first;
	// The line end in the search text stops it from matching a longer number such as 30. The
	// replacement covers 16 characters, the length of "LightmapIndex: 3", and leaves that line end
	// alone.
	const size_t lightmap = expected.find("LightmapIndex: 3\n");
	ASSERT_NE(lightmap, std::string::npos);
	expected.replace(lightmap, 16, "LightmapIndex: -1");
	EXPECT_EQ(SceneSerializer(again.Scene).SerializeToYaml(), expected);
	// A single save and read is not enough for the comparison above: the second text differs in
	// entity order and in its lightmap index.
	EXPECT_NE(second, first);

	// The typed checks use the scene from the first read. They catch what equal texts cannot, such
	// as a field the writer leaves out each time.
	const Ref<Scene>& back = loaded.Scene;
	Entity render = back->GetEntityByUUID(101);
	EXPECT_EQ(render.Parent().GetUUID(), UUID(100));
	EXPECT_EQ(uint64_t(render.GetComponent<TextComponent>().FontHandle), BigHandle);
	EXPECT_EQ(render.GetComponent<TextComponent>().Text, "a: b # not a comment");
	// Exact comparison is intended. It holds only if the writer emits enough digits to restore the
	// same float, for example 0.300000012 for 0.3f.
	EXPECT_EQ(render.GetComponent<TextComponent>().Scaling, 0.3f);
	EXPECT_EQ(render.GetComponent<CameraComponent>().Camera.PerspectiveFOV, 1.1f);
	EXPECT_EQ(render.GetComponent<SpriteComponent>().Color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
	EXPECT_EQ(render.GetComponent<LineRendererComponent>().Positions.size(), 3u);
	// The lightmap index is never read back.
	EXPECT_EQ(render.GetComponent<MeshComponent>().LightmapIndex, -1);
	EXPECT_EQ(uint64_t(render.GetComponent<MeshComponent>().BaseMaterial.GetMaterialHandle()), 22u);
	EXPECT_EQ(render.GetComponent<LODGroupComponent>().Levels.size(), 2u);

	const auto& rootTransform = back->GetEntityByUUID(100).GetComponent<TransformComponent>();
	// Negative and positive zero compare equal, so this check does not cover the sign.
	EXPECT_EQ(rootTransform.Translation, glm::vec3(1e-7f, 3.4e38f, -0.0f));
	EXPECT_FALSE(back->GetEntityByUUID(100).GetComponent<IDComponent>().Active);

	Entity effects = back->GetEntityByUUID(102);
	EXPECT_EQ(effects.GetComponent<FoliageComponent>().DensityData, (std::vector<uint8_t>{ 0, 255, 7, 8 }));
	EXPECT_EQ(effects.GetComponent<FoliageComponent>().Prototypes[1].Seed, 4000000000u);
	EXPECT_EQ(effects.GetComponent<IKComponent>().Constraints[0].EndEffectorBone, "Hand.L");
	EXPECT_FALSE(effects.GetComponent<ScriptComponent>().AttachedEntityScripts[1].Enabled);
	// Fields the script host does not declare are written as "<None>" and come back empty.
	EXPECT_NE(first.find("Type: <None>"), std::string::npos);
	EXPECT_EQ(capture.Count("Unknown value type detected in file"), 2u); // once per read
	// The 2.5 set in the builder is gone: the entry still exists under its names, but its data
	// equals that of a fresh FieldValue. The store shows the state after the latest read.
	EXPECT_EQ(ScriptFieldOverrides::Get(102).at("Game.Mover").at("Speed").Data, FieldValue().Data);

	Entity ui = back->GetEntityByUUID(103);
	const auto& listeners = ui.GetComponent<UIButtonComponent>().OnClick;
	// Stops the test here on a wrong count, because the lines below index up to element 5.
	ASSERT_EQ(listeners.size(), 6u);
	EXPECT_EQ(listeners[1].IntValue, -9);
	EXPECT_EQ(listeners[2].FloatValue, 1.25f);
	EXPECT_EQ(listeners[3].StringValue, "yes");
	EXPECT_TRUE(listeners[4].BoolValue);
	EXPECT_EQ(uint64_t(listeners[5].EntityValue), BigHandle);
	EXPECT_EQ(ui.GetComponent<UIDropdownComponent>().Options, (std::vector<std::string>{ "a", "null", "" }));
	EXPECT_EQ(ui.GetComponent<UITextComponent>().Text, "");
	EXPECT_EQ(ui.GetComponent<UILayoutGroupComponent>().SpacingY, 3.0f);
	EXPECT_EQ(ui.GetComponent<UIInputFieldComponent>().Placeholder, "Name");

	Entity lights = back->GetEntityByUUID(104);
	EXPECT_EQ(lights.GetComponent<ReflectionProbeComponent>().Mode, 200);
	EXPECT_EQ(lights.GetComponent<DirectionalLightComponent>().CullingMask, 0u);

	Entity physics = back->GetEntityByUUID(105);
	EXPECT_TRUE(physics.GetComponent<PolygonCollider2DComponent>().Points.empty());
	EXPECT_EQ(physics.GetComponent<EdgeCollider2DComponent>().Points.size(), 3u);
	EXPECT_EQ(uint64_t(physics.GetComponent<DistanceJoint2DComponent>().ConnectedBody), BigHandle);
	EXPECT_EQ(physics.GetComponent<CompoundCollider3DComponent>().Shapes[1].Rotation, glm::vec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(physics.GetComponent<Joint3DComponent>().JointType, 5);
	EXPECT_EQ(uint64_t(physics.GetComponent<AudioSourceComponent>().Clip), BigHandle);
	EXPECT_EQ(uint64_t(physics.GetComponent<AudioSourceComponent>().OutputGroup), 72u);
	EXPECT_FALSE(physics.GetComponent<AudioListenerComponent>().Enabled);
	EXPECT_EQ(uint64_t(physics.GetComponent<PrefabInstanceComponent>().Links.at(105)), 83u);

	EXPECT_EQ(back->EditorCamera.Distance, 7.5f);
	EXPECT_EQ(back->PostProcess.MotionBlurSamples, 3);
	EXPECT_FALSE(back->Gizmos.Grid);
}
