// What get-or-add stores for each component type.
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"

#include <gtest/gtest.h>

using namespace Zelvane;

namespace {
	// Each Add call makes a new entity, so a component placed by another type's rule cannot be
	// mistaken for a default. For instance, adding a sprite animation also brings a sprite, which
	// get-or-add would return unchanged on the same entity.
	struct ComponentDefaults : testing::Test
	{
		Ref<Scene> Owner = Ref<Scene>::Create();
		// Returns a reference into the registry; the Entity here is only a temporary handle, so
		// the component does not go away with it.
		template<typename T>
		// On a bare entity, so that nothing was added before.
		T& Add() { return Entity(Owner->Registry.Create(), Owner).AddComponent<T>(); }
	};
	// All 32 bits are set, so a culling mask with this value excludes no layer.
	constexpr uint32_t AllLayers = 0xFFFFFFFF;
}

TEST_F(ComponentDefaults, IdentityScriptAndGrid)
{
	EXPECT_EQ(Add<NameComponent>().Name, "");
	EXPECT_EQ(Add<TagComponent>().Tag, "");
	const ScriptComponent& script = Add<ScriptComponent>();
	EXPECT_TRUE(script.Enabled);
	EXPECT_TRUE(script.AttachedEntityScripts.empty());
	const GridComponent& grid = Add<GridComponent>();
	EXPECT_EQ(grid.CellSize, glm::vec2(1.0f));
	EXPECT_EQ(grid.CellLayout, 0);
	const PrefabInstanceComponent& prefab = Add<PrefabInstanceComponent>();
	// A UUID is compared as a number: zero means no prefab is named, so the default must not be a
	// freshly generated identifier.
	EXPECT_EQ(uint64_t(prefab.Source), 0u);
	EXPECT_EQ(uint64_t(prefab.SourceRoot), 0u);
	EXPECT_TRUE(prefab.Links.empty() && prefab.Overrides.empty());
	const VisualScriptComponent& visual = Add<VisualScriptComponent>();
	EXPECT_TRUE(visual.Enabled);
	EXPECT_FALSE(visual.Started);
}

