#include "Renderer3D/PostProcessPixelCases.h"

#include "Content/BuiltInMeshes.h"
#include "Content/Mesh.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Renderer/Framebuffer.h"
#include "Renderer3D/Renderer3D.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace Zelvane::Testing::PostProcessPixels {

namespace {
	constexpr uint32_t Size = 64;
	constexpr float Tolerance = 1.0f / 255.0f;
	const glm::vec3 Orange(1.0f, 140.0f / 255.0f, 0.0f);
	const glm::vec3 Grey(RuntimeClearGrey);

	constexpr float CameraZ = -10.0f;
	// The projection's x scale: 1 / tan(22.5 degrees), the default field of view's half.
	constexpr float XScale = 2.4142137f;

	// A perspective camera (planes 1 and 100) at (0, 0, -10) looking along +Z.
	Ref<Scene> CameraScene(const PostProcessSettings& settings)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		scene->PostProcess = settings;
		Entity camera = scene->CreateEntity("Camera");
		SceneCamera& lens = camera.AddComponent<CameraComponent>().Camera;
		lens.ProjectionType = 0;
		lens.PerspectiveNear = 1.0f;
		lens.PerspectiveFar = 100.0f;
		camera.GetComponent<TransformComponent>().Translation = { 0.0f, 0.0f, CameraZ };
		scene->OnViewportResize(Size, Size);
		return scene;
	}

	// A 4-unit orange sprite 10 units before the camera: about 31 pixels wide, centred.
	Ref<Scene> SpriteScene(const PostProcessSettings& settings)
	{
		Ref<Scene> scene = CameraScene(settings);
		Entity sprite = scene->CreateEntity("Sprite");
		sprite.AddComponent<SpriteComponent>().Color = glm::vec4(Orange, 1.0f);
		sprite.GetComponent<TransformComponent>().Scale = { 4.0f, 4.0f, 1.0f };
		return scene;
	}

	// An orange box 3 units square whose front face lies BoxDepth before the camera (about 32
	// pixels wide, centred), lit by a white ambient alone so that it shows its albedo; unlike a
	// sprite it writes depth.
	constexpr float BoxDepth = 7.3f, BoxHalf = 1.5f;
	Ref<Scene> BoxScene(const PostProcessSettings& settings)
	{
		Ref<Scene> scene = CameraScene(settings);
		scene->Environment.Ambient = glm::vec3(1.0f);
		Entity box = scene->CreateEntity("Box");
		auto& transform = box.GetComponent<TransformComponent>();
		transform.Translation = { 0.0f, 0.0f, CameraZ + BoxDepth + 0.1f };
		transform.Scale = { 2.0f * BoxHalf, 2.0f * BoxHalf, 0.2f };
		auto& mesh = box.AddComponent<MeshComponent>();
		mesh.MeshRef = Ref<Mesh>::Create(CreateCubeMeshSource(glm::vec3(1.0f)));
		mesh.BaseMaterial.Albedo = glm::vec4(Orange, 1.0f);
		return scene;
	}

	// The post target's picture, bottom row first.
	std::vector<glm::vec3> Picture(const RuntimeTargets& targets)
	{
		std::vector<glm::vec3> picture;
		for (uint32_t y = 0; y < Size; y++)
			for (uint32_t x = 0; x < Size; x++)
				picture.push_back(glm::vec3(targets.Post->ReadPixelFloat(0, int(x), int(y))));
		return picture;
	}

	// The player's frame as the runtime layer records it.
	std::vector<glm::vec3> Render(const RunFrame& run, Scene& scene)
	{
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(scene, targets); });
		return Picture(targets);
	}

	std::vector<glm::vec3> Render(const RunFrame& run, const PostProcessSettings& settings)
	{
		return Render(run, *SpriteScene(settings));
	}

	glm::vec3 At(const std::vector<glm::vec3>& picture, uint32_t x, uint32_t y) { return picture[y * Size + x]; }

	void ExpectColour(const glm::vec3& actual, const glm::vec3& expected, const char* what)
	{
		for (int c = 0; c < 3; c++)
			EXPECT_NEAR(actual[c], expected[c], Tolerance) << what << ", channel " << c;
	}

	float ACES(float x) { return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f); }

	PostProcessSettings Untouched()
	{
		PostProcessSettings settings;
		settings.TonemapMode = 3;
		settings.BloomIntensity = 0.0f;
		return settings;
	}

	bool Differs(const glm::vec3& a, const glm::vec3& b) { return glm::any(glm::greaterThan(glm::abs(a - b), glm::vec3(Tolerance))); }

	// How many pixels of the two pictures differ by more than the tolerance in a channel.
	size_t Differences(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
	{
		size_t count = 0;
		for (size_t i = 0; i < a.size(); i++)
			count += Differs(a[i], b[i]);
		return count;
	}
}

