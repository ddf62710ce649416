/*
 * Checks how component blocks in scene YAML become components and how they are written back. A
 * test usually puts a hand-written block into a one-entity scene through LoadOne, then compares
 * the fields that missing, malformed or unusual keys produce. Several go on to serialize the same
 * scene and search the text for what must or must not be there. The scene lives in a Ref passed to
 * LoadOne, and every further load into that Ref replaces it, so component references have to be
 * used up before the next load.
 */
#include "Scene/Serialization/ComponentRecord.h"
#include "Scene/Serialization/RenderRecords.h"
#include "SceneFileSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

using namespace Zelvane;
using namespace Zelvane::Testing;

namespace {

	// Blocks are inserted into the entity's map as they are, so a component key needs four leading
	// spaces and its fields six. The scene is handed out through keep because the returned Entity
	// and references to its components are only useful while that scene exists. EXPECT_TRUE is
	// used since gtest's ASSERT macros do not compile in a function that returns a value.
	Entity LoadOne(const std::string& blocks, Ref<Scene>& keep)
	{
		LoadedScene loaded = LoadScene(OneEntity(blocks));
		EXPECT_TRUE(loaded.Loaded) << blocks;
		keep = loaded.Scene;
		return Only(keep);
	}

}

// A set insert reports false for a key already present, so a record listed twice in either order
// fails with its key in the message.
TEST(ComponentRecords, OrdersCoverEveryKindOnce)
{
	std::set<std::string> read, write;
	for (const ComponentRecord* record : ComponentReadOrder())
		EXPECT_TRUE(read.insert(record->Key).second) << record->Key;
	for (const ComponentRecord* record : ComponentWriteOrder())
		EXPECT_TRUE(write.insert(record->Key).second) << record->Key;
	// With the id, name, transform and prefab link of the entity map: 73 kinds.
	EXPECT_EQ(read.size(), 69u);
	// The tag has a record in the read order but none in the write order, because the entity map
	// writes it ahead of the name. Adding it here makes the two sets comparable; any other kind
	// that can be read but not written, or the reverse, still fails.
	write.insert("TagComponent");
	EXPECT_EQ(read, write);
}

TEST(ComponentRecords, TextAnchorNames)
{
	// Valid anchors run from 0 to 8. Numbers outside that range, such as 9 and -1, give the name
	// of 0, and name lookup is case-sensitive with 0 for no match.
	EXPECT_STREQ(TextAnchorToString(4), "MiddleCenter");
	EXPECT_STREQ(TextAnchorToString(9), "TopLeft");
	EXPECT_STREQ(TextAnchorToString(-1), "TopLeft");
	EXPECT_EQ(TextAnchorFromString("BottomRight"), 8);
	EXPECT_EQ(TextAnchorFromString("bottomright"), 0);

	Ref<Scene> scene;
	// An unknown name and a missing key are different cases: Nowhere goes through the name lookup
	// and gives 0, while a block without Anchor gets 6.
	EXPECT_EQ(LoadOne("    TextComponent:\n      Anchor: Nowhere\n", scene).GetComponent<TextComponent>().Anchor, 0);
	EXPECT_EQ(LoadOne("    TextComponent:\n      Text: Hi\n", scene).GetComponent<TextComponent>().Anchor, 6);
}