TEST_F(ComponentDefaults, Rendering)
{
	const CameraComponent& camera = Add<CameraComponent>();
	EXPECT_TRUE(camera.Enabled && camera.Primary);
	EXPECT_FALSE(camera.FixedAspectRatio);
	EXPECT_EQ(camera.CullingMask, AllLayers);

	const MeshComponent& mesh = Add<MeshComponent>();
	// Minus one stands for no index, because 0 is a usable submesh or lightmap position.
	EXPECT_EQ(mesh.SubmeshIndex, -1);
	EXPECT_EQ(mesh.LightmapIndex, -1);
	// Scale is in the first two values and offset in the last two: uv * 1 + 0 leaves lightmap
	// coordinates as they are.
	EXPECT_EQ(mesh.LightmapScaleOffset, glm::vec4(1, 1, 0, 0));
	// With an empty mask no slot value overrides an assigned material; the values below count
	// while Material is null, as the MaterialSlot test shows.
	EXPECT_EQ(mesh.BaseMaterial.OverrideMask, 0u);
	EXPECT_EQ(mesh.BaseMaterial.Albedo, glm::vec4(1.0f));
	EXPECT_EQ(mesh.BaseMaterial.Metallic, 0.0f);
	EXPECT_EQ(mesh.BaseMaterial.Roughness, 0.5f);
	EXPECT_EQ(mesh.BaseMaterial.Emissive, glm::vec3(0.0f));
	EXPECT_EQ(mesh.BaseMaterial.EmissiveStrength, 1.0f);
	EXPECT_FALSE(mesh.BaseMaterial.TwoSided);
	EXPECT_EQ(mesh.BaseMaterial.AlphaCutoff, 0.0f);
	EXPECT_FALSE(mesh.BaseMaterial.Material);

	EXPECT_EQ(Add<LODGroupComponent>().CurrentLevel, -1);
	const SpriteComponent& sprite = Add<SpriteComponent>();
	EXPECT_EQ(sprite.Color, glm::vec4(1.0f));
	EXPECT_EQ(sprite.TilingFactor, 1.0f);
	EXPECT_FALSE(sprite.CastShadows);

	const CircleComponent& circle = Add<CircleComponent>();
	// The circle and text colours start at zero in all four channels, alpha included, unlike the
	// sprite's opaque white.
	EXPECT_EQ(circle.Color, glm::vec4(0.0f));
	EXPECT_EQ(circle.Thickness, 1.0f);
	EXPECT_EQ(circle.Fade, 0.5f);

	const TextComponent& text = Add<TextComponent>();
	EXPECT_EQ(text.Color, glm::vec4(0.0f));
	EXPECT_EQ(text.Anchor, 6);
	EXPECT_EQ(text.MaxWidth, 1000.0f);
	EXPECT_TRUE(text.RichText);

	const LineRendererComponent& line = Add<LineRendererComponent>();
	// The inner parentheses keep the commas of the braced list from splitting the macro's
	// arguments. The default line runs one unit along x, from (0, 0, 0) to (1, 0, 0).
	EXPECT_EQ(line.Positions, (std::vector<glm::vec3>{ glm::vec3(0.0f), glm::vec3(1, 0, 0) }));
	EXPECT_FLOAT_EQ(line.StartWidth, 0.1f);
	EXPECT_TRUE(line.UseWorldSpace);

	const TilemapComponent& tilemap = Add<TilemapComponent>();
	EXPECT_FALSE(tilemap.GenerateCollider);
	EXPECT_FLOAT_EQ(tilemap.Friction, 0.6f);
	// This runtime handle uses 0 for none, while the BodyID of terrain and 3D bodies uses -1.
	// Resetting a BodyID to 0 would make it look like a live body.
	EXPECT_EQ(tilemap.RuntimeBody, 0u);

	const TerrainComponent& terrain = Add<TerrainComponent>();
	EXPECT_TRUE(terrain.GenerateCollider);
	EXPECT_EQ(terrain.BodyID, -1);

	const FoliageComponent& foliage = Add<FoliageComponent>();
	EXPECT_EQ(foliage.DensityMapRes, 128u);
	// Set from the start, so newly added foliage asks to be scattered without anything else having
	// changed.
	EXPECT_TRUE(foliage.NeedsScatter);
	// A const object without an initialiser compiles only if its type gives every member a value
	// or has its own constructor, so this line also guards against an uninitialised field.
	const FoliagePrototype prototype;
	EXPECT_EQ(prototype.Albedo, glm::vec4(0.24f, 0.5f, 0.22f, 1.0f));
	EXPECT_EQ(prototype.Seed, 1337u);
	EXPECT_FLOAT_EQ(prototype.SlopeLimit, 40.0f);
}

TEST_F(ComponentDefaults, LightsAndProbes)
{
	EXPECT_TRUE(Add<DirectionalLightComponent>().CastShadows);
	const PointLightComponent& point = Add<PointLightComponent>();
	EXPECT_EQ(point.Range, 10.0f);
	EXPECT_EQ(point.CullingMask, AllLayers);
	const SpotLightComponent& spot = Add<SpotLightComponent>();
	EXPECT_EQ(spot.InnerAngle, 20.0f);
	EXPECT_EQ(spot.OuterAngle, 30.0f);
	const Light2DComponent& light2D = Add<Light2DComponent>();
	EXPECT_EQ(light2D.LightType, 1);
	EXPECT_EQ(light2D.Radius, 5.0f);
	EXPECT_EQ(light2D.OuterAngle, 40.0f);
	const IrradianceVolumeComponent& volume = Add<IrradianceVolumeComponent>();
	EXPECT_EQ(volume.BoxSize, glm::vec3(20, 10, 20));
	EXPECT_EQ(volume.GridY, 4);
	const ReflectionProbeComponent& probe = Add<ReflectionProbeComponent>();
	EXPECT_EQ(probe.Resolution, 128);
	EXPECT_EQ(probe.RealtimeInterval, 4);
}