void ModeThreeWithoutBloomShowsTheSpriteColourExactly(const RunFrame& run)
{
	const std::vector<glm::vec3> picture = Render(run, Untouched());
	ExpectColour(At(picture, 32, 32), Orange, "sprite centre");
	ExpectColour(At(picture, 20, 44), Orange, "inside the sprite, near a corner");
	ExpectColour(At(picture, 3, 3), Grey, "background");
	ExpectColour(At(picture, 32, 60), Grey, "background above the sprite");
}

void ModeZeroMapsTheColourThroughItsCurve(const RunFrame& run)
{
	PostProcessSettings settings = Untouched();
	settings.TonemapMode = 0;
	const std::vector<glm::vec3> picture = Render(run, settings);
	ExpectColour(At(picture, 32, 32), { ACES(Orange.r), ACES(Orange.g), ACES(Orange.b) }, "sprite centre");
	ExpectColour(At(picture, 3, 3), glm::vec3(ACES(Grey.r)), "background");
}

// Sprites write no depth, so the whole picture lies at the far plane (100): focused there it stays
// sharp, focused at 10 it blurs by the maximum; without a maximum nothing blurs.
void DepthOfFieldBlursOnlyAwayFromItsFocus(const RunFrame& run)
{
	const std::vector<glm::vec3> sharp = Render(run, Untouched());

	PostProcessSettings noMaximum = Untouched();
	noMaximum.DoFFocusDistance = 10.0f;
	noMaximum.DoFMaxBlur = 0.0f;
	EXPECT_EQ(Differences(Render(run, noMaximum), sharp), 0u) << "max blur 0 leaves the picture as it was";

	PostProcessSettings inFocus = Untouched();
	inFocus.DoFFocusDistance = 100.0f;
	inFocus.DoFFocusRange = 10.0f;
	inFocus.DoFMaxBlur = 6.0f;
	EXPECT_EQ(Differences(Render(run, inFocus), sharp), 0u) << "focused where the picture lies";

	PostProcessSettings outOfFocus = inFocus;
	outOfFocus.DoFFocusDistance = 10.0f;
	outOfFocus.DoFFocusRange = 1.0f;
	const std::vector<glm::vec3> blurred = Render(run, outOfFocus);
	ExpectColour(At(blurred, 32, 32), Orange, "the sprite's middle is far from its edges");
	// The left edge lies near x = 16.5: two pixels either side take colour from across it.
	EXPECT_LT(At(blurred, 18, 32).g, Orange.g - 0.05f) << "inside the edge, grey mixed in";
	EXPECT_GT(At(blurred, 15, 32).r, Grey.r + 0.1f) << "outside the edge, orange mixed in";
	EXPECT_GT(Differences(blurred, sharp), 100u);
}

