#include "Renderer3D/ScenePassPixelCases.h"
#include "Renderer3D/HdrImageWriter.h"
#include "Renderer3D/MemoryAssetManager.h"

#include "Content/BuiltInMeshes.h"
#include "Content/Mesh.h"
#include "Content/RenderTextureAsset.h"
#include "Content/TerrainAsset.h"
#include "Content/TerrainComponents.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Scene/SceneSerializer.h"
#include "Renderer/Pipeline.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace Zelvane::Testing::ScenePassPixels {

namespace {
	using F = FramebufferTextureFormat;
	constexpr uint32_t Size = 64;
	constexpr float HalfPi = 1.5707964f;
	const glm::vec3 Grey(RuntimeClearGrey);
	// Exact in RGBE and in half floats.
	const glm::vec3 Upper(1.0f, 0.5f, 0.25f), Lower(0.25f, 0.5f, 1.0f);

	float Brightness(const glm::vec4& c) { return c.r + c.g + c.b; }

	void ExpectColour(const glm::vec4& actual, const glm::vec3& expected, float tolerance, const std::string& what)
	{
		for (int c = 0; c < 3; c++)
			EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
	}

	// Rotations that turn an entity's forward axis (+Z) to the direction: down, then about Z.
	glm::vec3 Facing(const glm::vec3& direction)
	{
		const glm::vec3 d = glm::normalize(direction);
		if (std::abs(d.y) > 0.9999f)
			return { d.y < 0.0f ? HalfPi : -HalfPi, 0.0f, 0.0f };
		// Rz(a) * Rx(b) * (0, 0, 1) = (sin a sin b, -cos a sin b, cos b).
		const float b = std::acos(d.z);
		return { b, 0.0f, std::atan2(d.x, -d.y) };
	}

	struct Scenery
	{
		Ref<Zelvane::Scene> Scene = Ref<Zelvane::Scene>::Create();

		Scenery()
		{
			Scene->PostProcess.TonemapMode = 3; // the colours as they are
			Scene->PostProcess.BloomIntensity = 0.0f;
		}

		Entity Camera(const glm::vec3& position, const glm::vec3& direction, bool primary = true)
		{
			Entity camera = Scene->CreateEntity("Camera");
			auto& component = camera.AddComponent<CameraComponent>();
			component.Primary = primary;
			component.Camera.ProjectionType = 0;
			component.Camera.PerspectiveNear = 1.0f;
			component.Camera.PerspectiveFar = 30.0f;
			auto& transform = camera.GetComponent<TransformComponent>();
			transform.Translation = position;
			transform.Rotation = Facing(direction);
			Scene->OnViewportResize(Size, Size);
			return camera;
		}

		Entity Box(const glm::vec3& position, const glm::vec3& scale, const glm::vec4& albedo)
		{
			Entity box = Scene->CreateEntity("Box");
			auto& transform = box.GetComponent<TransformComponent>();
			transform.Translation = position;
			transform.Scale = scale;
			auto& mesh = box.AddComponent<MeshComponent>();
			mesh.MeshRef = Ref<Mesh>::Create(CreateCubeMeshSource(glm::vec3(1.0f)));
			mesh.BaseMaterial.Albedo = albedo;
			return box;
		}

		Entity Light(const glm::vec3& position, const glm::vec3& direction)
		{
			Entity light = Scene->CreateEntity("Light");
			auto& transform = light.GetComponent<TransformComponent>();
			transform.Translation = position;
			transform.Rotation = Facing(direction);
			return light;
		}

		glm::mat4 ViewProjection()
		{
			glm::mat4 viewProjection(1.0f);
			EXPECT_TRUE(Scene->GetPrimaryCameraViewProjection(viewProjection));
			return viewProjection;
		}

		// The pixel (bottom row first) that shows a world point to the primary camera.
		glm::ivec2 PixelOf(const glm::vec3& point)
		{
			const glm::vec4 clip = ViewProjection() * glm::vec4(point, 1.0f);
			const glm::vec2 ndc = glm::vec2(clip) / clip.w;
			return glm::ivec2((ndc * 0.5f + 0.5f) * float(Size));
		}
	};

	// Samples a cube at each face's centre direction (+X, -X, +Y, -Y, +Z, -Z) and mip level into
	// a row of pixels: column face + 6 x mip.
	const char* const CubeProbeShader = R"(#type vertex
#version 450 core
#include "FullscreenVertex.glsl"
#type fragment
#version 450 core
layout(binding = 1) uniform samplerCube u_Cube;
layout(location = 0) out vec4 o_Color;
void main()
{
	const vec3 faces[6] = vec3[6](vec3(1.0, 0.0, 0.0), vec3(-1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0),
		vec3(0.0, -1.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(0.0, 0.0, -1.0));
	int column = int(gl_FragCoord.x);
	o_Color = vec4(textureLod(u_Cube, faces[column % 6], float(column / 6)).rgb, 1.0);
}
)";