// Missing and unconvertible keys, per record: the block text and what it must give.
TEST(ComponentRecords, Fallbacks)
{
	Ref<Scene> s;
	{
		auto& camera = LoadOne("    CameraComponent:\n      Primary: false\n      TargetTexture: 5\n", s).GetComponent<CameraComponent>();
		EXPECT_FALSE(camera.Primary);
		EXPECT_EQ(uint64_t(camera.TargetTexture), 5u);
		EXPECT_EQ(camera.CullingMask, 0xFFFFFFFFu);
		EXPECT_EQ(camera.Camera.ProjectionType, 1);
		// The mask -1 wraps to all 32 bits set, the same value a missing CullingMask gives.
		auto& read = LoadOne("    CameraComponent:\n      Camera:\n        ProjectionType: 0\n        PerspectiveFOV: 1\n      CullingMask: -1\n", s).GetComponent<CameraComponent>();
		EXPECT_EQ(read.Camera.ProjectionType, 0);
		EXPECT_EQ(read.CullingMask, 0xFFFFFFFFu);
		// The expected matrix is built by hand from the two given values. The aspect ratio is
		// copied from the loaded camera because the block does not set it. Equality shows that
		// loading recalculates the projection after reading the fields; otherwise the matrix would
		// still belong to the earlier values.
		SceneCamera expected;
		expected.ProjectionType = 0;
		expected.PerspectiveFOV = 1.0f;
		expected.AspectRatio = read.Camera.AspectRatio;
		expected.RecalculateProjection();
		EXPECT_EQ(read.Camera.GetProjection(), expected.GetProjection());
	}
	{
		// Handle 0 stands for no texture, so TextureRef stays empty.
		auto& sprite = LoadOne("    SpriteComponent:\n      TextureHandle: 0\n", s).GetComponent<SpriteComponent>();
		EXPECT_EQ(sprite.SortingOrder, 0);
		EXPECT_EQ(sprite.UVRect, glm::vec4(0, 0, 1, 1));
		EXPECT_FALSE(sprite.CastShadows);
		EXPECT_FALSE(sprite.TextureRef);
		// The older path form is ignored in a packed game.
		EXPECT_EQ(uint64_t(LoadOne("    SpriteComponent:\n      TexturePath: a.png\n", s).GetComponent<SpriteComponent>().TextureHandle), 0u);
	}
	{
		// A sprite animation brings a SpriteComponent with it even when the block has no sprite.
		Entity e = LoadOne("    SpriteAnimationComponent:\n      FPS: 12\n", s);
		EXPECT_TRUE(e.HasComponent<SpriteComponent>());
		EXPECT_EQ(e.GetComponent<SpriteAnimationComponent>().FPS, 12.0f);
	}
	// A vector is accepted only with the exact number of elements. Four numbers for a three-part
	// colour are not cut down to black; the whole value falls back to white. The three-element
	// CellSize below falls back to 1 in the same way.
	EXPECT_EQ(LoadOne("    Light2DComponent:\n      Color: [0, 0, 0, 1]\n", s).GetComponent<Light2DComponent>().Color, glm::vec3(1.0f));
	EXPECT_EQ(LoadOne("    GridComponent:\n      CellSize: [2, 2, 2]\n", s).GetComponent<GridComponent>().CellSize, glm::vec2(1.0f));
	{
		// A given list replaces the two default points instead of being appended to them, so one
		// entry leaves exactly one point. Without the key the two defaults remain.
		auto& line = LoadOne("    LineRendererComponent:\n      Positions:\n        - [1, 2, 3]\n", s).GetComponent<LineRendererComponent>();
		EXPECT_EQ(line.Positions, (std::vector<glm::vec3>{ glm::vec3(1, 2, 3) }));
		EXPECT_EQ(LoadOne("    LineRendererComponent: {}\n", s).GetComponent<LineRendererComponent>().Positions.size(), 2u);
	}
	{
		// Slots keep their position even when an entry is 0 or cannot be converted, since dropping
		// one would shift the materials behind it. Here x becomes 0 and the count stays 3. The
		// LightmapIndex of 3 in the block does not reach the component, which keeps -1.
		auto& mesh = LoadOne("    MeshComponent:\n      Mesh: 4\n      LightmapIndex: 3\n      MaterialSlots: [0, 9, x]\n", s).GetComponent<MeshComponent>();
		EXPECT_EQ(mesh.SubmeshIndex, -1);
		EXPECT_EQ(mesh.LightmapIndex, -1);
		ASSERT_EQ(mesh.MaterialSlots.size(), 3u);
		// No manager is active: the material does not load, and its handle is kept.
		EXPECT_FALSE(mesh.MaterialSlots[1].Material);
		EXPECT_EQ(uint64_t(mesh.MaterialSlots[1].GetMaterialHandle()), 9u);
		// A handle whose material could not be loaded must survive a save, or opening and saving a
		// scene without its assets would lose the reference.
		const std::string text = SceneSerializer(s).SerializeToYaml();
		EXPECT_NE(text.find("MaterialSlots: [0, 9, 0]"), std::string::npos) << text;
		// Slots that are all 0 are still counted on load, but the key is left out when writing, so
		// the number of empty slots does not survive a save.
		auto& empty = LoadOne("    MeshComponent:\n      MaterialSlots: [0, 0]\n", s).GetComponent<MeshComponent>();
		EXPECT_EQ(empty.MaterialSlots.size(), 2u);
		EXPECT_EQ(SceneSerializer(s).SerializeToYaml().find("MaterialSlots"), std::string::npos);
	}
	{
		// A level needs three elements: [1, 2] and the plain 7 are dropped. In [3, x, 0.25] only
		// the submesh is unreadable, so the level stays with -1 there.
		auto& lod = LoadOne("    LODGroupComponent:\n      Levels:\n        - [1, 2]\n        - [3, x, 0.25]\n        - 7\n", s).GetComponent<LODGroupComponent>();
		ASSERT_EQ(lod.Levels.size(), 1u);
		EXPECT_EQ(uint64_t(lod.Levels[0].Mesh), 3u);
		EXPECT_EQ(lod.Levels[0].SubmeshIndex, -1);
		EXPECT_EQ(lod.Levels[0].Threshold, 0.25f);
	}
	{
		// Collider generation falls back to off for a tilemap and to on for a terrain, so the two
		// cannot share one fallback.
		auto& tilemap = LoadOne("    TilemapComponent: {}\n", s).GetComponent<TilemapComponent>();
		EXPECT_FALSE(tilemap.GenerateCollider);
		EXPECT_EQ(tilemap.Friction, 0.6f);
		EXPECT_TRUE(LoadOne("    TerrainComponent: {}\n", s).GetComponent<TerrainComponent>().GenerateCollider);
		EXPECT_FALSE(LoadOne("    SequenceDirectorComponent: {}\n", s).GetComponent<SequenceDirectorComponent>().Loop);
	}
}

