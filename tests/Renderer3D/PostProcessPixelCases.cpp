#include "Renderer3D/PostProcessPixelCases.h"

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Renderer/Framebuffer.h"
#include "Renderer3D/Renderer3D.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>

namespace Zelvane::Testing::PostProcessPixels {

namespace {
	constexpr uint32_t Size = 64;
	constexpr float Tolerance = 1.0f / 255.0f;
	const glm::vec3 Orange(1.0f, 140.0f / 255.0f, 0.0f);
	const glm::vec3 Grey(RuntimeClearGrey);

	// A 4-unit orange sprite 10 units before a perspective camera (planes 1 and 100): about 31
	// pixels wide, centred.
	Ref<Scene> SpriteScene(const PostProcessSettings& settings)
	{
		Ref<Scene> scene = Ref<Scene>::Create();
		scene->PostProcess = settings;
		Entity camera = scene->CreateEntity("Camera");
		SceneCamera& lens = camera.AddComponent<CameraComponent>().Camera;
		lens.ProjectionType = 0;
		lens.PerspectiveNear = 1.0f;
		lens.PerspectiveFar = 100.0f;
		camera.GetComponent<TransformComponent>().Translation = { 0.0f, 0.0f, -10.0f }; // looking along +Z
		Entity sprite = scene->CreateEntity("Sprite");
		sprite.AddComponent<SpriteComponent>().Color = glm::vec4(Orange, 1.0f);
		sprite.GetComponent<TransformComponent>().Scale = { 4.0f, 4.0f, 1.0f };
		scene->OnViewportResize(Size, Size);
		return scene;
	}

	// The player's frame as the runtime layer records it; the picture, bottom row first.
	std::vector<glm::vec3> Render(const RunFrame& run, const PostProcessSettings& settings)
	{
		Ref<Scene> scene = SpriteScene(settings);
		RuntimeTargets targets(Size);
		run([&] { RecordRuntimeFrame(*scene, targets); });
		std::vector<glm::vec3> picture;
		for (uint32_t y = 0; y < Size; y++)
			for (uint32_t x = 0; x < Size; x++)
				picture.push_back(glm::vec3(targets.Post->ReadPixelFloat(0, int(x), int(y))));
		return picture;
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

	// How many pixels of the two pictures differ by more than the tolerance in a channel.
	size_t Differences(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
	{
		size_t count = 0;
		for (size_t i = 0; i < a.size(); i++)
			count += glm::any(glm::greaterThan(glm::abs(a[i] - b[i]), glm::vec3(Tolerance)));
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

}