	// [mip][face] of the cube.
	std::vector<std::vector<glm::vec4>> ProbeCube(const RunPixelFrame& run, const Ref<TextureCube>& cube)
	{
		if (!cube)
			return {};
		const uint32_t mips = cube->GetMipLevelCount();
		std::ofstream("Assets/Shaders/CubeProbe.glsl", std::ios::trunc) << CubeProbeShader;
		PipelineSpecification specification;
		specification.Shader = Shader::Create("Assets/Shaders/CubeProbe.glsl");
		specification.Layout = GetStaticVertexLayout();
		specification.DepthTest = false;
		specification.DepthWrite = false;
		specification.Cull = CullMode::None;
		specification.Blend = BlendMode::None;
		specification.ColorFormats = { F::RGBA16F };
		const Ref<Pipeline> pipeline = Pipeline::Create(specification);
		const Ref<Framebuffer> target = Framebuffer::Create({ 6 * mips, 1, { F::RGBA16F } });
		RenderPassSpecification passSpecification;
		passSpecification.TargetFramebuffer = target;
		const Ref<RenderPass> pass = RenderPass::Create(passSpecification);
		const Ref<CommandBuffer> commands = CommandBuffer::Create();
		const Renderer3DData& data = Renderer3D::GetData();
		run([&] {
			commands->BeginRenderPass(pass);
			commands->BindPipeline(pipeline);
			commands->BindTextureCube(cube, 1);
			commands->BindVertexBuffer(data.FullscreenQuadVertexBuffer);
			commands->BindIndexBuffer(data.FullscreenQuadIndexBuffer);
			commands->DrawIndexed(6, 0, 0);
			commands->EndRenderPass();
		});
		std::vector<std::vector<glm::vec4>> faces(mips);
		for (uint32_t mip = 0; mip < mips; mip++)
			for (uint32_t face = 0; face < 6; face++)
				faces[mip].push_back(target->ReadPixelFloat(0, int(face + 6 * mip), 0));
		return faces;
	}

	const char* const FaceNames[6] = { "+X", "-X", "+Y", "-Y", "+Z", "-Z" };
	constexpr uint32_t PlusY = 2, MinusY = 3;

	// A scene whose environment is a 4x2 image of two bands, written under the working folder.
	void UseTwoBandSky(Scenery& scenery, const glm::vec3& upper, const glm::vec3& lower)
	{
		WriteTwoBandHdr("Sky.hdr", 4, 2, upper, lower);
		scenery.Scene->Environment.Map = "Sky.hdr";
	}

	// Flat, 6 units wide, over two one-colour layers (RGBA8 0xAABBGGRR); a 4x4 splat map weighs
	// layer 0 in its two columns of negative X and layer 1 in the other two.
	constexpr float TerrainHalf = 3.0f;
	const glm::vec3 LayerColours[2] = { { 0.8f, 0.2f, 0.2f }, { 0.2f, 0.8f, 0.2f } };
	constexpr uint32_t LayerTexels[2] = { 0xFF3333CCu, 0xFF33CC33u };

	Entity TwoLayerTerrain(Scenery& scenery, ScopedMemoryAssets& assets)
	{
		Ref<TerrainAsset> terrain = Ref<TerrainAsset>::Create();
		terrain->Resolution = 9;
		terrain->Size = 2.0f * TerrainHalf;
		terrain->Heights.assign(9 * 9, 0.0f);
		terrain->SplatResolution = 4;
		terrain->SplatData.assign(4 * 4 * 4, 0);
		for (uint32_t texel = 0; texel < 16; texel++)
			terrain->SplatData[texel * 4 + (texel % 4 < 2 ? 0 : 1)] = 255;
		for (int layer = 0; layer < 2; layer++)
		{
			const Ref<Texture2D> texture = Texture2D::Create(1, 1, TextureSpecification {}, TextureOptions {});
			texture->Fill(LayerTexels[layer]);
			terrain->LayerTextures[layer] = assets.Add(texture, AssetHandle(921 + layer))->Handle;
		}
		Entity entity = scenery.Scene->CreateEntity("Terrain");
		entity.AddComponent<TerrainComponent>().TerrainRef = terrain;
		return entity;
	}
}