TEST(ComponentRecords, FoliageAndEffects)
{
	Ref<Scene> s;
	{
		// Foliage adds a TerrainComponent to its entity. The base64 text AQID decodes to the bytes
		// 1, 2, 3 and is written back in quotes under the same binary tag. A prototype with only a
		// mesh gets its other fields from the fallbacks.
		Entity e = LoadOne("    FoliageComponent:\n      DensityData: !!binary AQID\n      Prototypes:\n        - Mesh: 5\n", s);
		EXPECT_TRUE(e.HasComponent<TerrainComponent>());
		auto& foliage = e.GetComponent<FoliageComponent>();
		EXPECT_EQ(foliage.DensityData, (std::vector<uint8_t>{ 1, 2, 3 }));
		ASSERT_EQ(foliage.Prototypes.size(), 1u);
		EXPECT_EQ(foliage.Prototypes[0].Albedo, glm::vec4(0.24f, 0.5f, 0.22f, 1.0f));
		EXPECT_EQ(foliage.Prototypes[0].Roughness, 0.85f);
		EXPECT_EQ(foliage.Prototypes[0].Density, 0.12f);
		EXPECT_EQ(foliage.Prototypes[0].Seed, 1337u);
		EXPECT_NE(SceneSerializer(s).SerializeToYaml().find("DensityData: !!binary \"AQID\""), std::string::npos);
	}
	{
		// Bytes above 0x7F in the base64 text fail the read; the library's decoder would index
		// its table with them as negative characters.
		for (const char* density : { "AQ\xC3\xA9ID", "\xFF\xFF\xFF\xFF", "AQ*D" })
			EXPECT_FALSE(LoadScene(OneEntity(std::string("    FoliageComponent:\n      DensityData: !!binary ") + density + "\n")).Loaded)
				<< density;
	}
	{
		Entity e = LoadOne("    FoliageComponent: {}\n", s);
		e.GetComponent<FoliageComponent>().NeedsScatter = false;
		LoadOne("    FoliageComponent:\n      Enabled: false\n", s);
		// Freshly loaded foliage asks for a scatter, even if the block disables it. Empty density
		// data is left out of the written text.
		EXPECT_TRUE(Only(s).GetComponent<FoliageComponent>().NeedsScatter);
		EXPECT_EQ(SceneSerializer(s).SerializeToYaml().find("DensityData"), std::string::npos);
	}
	{
		// An event without a clip index gets -1, not 0, which would be a valid index. An animator
		// without events writes no Events key.
		auto& animator = LoadOne("    AnimatorComponent:\n      Events:\n        - {Time: 1, FunctionName: Step}\n", s).GetComponent<AnimatorComponent>();
		ASSERT_EQ(animator.Events.size(), 1u);
		EXPECT_EQ(animator.Events[0].ClipIndex, -1);
		EXPECT_EQ(animator.Events[0].FunctionName, "Step");
		LoadOne("    AnimatorComponent: {}\n", s);
		EXPECT_EQ(SceneSerializer(s).SerializeToYaml().find("Events"), std::string::npos);
	}
	{
		auto& ik = LoadOne("    IKComponent:\n      Constraints:\n        - {EndEffectorBone: Hand}\n", s).GetComponent<IKComponent>();
		ASSERT_EQ(ik.Constraints.size(), 1u);
		EXPECT_EQ(ik.Constraints[0].AimAxis, glm::vec3(0, 0, 1));
		EXPECT_EQ(ik.Constraints[0].ChainLength, 3);
	}
}