// The box's face lies at 7.3 on every back end: focused there its pixels stay as they are, however
// far the background behind them is; focused at 13.6 (where a depth read as NDC z on one back end
// and as 2d - 1 on another would put it) they blur.
void AMeshAtMidDepthIsSharpOnlyAtItsFocusDistance(const RunFrame& run)
{
	const std::vector<glm::vec3> sharp = Render(run, *BoxScene(Untouched()));
	// The face spans x 16.1 to 47.9.
	const float edge = 32.0f - XScale * BoxHalf / BoxDepth * 32.0f;
	ASSERT_NEAR(edge, 16.1f, 0.1f);
	for (uint32_t x : { 17u, 18u, 32u, 45u, 46u })
		ExpectColour(At(sharp, x, 32), Orange, "the box without depth of field");

	PostProcessSettings settings = Untouched();
	settings.DoFFocusDistance = BoxDepth;
	settings.DoFFocusRange = 1.0f;
	settings.DoFMaxBlur = 6.0f;
	const std::vector<glm::vec3> focused = Render(run, *BoxScene(settings));
	for (uint32_t x = 17; x <= 46; x++)
		ExpectColour(At(focused, x, 32), Orange, ("in focus, x " + std::to_string(x)).c_str());
	EXPECT_TRUE(Differs(At(focused, 14, 32), Grey)) << "the far background beside the box blurs";

	settings.DoFFocusDistance = 13.6f;
	const std::vector<glm::vec3> blurred = Render(run, *BoxScene(settings));
	EXPECT_LT(At(blurred, 18, 32).g, Orange.g - 0.05f) << "two pixels inside the left edge, grey mixed in";
	EXPECT_LT(At(blurred, 45, 32).g, Orange.g - 0.05f) << "two pixels inside the right edge";
	ExpectColour(At(blurred, 32, 32), Orange, "the box's middle is far from its edges");
}

// The camera moves 0.6 sideways between two frames: the box's face at 7.3 moves 6.35 pixels, so
// with strength 2 its pixels up to 12.7 pixels from the edge it moved away from take in the
// background, and no others.
void ACameraMovingSidewaysBlursAMeshByItsDepth(const RunFrame& run)
{
	constexpr float Move = 0.6f, Strength = 2.0f;
	const auto secondFrame = [&](float strength) {
		PostProcessSettings settings = Untouched();
		settings.MotionBlurStrength = strength;
		settings.MotionBlurSamples = 8;
		Ref<Scene> scene = BoxScene(settings);
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(*scene, targets); });
		Entity camera = scene->GetEntityByName("Camera");
		camera.GetComponent<TransformComponent>().Translation.x += Move;
		run([&] { RecordRuntimeFrame(*scene, targets); });
		return Picture(targets);
	};
	const std::vector<glm::vec3> sharp = secondFrame(0.0f), blurred = secondFrame(Strength);

	uint32_t boxPixels = 0, firstBox = Size, lastBox = 0, mixed = 0, firstMixed = Size, lastMixed = 0;
	for (uint32_t x = 0; x < Size; x++)
	{
		if (Differs(At(sharp, x, 32), Orange))
			continue;
		boxPixels++;
		firstBox = std::min(firstBox, x);
		lastBox = std::max(lastBox, x);
		if (!Differs(At(blurred, x, 32), Orange))
			continue;
		mixed++;
		firstMixed = std::min(firstMixed, x);
		lastMixed = std::max(lastMixed, x);
	}
	EXPECT_GE(boxPixels, 30u);
	const float expected = Strength * XScale * Move / BoxDepth * 0.5f * float(Size);
	EXPECT_NEAR(float(mixed), expected, 1.5f) << "pixels of the box that the blur mixes";
	EXPECT_EQ(lastMixed - firstMixed + 1, mixed) << "in one band";
	EXPECT_TRUE(firstMixed == firstBox || lastMixed == lastBox) << "the band lies at an edge";
}