// A cube hangs 1.5 above a plane, the camera looks down from 10 and the light comes from the
// upper left, so the shadow falls beside the cube at (2, 0, 0); (-1.5, 0, 2.5) stays lit.
void EachLightKindShadowsThePlaneOnlyWhenItCastsShadows(const RunPixelFrame& run)
{
	const glm::vec3 source(-3.0f, 4.5f, 0.0f), shadowed(2.0f, 0.0f, 0.0f), lit(-1.5f, 0.0f, 2.5f);
	enum Kind { Directional, Spot, Point };
	for (Kind kind : { Directional, Spot, Point })
	{
		glm::vec4 shadowedColour[2], litColour[2];
		for (bool casts : { false, true })
		{
			Scenery scenery;
			scenery.Camera({ 0.0f, 10.0f, 0.0f }, { 0.0f, -1.0f, 0.0f });
			scenery.Box({ 0.0f, -0.1f, 0.0f }, { 12.0f, 0.2f, 12.0f }, glm::vec4(1.0f));
			scenery.Box({ 0.0f, 1.5f, 0.0f }, glm::vec3(1.0f), glm::vec4(1.0f));
			if (kind == Directional)
			{
				auto& light = scenery.Light(glm::vec3(0.0f), { 1.0f, -1.0f, 0.0f }).AddComponent<DirectionalLightComponent>();
				light.Intensity = 3.0f;
				light.CastShadows = casts;
			}
			else if (kind == Spot)
			{
				// Pointing straight down, so that the plane lies square to the light's map.
				auto& light = scenery.Light(source, { 0.0f, -1.0f, 0.0f }).AddComponent<SpotLightComponent>();
				light.Intensity = 100.0f;
				light.Range = 20.0f;
				light.InnerAngle = 55.0f;
				light.OuterAngle = 60.0f;
				light.CastShadows = casts;
			}
			else
			{
				auto& light = scenery.Light(source, { 0.0f, -1.0f, 0.0f }).AddComponent<PointLightComponent>();
				light.Intensity = 100.0f;
				light.Range = 20.0f;
				light.CastShadows = casts;
			}
			RuntimeTargets targets(Size);
			run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
			const glm::ivec2 s = scenery.PixelOf(shadowed), l = scenery.PixelOf(lit);
			shadowedColour[casts] = targets.Viewport->ReadPixelFloat(0, s.x, s.y);
			litColour[casts] = targets.Viewport->ReadPixelFloat(0, l.x, l.y);
		}
		EXPECT_GT(Brightness(shadowedColour[false]), 0.15f) << "kind " << kind << ": lit without shadows";
		EXPECT_LT(Brightness(shadowedColour[true]), 0.4f * Brightness(shadowedColour[false])) << "kind " << kind << ": in the shadow";
		EXPECT_GT(Brightness(litColour[false]), 0.15f) << "kind " << kind;
		EXPECT_NEAR(Brightness(litColour[true]), Brightness(litColour[false]), 0.05f * Brightness(litColour[false]))
			<< "kind " << kind << ": beside the shadow";
	}
}

// A sun and a fill light from the other side over the hanging cube: the cascades shadow only the
// light that cast them, so where the other light's shadow would fall the floor keeps its light.
void OnlyTheDirectionalLightThatCastsIsShadowed(const RunPixelFrame& run)
{
	const glm::vec3 underSun(2.0f, 0.0f, 0.0f), underFill(-2.0f, 0.0f, 0.0f);
	struct Case
	{
		const char* What;
		float SunIntensity;
		bool SunCasts, FillCasts;
	};
	// Brightness at the two points, each case beside the same scene with no light casting.
	const auto render = [&](const Case& c) {
		Scenery scenery;
		scenery.Camera({ 0.0f, 10.0f, 0.0f }, { 0.0f, -1.0f, 0.0f });
		scenery.Box({ 0.0f, -0.1f, 0.0f }, { 12.0f, 0.2f, 12.0f }, glm::vec4(1.0f));
		scenery.Box({ 0.0f, 1.5f, 0.0f }, glm::vec3(1.0f), glm::vec4(1.0f));
		auto& sun = scenery.Light(glm::vec3(0.0f), { 1.0f, -1.0f, 0.0f }).AddComponent<DirectionalLightComponent>();
		sun.Intensity = c.SunIntensity;
		sun.CastShadows = c.SunCasts;
		auto& fill = scenery.Light(glm::vec3(0.0f), { -1.0f, -1.0f, 0.0f }).AddComponent<DirectionalLightComponent>();
		fill.Intensity = 3.0f;
		fill.CastShadows = c.FillCasts;
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
		const glm::ivec2 s = scenery.PixelOf(underSun), f = scenery.PixelOf(underFill);
		return glm::vec2(Brightness(targets.Viewport->ReadPixelFloat(0, s.x, s.y)), Brightness(targets.Viewport->ReadPixelFloat(0, f.x, f.y)));
	};
	for (const Case& c : { Case { "a dark sun casts", 0.0f, true, false }, Case { "the fill casts", 3.0f, false, true } })
	{
		SCOPED_TRACE(c.What);
		const glm::vec2 shadowed = render(c), open = render({ "", c.SunIntensity, false, false });
		ASSERT_GT(open.x, 0.15f);
		ASSERT_GT(open.y, 0.15f);
		EXPECT_NEAR(shadowed.x, open.x, 0.01f * open.x) << "under the sun's shadow, no fill shadow";
		if (c.FillCasts)
		{
			// The sun still lights it: about half the light stays.
			EXPECT_LT(shadowed.y, 0.7f * open.y) << "in the fill's shadow";
			EXPECT_GT(shadowed.y, 0.3f * open.y) << "in the fill's shadow, lit by the sun";
		}
		else
			EXPECT_NEAR(shadowed.y, open.y, 0.01f * open.y) << "under the fill's shadow";
	}
}