TEST(ComponentRecords, UIFallbacksDifferFromNewComponents)
{
	Ref<Scene> s;
	{
		// For a block that leaves keys out, the reader has fallbacks of its own that differ from
		// the defaults of a newly built component: Scaling is 1 instead of 36. Replacing them with
		// the struct defaults would change how such a scene loads.
		auto& text = LoadOne("    UITextComponent:\n      Text: Hi\n", s).GetComponent<UITextComponent>();
		EXPECT_EQ(text.Scaling, 1.0f);
		EXPECT_EQ(text.Anchor, 0);
		EXPECT_EQ(text.MaxWidth, 0.0f);
		UITextComponent fresh;
		EXPECT_EQ(fresh.Scaling, 36.0f);
		EXPECT_EQ(fresh.Anchor, 4);
		EXPECT_EQ(fresh.MaxWidth, 1000.0f);
	}
	EXPECT_EQ(LoadOne("    UIInputFieldComponent: {}\n", s).GetComponent<UIInputFieldComponent>().Placeholder, "");
	// A missing SpacingY takes the value of Spacing, so 8 applies to both directions.
	EXPECT_EQ(LoadOne("    UILayoutGroupComponent:\n      Spacing: 8\n", s).GetComponent<UILayoutGroupComponent>().SpacingY, 8.0f);
	EXPECT_EQ(LoadOne("    CanvasComponent:\n      ReferenceResolution: [1920]\n", s).GetComponent<CanvasComponent>().ReferenceResolution, glm::vec2(1920, 1080));
	EXPECT_EQ(LoadOne("    UIImageComponent:\n      Color: [1, 0, 0]\n", s).GetComponent<UIImageComponent>().Color, glm::vec4(1.0f));
	// A slider value is kept as given; loading does not clamp it.
	EXPECT_EQ(LoadOne("    UISliderComponent:\n      Value: 5\n", s).GetComponent<UISliderComponent>().Value, 5.0f);
	// A null entry in a list of strings is not skipped; it becomes the text null, so the indices
	// of later options stay the same.
	EXPECT_EQ(LoadOne("    UIDropdownComponent:\n      Options: [a, ~, b]\n", s).GetComponent<UIDropdownComponent>().Options,
		(std::vector<std::string>{ "a", "null", "b" }));
}

TEST(ComponentRecords, UICompanions)
{
	Ref<Scene> s;
	// Companions are added on load and then written as blocks of their own, so the saved text is
	// longer than what was read.
	Entity button = LoadOne("    UIButtonComponent: {}\n", s);
	EXPECT_TRUE(button.HasComponent<RectTransformComponent>());
	EXPECT_TRUE(button.HasComponent<UIInteractableComponent>());
	const std::string text = SceneSerializer(s).SerializeToYaml();
	EXPECT_NE(text.find("RectTransformComponent:"), std::string::npos);
	EXPECT_NE(text.find("UIInteractableComponent:"), std::string::npos);

	Entity input = LoadOne("    UIInputFieldComponent: {}\n", s);
	EXPECT_TRUE(input.HasComponent<UIImageComponent>() && input.HasComponent<UITextComponent>() && input.HasComponent<UIInteractableComponent>());
	// A scrollbar gets no RectTransformComponent from its block, whereas a rect mask does.
	EXPECT_FALSE(LoadOne("    UIScrollbarComponent: {}\n", s).HasComponent<RectTransformComponent>());
	EXPECT_TRUE(LoadOne("    UIRectMask2DComponent: {}\n", s).HasComponent<RectTransformComponent>());
}