TEST_F(ComponentDefaults, AudioNavigationAndLocalization)
{
	const AudioSourceComponent& source = Add<AudioSourceComponent>();
	EXPECT_TRUE(source.PlayOnAwake);
	EXPECT_FALSE(source.Loop || source.Mute || source.Is3D);
	EXPECT_EQ(source.MaxDistance, 500.0f);
	EXPECT_EQ(source.RolloffMode, 0);
	// False until a position has been stored, so a first reader cannot take the initial value for
	// a real earlier position.
	EXPECT_FALSE(source.HasLastPosition);
	EXPECT_TRUE(Add<AudioListenerComponent>().Enabled);

	const NavMeshAgentComponent& agent = Add<NavMeshAgentComponent>();
	EXPECT_EQ(agent.Speed, 3.5f);
	EXPECT_EQ(agent.AngularSpeed, 360.0f);
	// A new agent starts at 0, while DuplicateEntity gives its copy -1, so code that tests for a
	// missing agent meets two different starting values.
	EXPECT_EQ(agent.AgentIndex, 0);
	EXPECT_EQ(agent.MeshEpoch, 0);
	EXPECT_FALSE(agent.HasDestination);
	const NavMeshSurfaceComponent& surface = Add<NavMeshSurfaceComponent>();
	EXPECT_FLOAT_EQ(surface.CellSize, 0.3f);
	EXPECT_EQ(surface.AgentMaxSlope, 45.0f);

	const LocalizedTextComponent& localized = Add<LocalizedTextComponent>();
	EXPECT_TRUE(localized.Enabled);
	EXPECT_EQ(uint64_t(localized.Table), 0u);
}

TEST_F(ComponentDefaults, UserInterface)
{
	const CanvasComponent& canvas = Add<CanvasComponent>();
	EXPECT_EQ(canvas.ScaleMode, 1);
	EXPECT_EQ(canvas.ReferenceResolution, glm::vec2(1920, 1080));
	EXPECT_EQ(canvas.PlaneDistance, 100.0f);
	const RectTransformComponent& rect = Add<RectTransformComponent>();
	EXPECT_EQ(rect.AnchorMin, glm::vec2(0.5f));
	EXPECT_EQ(rect.SizeDelta, glm::vec2(100.0f));
	// SizeDelta and RectSize agree from the start, so code reading RectSize before a layout pass
	// gets 100 by 100 and not zero.
	EXPECT_EQ(rect.RectSize, glm::vec2(100.0f));
	EXPECT_TRUE(rect.Visible);

	const UITextComponent& text = Add<UITextComponent>();
	EXPECT_EQ(text.Text, "New Text");
	EXPECT_EQ(text.Scaling, 36.0f);
	EXPECT_EQ(text.Anchor, 4);
	EXPECT_EQ(text.MaxWidth, 1000.0f);
	EXPECT_EQ(text.MaxSize, 40.0f);
	const UIImageComponent& image = Add<UIImageComponent>();
	EXPECT_TRUE(image.RaycastTarget && image.Enabled && image.FillClockwise);
	EXPECT_EQ(image.FillAmount, 1.0f);
	const UIInteractableComponent& interactable = Add<UIInteractableComponent>();
	EXPECT_EQ(interactable.DisabledColor, glm::vec4(0.78f, 0.78f, 0.78f, 0.5f));
	EXPECT_EQ(interactable.State, 0);

	EXPECT_EQ(Add<UIToggleComponent>().OnValueChangedMethod, "OnToggle");
	const UISliderComponent& slider = Add<UISliderComponent>();
	EXPECT_EQ(slider.Value, 0.5f);
	EXPECT_EQ(slider.OnValueChangedMethod, "OnSliderChanged");
	const UIScrollbarComponent& scrollbar = Add<UIScrollbarComponent>();
	EXPECT_FLOAT_EQ(scrollbar.Size, 0.2f);
	EXPECT_EQ(scrollbar.LastValue, -1.0f);
	EXPECT_EQ(Add<UIDropdownComponent>().OnValueChangedMethod, "OnDropdownChanged");
	const UIInputFieldComponent& field = Add<UIInputFieldComponent>();
	EXPECT_EQ(field.Placeholder, "Enter text...");
	EXPECT_EQ(field.OnSubmitMethod, "OnInputSubmit");
	EXPECT_TRUE(Add<UIButtonComponent>().OnClick.empty());
	EXPECT_EQ(UIButtonListener().ArgType, 0);

	const UILayoutGroupComponent& group = Add<UILayoutGroupComponent>();
	EXPECT_EQ(group.Type, 1);
	EXPECT_TRUE(group.ControlChildWidth && group.ControlChildHeight);
	EXPECT_EQ(group.CellSize, glm::vec2(100.0f));
	const UILayoutElementComponent& element = Add<UILayoutElementComponent>();
	EXPECT_EQ(element.FlexibleHeight, -1.0f);
	EXPECT_EQ(Add<UIContentSizeFitterComponent>().VerticalFit, 0);
	EXPECT_EQ(Add<UIRectMask2DComponent>().Padding, glm::vec4(0.0f));
	const UIScrollRectComponent& scroll = Add<UIScrollRectComponent>();
	EXPECT_TRUE(scroll.Vertical);
	EXPECT_FALSE(scroll.Horizontal);
	EXPECT_EQ(scroll.ScrollSensitivity, 20.0f);
}