// Each setting against the untouched picture (the sprite's colour at the centre, the clear grey
// around it), by the tone-map shader's formulas.
void EachSettingChangesItsCheckedPixel(const RunFrame& run)
{
	const auto smoothstep = [](float e0, float e1, float x) {
		const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
		return t * t * (3.0f - 2.0f * t);
	};
	// Pixel (8, 32) lies 0.52 from the middle in the vignette's units.
	const glm::vec2 uv(8.5f / 64.0f, 32.5f / 64.0f);
	const float vignette = smoothstep(0.75f, 0.25f, glm::length(uv - 0.5f) * 1.41421356f);
	const float luminance = glm::dot(Orange, glm::vec3(0.2126f, 0.7152f, 0.0722f));
	struct Case
	{
		const char* What;
		std::function<void(PostProcessSettings&)> Set;
		glm::uvec2 Pixel;
		glm::vec3 Expected;
	};
	const Case cases[] = {
		{ "exposure 0.5", [](auto& s) { s.Exposure = 0.5f; }, { 32, 32 }, Orange * 0.5f },
		{ "saturation 0", [](auto& s) { s.Saturation = 0.0f; }, { 32, 32 }, glm::vec3(luminance) },
		{ "contrast 2", [](auto& s) { s.Contrast = 2.0f; }, { 32, 32 }, glm::clamp((Orange - 0.5f) * 2.0f + 0.5f, 0.0f, 1.0f) },
		{ "temperature 1", [](auto& s) { s.Temperature = 1.0f; }, { 3, 3 }, Grey * glm::vec3(1.1f, 1.0f, 0.9f) },
		{ "tint 1", [](auto& s) { s.Tint = 1.0f; }, { 3, 3 }, Grey * glm::vec3(1.0f, 0.9f, 1.0f) },
		{ "colour filter", [](auto& s) { s.ColorFilter = { 0.5f, 1.0f, 0.25f }; }, { 32, 32 }, Orange * glm::vec3(0.5f, 1.0f, 0.25f) },
		{ "vignette, beside the sprite", [](auto& s) { s.VignetteIntensity = 1.0f; }, { 8, 32 }, Grey * vignette },
		{ "vignette, in the middle", [](auto& s) { s.VignetteIntensity = 1.0f; }, { 32, 32 }, Orange },
		{ "vignette at half intensity", [](auto& s) { s.VignetteIntensity = 0.5f; }, { 8, 32 }, Grey * (0.5f + 0.5f * vignette) },
	};
	ASSERT_GT(vignette, 0.3f);
	ASSERT_LT(vignette, 0.6f);
	for (const Case& c : cases)
	{
		PostProcessSettings settings = Untouched();
		c.Set(settings);
		ExpectColour(At(Render(run, settings), c.Pixel.x, c.Pixel.y), c.Expected, c.What);
	}

	// Bloom spreads the part of the sprite above the threshold around it, in the sprite's hue.
	const std::vector<glm::vec3> untouched = Render(run, Untouched());
	PostProcessSettings bloom = Untouched();
	bloom.BloomIntensity = 1.0f;
	bloom.BloomThreshold = 0.5f;
	const std::vector<glm::vec3> bloomed = Render(run, bloom);
	const glm::vec3 beside = At(bloomed, 14, 32), far = At(bloomed, 1, 1);
	EXPECT_GT(beside.r, Grey.r + 0.02f) << "two pixels beside the sprite";
	EXPECT_NEAR((beside.g - Grey.g) / (beside.r - Grey.r), Orange.g, 0.05f) << "green to red as in orange";
	EXPECT_NEAR(beside.b, Grey.b, Tolerance) << "orange has no blue to spread";
	EXPECT_LT(far.r - Grey.r, 0.5f * (beside.r - Grey.r)) << "less far from the sprite";
	bloom.BloomThreshold = 2.0f;
	EXPECT_EQ(Differences(Render(run, bloom), untouched), 0u) << "nothing reaches a threshold of 2";
}

}