TEST(ComponentRecords, ButtonListeners)
{
	// WrittenTail is text that must appear after saving; nullptr skips that check.
	struct Case { const char* Block; int32_t ArgType; const char* Method; const char* WrittenTail; };
	// The single OnClickMethod key becomes one listener with target 0. A null there gives the
	// method name null, and a sequence, which is no string, gives OnClick. Argument names are
	// case-sensitive: int matches nothing, so the type is 0 and the Value of 3 is not written,
	// which the tail proves by running straight on to Dependencies. A known type without a value
	// writes 0.
	const Case cases[] = {
		{ "OnClickMethod: Fire", 0, "Fire", "- Target: 0\n          Method: Fire\n" },
		{ "OnClickMethod: ~", 0, "null", nullptr },
		{ "OnClickMethod: [a]", 0, "OnClick", nullptr },
		{ "OnClick:\n        - {Target: 0, Method: M, Arg: int, Value: 3}", 0, "M", "- Target: 0\n          Method: M\nDependencies" },
		{ "OnClick:\n        - {Target: 0, Method: Open, Arg: Entity, Value: 42}", 5, "Open", "Method: Open\n          Arg: Entity\n          Value: 42\n" },
		{ "OnClick:\n        - {Method: F, Arg: Float}", 2, "F", "Arg: Float\n          Value: 0\n" },
	};
	for (const Case& c : cases)
	{
		Ref<Scene> s;
		auto& button = LoadOne(std::string("    UIButtonComponent:\n      ") + c.Block + "\n", s).GetComponent<UIButtonComponent>();
		ASSERT_EQ(button.OnClick.size(), 1u) << c.Block;
		EXPECT_EQ(button.OnClick[0].ArgType, c.ArgType) << c.Block;
		EXPECT_EQ(button.OnClick[0].Method, c.Method) << c.Block;
		const std::string text = SceneSerializer(s).SerializeToYaml();
		// Saving converts to the list form, so the single key must not come back.
		EXPECT_EQ(text.find("OnClickMethod"), std::string::npos);
		if (c.WrittenTail)
		{
			EXPECT_NE(text.find(c.WrittenTail), std::string::npos) << text;
		}
	}
	Ref<Scene> s;
	// The presence of OnClick decides, not its content: with a null list the single key is ignored
	// and no listener is made.
	EXPECT_TRUE(LoadOne("    UIButtonComponent:\n      OnClick: ~\n      OnClickMethod: Fire\n", s).GetComponent<UIButtonComponent>().OnClick.empty());
}

TEST(ComponentRecords, LightsAndMaskedEnums)
{
	Ref<Scene> s;
	{
		auto& point = LoadOne("    PointLightComponent:\n      Enabled: false\n", s).GetComponent<PointLightComponent>();
		EXPECT_FALSE(point.Enabled);
		EXPECT_EQ(point.Color, glm::vec3(1.0f));
		EXPECT_EQ(point.Range, 10.0f);
		EXPECT_EQ(point.CullingMask, 0xFFFFFFFFu);
		EXPECT_TRUE(point.CastShadows);
	}
	EXPECT_EQ(LoadOne("    SpotLightComponent:\n      Color: [1, 0]\n", s).GetComponent<SpotLightComponent>().Color, glm::vec3(1.0f));
	EXPECT_EQ(LoadOne("    DirectionalLightComponent:\n      CullingMask: 5\n", s).GetComponent<DirectionalLightComponent>().CullingMask, 5u);
	EXPECT_EQ(LoadOne("    DirectionalLightComponent:\n      CullingMask: -1\n", s).GetComponent<DirectionalLightComponent>().CullingMask, 0xFFFFFFFFu);
	// Only the low eight bits of the number are kept: 257 is 0x101 and gives 1, 256 gives 0, and
	// -1 gives 255. Text that is no number gives 0. The mode must also be written as a decimal
	// number, not as a character.
	for (const auto& [text, mode] : { std::pair{ "257", 1 }, std::pair{ "256", 0 }, std::pair{ "-1", 255 }, std::pair{ "x", 0 } })
	{
		EXPECT_EQ(LoadOne(std::string("    ReflectionProbeComponent:\n      Mode: ") + text + "\n", s).GetComponent<ReflectionProbeComponent>().Mode, mode) << text;
		EXPECT_NE(SceneSerializer(s).SerializeToYaml().find("Mode: " + std::to_string(mode) + "\n"), std::string::npos);
	}
	auto& volume = LoadOne("    IrradianceVolumeComponent:\n      GridX: 2\n      GridZ: 3\n", s).GetComponent<IrradianceVolumeComponent>();
	EXPECT_EQ(volume.GridX, 2);
	EXPECT_EQ(volume.GridY, 4);
	EXPECT_EQ(volume.GridZ, 3);
}