// A spot at (-3, 4.5, 0) aimed 45 degrees down: the open floor, slanted to the light's map and lit
// at grazing angles far out, keeps its unshadowed light everywhere within 1%. A cube standing on
// the floor shadows it right from its foot (0.3 units, about a pixel and a half, beyond it).
void ASpotAimedAcrossTheFloorShadowsOnlyWhereACubeHidesIt(const RunPixelFrame& run)
{
	const auto render = [&](bool cube, bool casts) {
		Scenery scenery;
		scenery.Camera({ 0.0f, 10.0f, 0.0f }, { 0.0f, -1.0f, 0.0f });
		scenery.Box({ 0.0f, -0.1f, 0.0f }, { 12.0f, 0.2f, 12.0f }, glm::vec4(1.0f));
		if (cube)
			scenery.Box({ 0.5f, 0.5f, 0.0f }, glm::vec3(1.0f), glm::vec4(1.0f));
		auto& light = scenery.Light({ -3.0f, 4.5f, 0.0f }, { 1.0f, -1.0f, 0.0f }).AddComponent<SpotLightComponent>();
		light.Intensity = 100.0f;
		light.Range = 20.0f;
		light.InnerAngle = 55.0f;
		light.OuterAngle = 60.0f;
		light.CastShadows = casts;
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
		std::vector<float> picture;
		for (uint32_t y = 0; y < Size; y++)
			for (uint32_t x = 0; x < Size; x++)
				picture.push_back(Brightness(targets.Viewport->ReadPixelFloat(0, int(x), int(y))));
		return picture;
	};

	const std::vector<float> open = render(false, false), shadowed = render(false, true);
	size_t lit = 0, darkened = 0;
	float worst = 0.0f;
	for (size_t i = 0; i < open.size(); i++)
	{
		if (open[i] < 0.02f)
			continue;
		lit++;
		const float loss = (open[i] - shadowed[i]) / open[i];
		worst = std::max(worst, loss);
		darkened += loss > 0.01f;
	}
	EXPECT_GT(lit, open.size() / 2) << "the spot lights most of the floor";
	EXPECT_EQ(darkened, 0u) << "floor pixels more than 1% darker with the spot's shadow; the worst " << worst * 100.0f << "%";

	const std::vector<float> withCube = render(true, false), cubeShadow = render(true, true);
	Scenery view;
	view.Camera({ 0.0f, 10.0f, 0.0f }, { 0.0f, -1.0f, 0.0f });
	const auto at = [&](const std::vector<float>& picture, const glm::vec3& point) {
		const glm::ivec2 p = view.PixelOf(point);
		return picture[size_t(p.y) * Size + size_t(p.x)];
	};
	// The cube spans x 0 to 1; its shadow reaches from its foot to x 2.14.
	for (const glm::vec3& point : { glm::vec3(1.3f, 0.0f, 0.0f), glm::vec3(1.8f, 0.0f, 0.0f) })
	{
		ASSERT_GT(at(withCube, point), 0.02f);
		EXPECT_LT(at(cubeShadow, point), 0.3f * at(withCube, point)) << "in the cube's shadow at x " << point.x;
	}
	const glm::vec3 beyond(2.8f, 0.0f, 0.0f);
	EXPECT_NEAR(at(cubeShadow, beyond), at(withCube, beyond), 0.01f * at(withCube, beyond)) << "past the shadow's end";
}