TEST_F(ComponentDefaults, Physics)
{
	const Rigidbody2DComponent& body2D = Add<Rigidbody2DComponent>();
	EXPECT_EQ(body2D.Type, 0);
	EXPECT_EQ(body2D.GravityScale, 1.0f);
	EXPECT_EQ(body2D.RuntimeBody, 0u);
	EXPECT_EQ(Add<BoxCollider2DComponent>().Size, glm::vec2(0.5f));
	EXPECT_EQ(Add<CircleCollider2DComponent>().RestitutionThreshold, 0.5f);
	EXPECT_EQ(Add<CapsuleCollider2DComponent>().Size, glm::vec2(0.5f, 1.0f));
	// Four corners of a unit square around the origin, counter-clockwise from the lower left with
	// y up: x runs from -0.5 to 0.5, which is 1 wide.
	EXPECT_EQ(Add<PolygonCollider2DComponent>().Points,
		(std::vector<glm::vec2>{ { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } }));
	EXPECT_EQ(Add<EdgeCollider2DComponent>().Points, (std::vector<glm::vec2>{ { -0.5f, 0.0f }, { 0.5f, 0.0f } }));
	const DistanceJoint2DComponent& distance = Add<DistanceJoint2DComponent>();
	EXPECT_TRUE(distance.AutoLength);
	EXPECT_EQ(distance.Hertz, 4.0f);
	EXPECT_EQ(distance.MaxLength, 2.0f);
	EXPECT_EQ(Add<HingeJoint2DComponent>().RuntimeJoint, 0u);
	EXPECT_EQ(Add<SliderJoint2DComponent>().Axis, glm::vec2(1, 0));
	EXPECT_EQ(Add<WeldJoint2DComponent>().LinearHertz, 0.0f);

	const Rigidbody3DComponent& body3D = Add<Rigidbody3DComponent>();
	EXPECT_EQ(body3D.BodyID, -1);
	// By default glm's quaternion constructor takes w first, so this is the identity rotation and
	// not a half turn about x.
	EXPECT_EQ(body3D.LastRotation, glm::quat(1, 0, 0, 0));
	EXPECT_EQ(Add<BoxCollider3DComponent>().HalfExtents, glm::vec3(0.5f));
	EXPECT_EQ(Add<SphereCollider3DComponent>().Radius, 0.5f);
	EXPECT_EQ(Add<CapsuleCollider3DComponent>().HalfHeight, 0.5f);
	EXPECT_EQ(Add<CylinderCollider3DComponent>().Density, 1.0f);
	EXPECT_FLOAT_EQ(Add<TaperedCapsuleCollider3DComponent>().TopRadius, 0.3f);
	EXPECT_EQ(Add<TaperedCylinderCollider3DComponent>().BottomRadius, 0.5f);
	EXPECT_EQ(Add<MeshCollider3DComponent>().Friction, 0.5f);
	EXPECT_EQ(Add<ConvexHullCollider3DComponent>().Restitution, 0.0f);
	EXPECT_EQ(Add<PlaneCollider3DComponent>().Normal, glm::vec3(0, 1, 0));
	EXPECT_TRUE(Add<CompoundCollider3DComponent>().Shapes.empty());
	EXPECT_EQ(CompoundShape().HalfExtents, glm::vec3(0.5f));
	const Joint3DComponent& joint = Add<Joint3DComponent>();
	EXPECT_EQ(joint.JointType, 1);
	EXPECT_EQ(joint.MinDistance, -1.0f);
	EXPECT_EQ(joint.Axis, glm::vec3(0, 1, 0));
	const CharacterController3DComponent& character = Add<CharacterController3DComponent>();
	// Minus one marks a controller with no physics character; DuplicateEntity puts its copies back
	// to the same value.
	EXPECT_EQ(character.CharacterIndex, -1);
	EXPECT_FLOAT_EQ(character.HalfHeight, 0.6f);
	EXPECT_EQ(character.MaxSlopeAngle, 45.0f);
}