TEST(ComponentRecords, PhysicsPointsAndShapes)
{
	Ref<Scene> s;
	// An empty map and a null block both still create the component, with its default points.
	EXPECT_EQ(LoadOne("    PolygonCollider2DComponent: {}\n", s).GetComponent<PolygonCollider2DComponent>().Points.size(), 4u);
	EXPECT_EQ(LoadOne("    EdgeCollider2DComponent: ~\n", s).GetComponent<EdgeCollider2DComponent>().Points.size(), 2u);
	{
		// An explicit empty list differs from a missing one: it clears the four default points. It
		// must also be written as an empty sequence, because leaving the key out would bring the
		// defaults back on the next load, as the reload below checks.
		auto& polygon = LoadOne("    PolygonCollider2DComponent:\n      Points: []\n      Offset: [1, 2, 3]\n", s).GetComponent<PolygonCollider2DComponent>();
		EXPECT_TRUE(polygon.Points.empty());
		EXPECT_EQ(polygon.Offset, glm::vec2(0.0f));
		const std::string text = SceneSerializer(s).SerializeToYaml();
		EXPECT_NE(text.find("PolygonCollider2DComponent:\n      IsTrigger: false\n      Enabled: true\n      Offset: [0, 0]\n      Points:\n        []\n      Density"), std::string::npos) << text;
		EXPECT_TRUE(LoadScene(text).Scene->GetEntityByUUID(7).GetComponent<PolygonCollider2DComponent>().Points.empty());
	}
	// Enum numbers outside the known range are not corrected here; 7 stays 7, as does shape type 9
	// below.
	EXPECT_EQ(LoadOne("    Rigidbody2DComponent:\n      Type: 7\n", s).GetComponent<Rigidbody2DComponent>().Type, 7);
	// A block given as a sequence reads like an empty one.
	EXPECT_EQ(LoadOne("    BoxCollider2DComponent: [1, 2]\n", s).GetComponent<BoxCollider2DComponent>().Size, glm::vec2(0.5f));
	{
		// An empty shape entry still counts as a shape and takes the fallbacks, so the number of
		// shapes follows the file.
		auto& compound = LoadOne("    CompoundCollider3DComponent:\n      Shapes:\n        - {}\n        - {ShapeType: 9, Offset: [1, 2]}\n", s).GetComponent<CompoundCollider3DComponent>();
		ASSERT_EQ(compound.Shapes.size(), 2u);
		EXPECT_EQ(compound.Shapes[0].HalfExtents, glm::vec3(0.5f));
		EXPECT_EQ(compound.Shapes[1].ShapeType, 9);
		EXPECT_EQ(compound.Shapes[1].Offset, glm::vec3(0.0f));
	}
	{
		auto& joint = LoadOne("    Joint3DComponent: {}\n", s).GetComponent<Joint3DComponent>();
		EXPECT_EQ(joint.JointType, 1);
		EXPECT_EQ(joint.Axis, glm::vec3(0, 1, 0));
		EXPECT_EQ(joint.MinDistance, -1.0f);
	}
	EXPECT_EQ(LoadOne("    PlaneCollider3DComponent: {}\n", s).GetComponent<PlaneCollider3DComponent>().Normal, glm::vec3(0, 1, 0));
}

namespace {