// An environment red towards +X and blue towards -X over a mirror floor seen from (-5, 5, 0): the
// floor's middle reflects the sky towards +X; turned by pi, the environment puts blue there, for
// the reflection as for the sky.
void TurningTheEnvironmentTurnsAMirrorFloorsReflection(const RunPixelFrame& run)
{
	const glm::vec3 red(1.0f, 0.25f, 0.25f), blue(0.25f, 0.25f, 1.0f);
	// Columns 1 and 2 of four hold the directions of positive X.
	WriteHdr("Sides.hdr", 4, 2, [&](uint32_t x, uint32_t) { return x == 1 || x == 2 ? red : blue; });
	for (float rotation : { 0.0f, 3.14159265f })
	{
		SCOPED_TRACE(testing::Message() << "rotation " << rotation);
		Scenery scenery;
		scenery.Scene->Environment.Map = "Sides.hdr";
		scenery.Scene->Environment.Rotation = rotation;
		scenery.Camera({ -5.0f, 5.0f, 0.0f }, { 1.0f, -1.0f, 0.0f });
		auto& floor = scenery.Box({ 0.0f, -0.1f, 0.0f }, { 12.0f, 0.2f, 12.0f }, glm::vec4(1.0f)).GetComponent<MeshComponent>().BaseMaterial;
		floor.Metallic = 1.0f;
		floor.Roughness = 0.0f;
		RuntimeTargets targets(Size);
		// Image-based lighting is on from the frame after the capture.
		run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
		run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
		const glm::ivec2 p = scenery.PixelOf(glm::vec3(0.0f));
		const glm::vec4 colour = targets.Viewport->ReadPixelFloat(0, p.x, p.y);
		const glm::vec3 expected = rotation == 0.0f ? red : blue;
		ExpectColour(colour / std::max(colour.r, colour.b), expected, 0.1f, "the reflection's hue");
	}
}

void ATwoBandImageGivesTheUpAndDownFacesItsBands(const RunPixelFrame& run)
{
	Scenery scenery;
	scenery.Camera(glm::vec3(0.0f), { 0.0f, 0.0f, 1.0f });
	UseTwoBandSky(scenery, Upper, Lower);
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
	const auto faces = ProbeCube(run, Renderer3D::GetData().EnvironmentCube);
	ASSERT_EQ(faces.size(), 1u);
	ExpectColour(faces[0][PlusY], Upper, 0.01f, "+Y");
	ExpectColour(faces[0][MinusY], Lower, 0.01f, "-Y");
}

// The convolutions are normalised: a uniform environment gives its own colour on every face and
// every prefiltered level.
void AUniformImageGivesIrradianceAndPrefilteredFacesOfItsColour(const RunPixelFrame& run)
{
	const glm::vec3 colour(0.5f, 0.25f, 1.0f);
	Scenery scenery;
	scenery.Camera(glm::vec3(0.0f), { 0.0f, 0.0f, 1.0f });
	UseTwoBandSky(scenery, colour, colour);
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
	const Renderer3DData& data = Renderer3D::GetData();

	const auto irradiance = ProbeCube(run, data.IrradianceCube);
	ASSERT_EQ(irradiance.size(), 1u);
	for (uint32_t face = 0; face < 6; face++)
		ExpectColour(irradiance[0][face], colour, 0.02f, std::string("irradiance ") + FaceNames[face]);

	const auto prefiltered = ProbeCube(run, data.PrefilteredCube);
	ASSERT_EQ(prefiltered.size(), size_t(Renderer3DData::PrefilterMipCount));
	for (uint32_t mip = 0; mip < prefiltered.size(); mip++)
		for (uint32_t face = 0; face < 6; face++)
			ExpectColour(prefiltered[mip][face], colour, 0.02f, "prefiltered mip " + std::to_string(mip) + " " + FaceNames[face]);
}

void TheSkyGoesWithANullEnvironment(const RunPixelFrame& run)
{
	const glm::vec3 colour(0.5f, 0.25f, 1.0f);
	Scenery scenery;
	scenery.Camera(glm::vec3(0.0f), { 0.0f, 0.0f, 1.0f });
	UseTwoBandSky(scenery, colour, colour);
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
	ExpectColour(targets.Viewport->ReadPixelFloat(0, Size / 2, Size / 2), colour, 0.01f, "the sky");
	ExpectColour(targets.Post->ReadPixelFloat(0, 3, 3), colour, 0.01f, "the sky in the final picture");

	scenery.Scene->Environment.Map = "";
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
	ExpectColour(targets.Viewport->ReadPixelFloat(0, Size / 2, Size / 2), Grey, 0.001f, "no sky");
	EXPECT_FALSE(Renderer3D::GetData().EnvironmentCube);
}

// A render-texture camera looks down and the main camera up in the same frame: each view's sky
// keeps its own rotation.
void TwoViewsLookingApartShowTheirOwnSkies(const RunPixelFrame& run)
{
	ScopedMemoryAssets assets;
	const Ref<RenderTextureAsset> texture = assets.Add(Ref<RenderTextureAsset>::Create(), 901);
	texture->Width = texture->Height = Size;
	Scenery scenery;
	scenery.Camera(glm::vec3(0.0f), { 0.0f, 1.0f, 0.0f });
	scenery.Camera(glm::vec3(0.0f), { 0.0f, -1.0f, 0.0f }, false).GetComponent<CameraComponent>().TargetTexture = 901;
	UseTwoBandSky(scenery, Upper, Lower);
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
	ASSERT_TRUE(texture->SceneFramebuffer);
	ExpectColour(targets.Viewport->ReadPixelFloat(0, Size / 2, Size / 2), Upper, 0.01f, "the main view, looking up");
	ExpectColour(texture->SceneFramebuffer->ReadPixelFloat(0, Size / 2, Size / 2), Lower, 0.01f, "the render texture, looking down");
}