TEST_F(ComponentDefaults, AnimationAndEffects)
{
	const AnimatorComponent& animator = Add<AnimatorComponent>();
	EXPECT_TRUE(animator.Playing && animator.Loop);
	EXPECT_EQ(animator.PlaybackSpeed, 1.0f);
	EXPECT_EQ(animator.BaseLayer.CurrentState, -1);
	EXPECT_EQ(animator.BaseLayer.NextState, -1);
	EXPECT_EQ(AnimatorEvent().ClipIndex, -1);

	EXPECT_TRUE(Add<IKComponent>().Constraints.empty());
	const IKConstraint constraint;
	EXPECT_EQ(constraint.ChainLength, 3);
	EXPECT_EQ(constraint.AimAxis, glm::vec3(0, 0, 1));
	EXPECT_EQ(constraint.Weight, 1.0f);
	EXPECT_TRUE(constraint.Enabled);

	const SpriteAnimationComponent& sprite = Add<SpriteAnimationComponent>();
	EXPECT_EQ(sprite.Columns, 1);
	EXPECT_EQ(sprite.FPS, 8.0f);
	EXPECT_EQ(sprite.FrameCount, 0);

	const ParticleSystemComponent& particles = Add<ParticleSystemComponent>();
	EXPECT_TRUE(particles.PlayOnAwake);
	// PlayOnAwake is a setting and Playing is the running state: adding the component does not
	// itself start the particles.
	EXPECT_FALSE(particles.Playing || particles.Paused);
	EXPECT_FALSE(particles.LoadedAsset);

	const SequenceDirectorComponent& director = Add<SequenceDirectorComponent>();
	EXPECT_TRUE(director.PlayOnStart);
	EXPECT_FALSE(director.Loop || director.Playing || director.Started);
	EXPECT_EQ(director.PreviousTime, -1.0f);
}

// ResolveMaterial chooses field by field: with a material present, a value comes from the slot
// only if its bit is in OverrideMask; with none, the slot supplies the values.
TEST(MaterialSlot, OverridesPickTheSlotValueOtherwiseTheMaterial)
{
	MaterialSlot slot;
	// Alpha 0.5 makes the slot transparent, while the material below has alpha 1, so IsTransparent
	// reveals whose albedo was taken.
	slot.Albedo = { 1, 0, 0, 0.5f };
	slot.Roughness = 0.2f;
	EXPECT_TRUE(ResolveMaterial(slot).IsTransparent()); // no material: the slot's own values

	slot.Material = Ref<Material>::Create();
	slot.Material->Albedo = { 0, 1, 0, 1 };
	slot.Material->Roughness = 0.9f;
	slot.Material->TwoSided = true;
	// Only roughness is overridden: 0.2 comes from the slot instead of 0.9, while green with alpha
	// 1 and TwoSided come from the material.
	slot.OverrideMask = MaterialOverrideRoughness;
	const EffectiveMaterial effective = ResolveMaterial(slot);
	EXPECT_EQ(effective.Albedo, glm::vec4(0, 1, 0, 1));
	EXPECT_FALSE(effective.IsTransparent());
	EXPECT_EQ(effective.Roughness, 0.2f);
	EXPECT_TRUE(effective.TwoSided);

	// Assigned, not combined, so roughness falls back to the material while the slot's alpha of
	// 0.5 now decides transparency.
	slot.OverrideMask = MaterialOverrideAlbedo;
	EXPECT_TRUE(ResolveMaterial(slot).IsTransparent());
	// Transparency has a tolerance just below 1: 0.9995 counts as opaque, so a tiny rounding loss
	// does not change how a material is classed.
	slot.Albedo.a = 0.9995f;
	EXPECT_FALSE(ResolveMaterial(slot).IsTransparent());
}