	// The material keys of one collider kind: read, written in order, and their fallbacks.
	template<typename C>
	void ExpectColliderMaterial(const std::string& kind)
	{
		constexpr bool density = std::is_base_of_v<ColliderMaterial, C> || std::is_base_of_v<ColliderMaterial2D, C>;
		constexpr bool threshold = std::is_base_of_v<ColliderSurface2D, C>;
		// The values all differ from the fallbacks checked further down (2 against 1, 0.25 against
		// 0.5, 0.75 against 0, 3 against 0.5), so a key that is not read cannot pass unnoticed.
		std::string keys = std::string(density ? "      Density: 2\n" : "") + "      Friction: 0.25\n      Restitution: 0.75\n"
			+ (threshold ? "      RestitutionThreshold: 3\n" : "");
		Ref<Scene> s;
		const C& set = LoadOne("    " + kind + ":\n" + keys, s).template GetComponent<C>();
		// The branch has to be resolved at compile time, since a type without the base need not
		// have the member at all.
		if constexpr (density)
		{
			EXPECT_EQ(set.Density, 2.0f) << kind;
		}
		EXPECT_EQ(set.Friction, 0.25f) << kind;
		EXPECT_EQ(set.Restitution, 0.75f) << kind;
		if constexpr (threshold)
		{
			EXPECT_EQ(set.RestitutionThreshold, 3.0f) << kind;
		}
		// Searching for the keys as one block checks their order and that nothing is written
		// between them, besides their values. The last line break is dropped from the search text.
		keys.pop_back();
		EXPECT_NE(SceneSerializer(s).SerializeToYaml().find(keys), std::string::npos) << kind;

		// Loading again replaces the scene, so set must not be used from here on.
		const C& fallback = LoadOne("    " + kind + ":\n      Enabled: true\n", s).template GetComponent<C>();
		if constexpr (density)
		{
			EXPECT_EQ(fallback.Density, 1.0f) << kind;
		}
		EXPECT_EQ(fallback.Friction, 0.5f) << kind;
		EXPECT_EQ(fallback.Restitution, 0.0f) << kind;
		if constexpr (threshold)
		{
			EXPECT_EQ(fallback.RestitutionThreshold, 0.5f) << kind;
		}
	}

}

TEST(ComponentRecords, ColliderMaterials)
{
	// The type argument and the string must name the same kind: the string selects the block that
	// is read, the type the component that is looked up.
	ExpectColliderMaterial<BoxCollider3DComponent>("BoxCollider3DComponent");
	ExpectColliderMaterial<SphereCollider3DComponent>("SphereCollider3DComponent");
	ExpectColliderMaterial<CapsuleCollider3DComponent>("CapsuleCollider3DComponent");
	ExpectColliderMaterial<CylinderCollider3DComponent>("CylinderCollider3DComponent");
	ExpectColliderMaterial<TaperedCapsuleCollider3DComponent>("TaperedCapsuleCollider3DComponent");
	ExpectColliderMaterial<TaperedCylinderCollider3DComponent>("TaperedCylinderCollider3DComponent");
	ExpectColliderMaterial<MeshCollider3DComponent>("MeshCollider3DComponent");
	ExpectColliderMaterial<ConvexHullCollider3DComponent>("ConvexHullCollider3DComponent");
	ExpectColliderMaterial<PlaneCollider3DComponent>("PlaneCollider3DComponent");
	ExpectColliderMaterial<CompoundCollider3DComponent>("CompoundCollider3DComponent");
	ExpectColliderMaterial<BoxCollider2DComponent>("BoxCollider2DComponent");
	ExpectColliderMaterial<CircleCollider2DComponent>("CircleCollider2DComponent");
	ExpectColliderMaterial<CapsuleCollider2DComponent>("CapsuleCollider2DComponent");
	ExpectColliderMaterial<PolygonCollider2DComponent>("PolygonCollider2DComponent");
	ExpectColliderMaterial<EdgeCollider2DComponent>("EdgeCollider2DComponent");
}

TEST(ComponentRecords, AudioHandlesAreStrict)
{
	Ref<Scene> s;
	{
		// A missing clip gives 0 and a volume that is no number gives 1, so neither stops the
		// load.
		auto& source = LoadOne("    AudioSourceComponent:\n      Volume: loud\n      RolloffMode: 2\n", s).GetComponent<AudioSourceComponent>();
		EXPECT_EQ(uint64_t(source.Clip), 0u);
		EXPECT_TRUE(source.PlayOnAwake);
		EXPECT_EQ(source.Volume, 1.0f);
		EXPECT_EQ(source.RolloffMode, 2);
	}
	// The handle is two below 2^64, beyond the signed 64-bit range and too large for a double to
	// hold exactly, so it must be read as an unsigned integer.
	EXPECT_EQ(uint64_t(LoadOne("    AudioSourceComponent:\n      Clip: 18446744073709551614\n", s).GetComponent<AudioSourceComponent>().Clip), 18446744073709551614ull);
	EXPECT_TRUE(LoadOne("    AudioListenerComponent: {}\n", s).GetComponent<AudioListenerComponent>().Enabled);
	// A Clip key that is present without a value fails the whole scene, unlike the missing key
	// above, which gives 0.
	EXPECT_FALSE(LoadScene(OneEntity("    AudioSourceComponent:\n      Clip:\n")).Loaded);
}