// Two half-transparent panes lit only by a white ambient (so showing their albedo) overlap in the
// middle; whichever is nearer, the composite is the same.
void OverlappingPanesCompositeAlikeInEitherOrder(const RunPixelFrame& run)
{
	const glm::vec3 red(1.0f, 0.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
	// Weighted blending: the average of the layers over the scene, by the revealage 0.5 x 0.5.
	const glm::vec3 both = 0.75f * (red + blue) * 0.5f + 0.25f * Grey, redOnly = 0.5f * red + 0.5f * Grey,
					blueOnly = 0.5f * blue + 0.5f * Grey;
	for (bool redNearer : { true, false })
	{
		Scenery scenery;
		scenery.Scene->Environment.Ambient = glm::vec3(1.0f);
		scenery.Camera({ 0.0f, 0.0f, -10.0f }, { 0.0f, 0.0f, 1.0f });
		scenery.Box({ -0.75f, 0.0f, redNearer ? 0.0f : 1.0f }, { 2.0f, 2.0f, 0.05f }, glm::vec4(red, 0.5f));
		scenery.Box({ 0.75f, 0.0f, redNearer ? 1.0f : 0.0f }, { 2.0f, 2.0f, 0.05f }, glm::vec4(blue, 0.5f));
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
		const std::string order = redNearer ? "red nearer" : "blue nearer";
		const glm::vec3 z(0.0f, 0.0f, 0.5f);
		for (const auto& [point, expected, what] : { std::tuple{ z, both, "overlap" }, std::tuple{ glm::vec3(-1.4f, 0.0f, 0.5f), redOnly, "red only" },
				 std::tuple{ glm::vec3(1.4f, 0.0f, 0.5f), blueOnly, "blue only" }, std::tuple{ glm::vec3(0.0f, 2.0f, 0.5f), Grey, "neither" } })
		{
			const glm::ivec2 p = scenery.PixelOf(point);
			ExpectColour(targets.Post->ReadPixelFloat(0, p.x, p.y), expected, 2.0f / 255.0f, order + ", " + what);
		}
	}
}

void APaneBehindAnOpaqueCubeDoesNotShowAndAPaneIsPicked(const RunPixelFrame& run)
{
	Scenery scenery;
	scenery.Scene->Environment.Ambient = glm::vec3(1.0f);
	scenery.Camera({ 0.0f, 0.0f, -10.0f }, { 0.0f, 0.0f, 1.0f });
	const Entity pane = scenery.Box(glm::vec3(0.0f), { 3.0f, 3.0f, 0.05f }, glm::vec4(1.0f, 0.0f, 0.0f, 0.5f));
	const Entity cube = scenery.Box({ 0.0f, 0.0f, -2.0f }, glm::vec3(1.0f), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });

	const glm::ivec2 centre = scenery.PixelOf({ 0.0f, 0.0f, -2.5f }), paneOnly = scenery.PixelOf({ 1.2f, 0.0f, 0.0f });
	ExpectColour(targets.Post->ReadPixelFloat(0, centre.x, centre.y), { 0.0f, 1.0f, 0.0f }, 2.0f / 255.0f, "the cube hides the pane");
	EXPECT_EQ(targets.OIT->ReadPixel(2, centre.x, centre.y), -1);
	EXPECT_EQ(targets.Viewport->ReadPixel(1, centre.x, centre.y), int(cube.GetHandle()));
	ExpectColour(targets.Post->ReadPixelFloat(0, paneOnly.x, paneOnly.y), glm::vec3(0.55f, 0.05f, 0.05f), 2.0f / 255.0f, "the pane beside the cube");
	EXPECT_EQ(targets.OIT->ReadPixel(2, paneOnly.x, paneOnly.y), int(pane.GetHandle())) << "picking the pane";
}

// A second camera draws a red cube into a render texture; the main camera sees a sprite showing
// that texture: the cube in its middle, the texture's clear colour at its corners.
void ASpriteShowsASecondCamerasCubeOnTheClearColour(const RunPixelFrame& run)
{
	ScopedMemoryAssets assets;
	const Ref<RenderTextureAsset> texture = assets.Add(Ref<RenderTextureAsset>::Create(), 902);
	texture->Width = texture->Height = Size;
	texture->ClearColor = { 0.2f, 0.4f, 0.6f, 1.0f };
	Scenery scenery;
	scenery.Scene->Environment.Ambient = glm::vec3(1.0f);
	scenery.Camera({ 0.0f, 0.0f, -10.0f }, { 0.0f, 0.0f, 1.0f });
	scenery.Camera({ 100.0f, 0.0f, -5.0f }, { 0.0f, 0.0f, 1.0f }, false).GetComponent<CameraComponent>().TargetTexture = 902;
	scenery.Box({ 100.0f, 0.0f, 0.0f }, glm::vec3(1.0f), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
	Entity sprite = scenery.Scene->CreateEntity("Screen");
	sprite.GetComponent<TransformComponent>().Scale = { 4.0f, 4.0f, 1.0f };
	sprite.AddComponent<SpriteComponent>().TextureRef = RenderTextureAsset::ResolveTexture(902);
	ASSERT_TRUE(sprite.GetComponent<SpriteComponent>().TextureRef);

	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });
	const glm::ivec2 middle = scenery.PixelOf(glm::vec3(0.0f)), corner = scenery.PixelOf({ 1.7f, 1.7f, 0.0f });
	ExpectColour(targets.Post->ReadPixelFloat(0, middle.x, middle.y), { 1.0f, 0.0f, 0.0f }, 2.0f / 255.0f, "the cube");
	ExpectColour(targets.Post->ReadPixelFloat(0, corner.x, corner.y), glm::vec3(texture->ClearColor), 2.0f / 255.0f, "the clear colour");
	EXPECT_EQ(targets.Viewport->ReadPixel(1, middle.x, middle.y), int(sprite.GetHandle()));
}

// Lit by a white ambient alone, so each half shows its layer's colour and the seam the mean of
// both; around the terrain the view shows the clear colour and no entity.
void ATwoLayerTerrainShowsEachLayerWhereTheSplatMapWeighsIt(const RunPixelFrame& run)
{
	ScopedMemoryAssets assets;
	Scenery scenery;
	scenery.Scene->Environment.Ambient = glm::vec3(1.0f);
	scenery.Camera({ 0.0f, 10.0f, 0.0f }, { 0.0f, -1.0f, 0.0f });
	const Entity terrain = TwoLayerTerrain(scenery, assets);
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });

	const glm::vec3 seam = 0.5f * (LayerColours[0] + LayerColours[1]);
	for (const auto& [point, expected, tolerance, what] :
		{ std::tuple{ glm::vec3(-1.5f, 0.0f, -2.0f), LayerColours[0], 0.01f, "layer 0 at z -2" }, std::tuple{ glm::vec3(-1.5f, 0.0f, 2.0f), LayerColours[0], 0.01f, "layer 0 at z 2" },
			std::tuple{ glm::vec3(1.5f, 0.0f, -2.0f), LayerColours[1], 0.01f, "layer 1 at z -2" }, std::tuple{ glm::vec3(1.5f, 0.0f, 2.0f), LayerColours[1], 0.01f, "layer 1 at z 2" },
			// Half a pixel off the seam moves the weights by about 0.04.
			std::tuple{ glm::vec3(0.0f, 0.0f, 1.0f), seam, 0.05f, "the seam" } })
	{
		const glm::ivec2 p = scenery.PixelOf(point);
		ExpectColour(targets.Viewport->ReadPixelFloat(0, p.x, p.y), expected, tolerance, what);
		EXPECT_EQ(targets.Viewport->ReadPixel(1, p.x, p.y), int(terrain.GetHandle())) << what;
	}
	for (const glm::vec3& point : { glm::vec3(3.6f, 0.0f, 0.0f), glm::vec3(-3.6f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 3.6f) })
	{
		const glm::ivec2 p = scenery.PixelOf(point);
		ExpectColour(targets.Viewport->ReadPixelFloat(0, p.x, p.y), Grey, 0.001f, "beside the terrain");
		EXPECT_EQ(targets.Viewport->ReadPixel(1, p.x, p.y), -1) << "beside the terrain";
	}
}

namespace {
	// Pixels of the viewport's picture showing the albedo, and the first of them (top row first).
	size_t AlbedoPixels(Framebuffer& viewport, const glm::vec3& albedo, size_t& first)
	{
		std::vector<uint8_t> picture;
		EXPECT_TRUE(viewport.ReadColorAttachment(0, picture));
		size_t covered = 0;
		first = picture.size();
		const auto near = [](uint8_t byte, float value) { return std::abs(int(byte) - int(std::lround(value * 255.0f))) <= 3; };
		for (size_t i = 0; i + 3 < picture.size(); i += 4)
			if (near(picture[i], albedo.r) && near(picture[i + 1], albedo.g) && near(picture[i + 2], albedo.b))
			{
				covered++;
				first = std::min(first, i / 4);
			}
		return covered;
	}

	int TerrainPixels(Scenery& scenery)
	{
		const glm::ivec2 low = scenery.PixelOf({ -TerrainHalf, 0.0f, -TerrainHalf }), high = scenery.PixelOf({ TerrainHalf, 0.0f, TerrainHalf });
		return std::abs((high.x - low.x) * (high.y - low.y));
	}
}

// Built-in cones scattered densely over the terrain, seen from above under a white ambient: their
// albedo covers much of the terrain while the camera is within MaxDistance of them, and none of it
// once every cone is beyond, from a lower MaxDistance or a higher camera.
void FoliageShowsItsAlbedoOnlyWithinMaxDistanceOfTheCamera(const RunPixelFrame& run)
{
	const glm::vec3 albedo(0.2f, 0.2f, 0.8f);
	struct Case
	{
		float Height, MaxDistance;
		bool Shows;
	};
	// The cones stand on the terrain, at most 4.3 from its middle: from 10 above they are 10 to 10.9
	// away, from 25 above 25 to 25.4.
	for (const Case& c : { Case { 10.0f, 20.0f, true }, Case { 10.0f, 9.0f, false }, Case { 25.0f, 28.0f, true }, Case { 25.0f, 20.0f, false } })
	{
		SCOPED_TRACE(testing::Message() << "camera at " << c.Height << ", MaxDistance " << c.MaxDistance);
		ScopedMemoryAssets assets;
		Scenery scenery;
		scenery.Scene->Environment.Ambient = glm::vec3(1.0f);
		scenery.Camera({ 0.0f, c.Height, 0.0f }, { 0.0f, -1.0f, 0.0f });
		Entity terrain = TwoLayerTerrain(scenery, assets);
		FoliagePrototype& cones = terrain.AddComponent<FoliageComponent>().Prototypes.emplace_back();
		cones.Albedo = glm::vec4(albedo, 1.0f);
		cones.Density = 4.0f;
		cones.MaxDistance = c.MaxDistance;
		cones.FadeRange = 0.5f;
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });

		size_t first = 0;
		const size_t covered = AlbedoPixels(*targets.Viewport, albedo, first);
		const int terrainPixels = TerrainPixels(scenery);
		if (!c.Shows)
		{
			EXPECT_EQ(covered, 0u);
			const glm::ivec2 p = scenery.PixelOf({ -1.5f, 0.0f, 0.0f });
			ExpectColour(targets.Viewport->ReadPixelFloat(0, p.x, p.y), LayerColours[0], 0.01f, "the bare terrain");
			continue;
		}
		EXPECT_GT(covered, size_t(terrainPixels / 4)) << "of " << terrainPixels << " pixels over the terrain";
		ASSERT_LT(first, size_t(Size * Size));
		// The picture comes top row first, the pixel reads bottom row first.
		const int x = int(first % Size), y = int(Size - 1 - first / Size);
		ExpectColour(targets.Viewport->ReadPixelFloat(0, x, y), albedo, 0.01f, "a cone");
		EXPECT_EQ(targets.Viewport->ReadPixel(1, x, y), int(terrain.GetHandle())) << "a cone";
	}
}

// Foliage read from a scene file that names the built-in cube, with no other entity having made
// the built-in meshes known: the reader registers them, so the cubes cover much of the terrain.
void FoliageReadFromASceneFileDrawsTheBuiltInMeshItNames(const RunPixelFrame& run)
{
	const glm::vec3 albedo(0.2f, 0.2f, 0.8f);
	ScopedMemoryAssets assets;
	Scenery scenery;
	scenery.Scene->Environment.Ambient = glm::vec3(1.0f);
	// The terrain as an asset that the file's entity names.
	const Entity made = TwoLayerTerrain(scenery, assets);
	assets.Add(made.GetComponent<TerrainComponent>().TerrainRef, AssetHandle(930));
	scenery.Scene->DestroyEntity(made);
	const std::string scene = "Scene: Foliage\nEntities:\n  - Entity: 77\n    TerrainComponent:\n      Terrain: 930\n"
		"    FoliageComponent:\n      Prototypes:\n        - Mesh: " + std::to_string(uint64_t(BuiltInMeshHandle(BuiltInCubeName)))
		+ "\n          Albedo: [0.2, 0.2, 0.8, 1]\n          Density: 4\n          MaxDistance: 20\n          FadeRange: 0.5\n";
	{
		std::ofstream file("Foliage.zelvane");
		file << scene;
	}
	ASSERT_TRUE(SceneSerializer(scenery.Scene).Deserialize("Foliage.zelvane"));
	ASSERT_TRUE(scenery.Scene->GetEntityByUUID(77).HasComponent<FoliageComponent>());
	scenery.Camera({ 0.0f, 10.0f, 0.0f }, { 0.0f, -1.0f, 0.0f });
	RuntimeTargets targets(Size);
	run([&] { RecordRuntimeFrame(*scenery.Scene, targets); });

	size_t first = 0;
	EXPECT_GT(AlbedoPixels(*targets.Viewport, albedo, first), size_t(TerrainPixels(scenery) / 4));
}

}
