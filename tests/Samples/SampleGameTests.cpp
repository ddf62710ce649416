#include "SamplePack.h"
#include "support/X11Support.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Window/InputManager.h"
#include "Audio/AudioComponents.h"
#include "Asset/AssetManager.h"
#include "Audio/AudioManager.h"
#include "Content/RenderTextureAsset.h"
#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "SceneDrawing/SceneDrawingState.h"
#include "Physics/PhysicsComponents2D.h"
#include "Window/Glfw/GlfwInputSource.h"
#include "Renderer/Framebuffer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer/RendererAPI.h"
#include "Renderer3D/Renderer3D.h"
#include "Renderer3D/Renderer3DData.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptInstance.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace Zelvane;
using Zelvane::Testing::DrivenInput;
using Zelvane::Testing::ExpectNoErrors;
using Zelvane::Testing::FrameDriver;
using Zelvane::Testing::LogCapture;
using Zelvane::Testing::PlayerColumn;

namespace {
	namespace fs = std::filesystem;

	class SampleGame : public Zelvane::Testing::ScratchFolderTest
	{
	protected:
		// The packed sample, started by the player on OpenGL.
		static std::unique_ptr<Application> StartPackedSample() { return Zelvane::Testing::StartPackedSample("-OpenGL"); }
	};
}

// The sample packed into "GamePack.zpk" beside the player's assemblies and the engine's assets,
// the way a game ships, and played through the player's own application for a few hundred frames:
// the player walks and drops a marker, the crate falls through the checkpoint onto the platform,
// the ambience loops and C rings the chime.
TEST_F(SampleGame, PlaysFromItsPackAndTheArrowKeysMoveThePlayer)
{
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = StartPackedSample();
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning());
	ASSERT_NE(runtime->GetRuntimeLayer(), nullptr);
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	ASSERT_TRUE(layer.GetActiveScene()) << "the start scene loaded";

	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	// A small window keeps a few hundred frames on the software driver short.
	glfwSetWindowSize(window, 480, 270);
	DrivenInput input(window);
	InputManager::SetInputSource(&input);

	std::optional<glm::vec3> start, moved;
	std::optional<float> startColumn, movedColumn;
	bool drewQuads = false;
	auto player = [&] { return layer.GetActiveScene()->GetEntityByName("Player"); };
	auto crate = [&] { return layer.GetActiveScene()->GetEntityByName("Crate"); };
	// The crate's centre on the platform: the platform's top (-3 + 0.25) plus its half height.
	constexpr float crateRestY = -2.25f;
	auto crateSettled = [&] {
		const float y = crate().GetComponent<TransformComponent>().Translation.y;
		return std::abs(y - crateRestY) < 0.05f && std::abs(crate().GetComponent<Rigidbody2DComponent>().Velocity.y) < 0.05f;
	};
	std::optional<glm::vec3> crateAtEnd;
	size_t oneShotsAfterChime = 0;
	bool ambiencePlaying = false;
	bool tipUnderMarker = false;
	std::optional<glm::vec4> tipColour;
	// Holds the right arrow until the player has walked one unit (frame times vary with the
	// machine), then looks at the picture, then taps space.
	int releasedAt = 0;
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame == 20)
		{
			start = player().GetComponent<TransformComponent>().Translation;
			startColumn = PlayerColumn(*layer.GetViewportFramebuffer());
			drewQuads = Renderer2D::GetStats().QuadCount > 0;
			input.HeldKey = GLFW_KEY_RIGHT;
		}
		if (frame > 20 && releasedAt == 0 && (player().GetComponent<TransformComponent>().Translation.x >= start->x + 1.0f || frame == 150))
		{
			input.HeldKey = 0;
			releasedAt = frame;
			moved = player().GetComponent<TransformComponent>().Translation;
		}
		if (releasedAt != 0 && frame == releasedAt + 2)
			movedColumn = PlayerColumn(*layer.GetViewportFramebuffer());
		if (releasedAt != 0 && frame == releasedAt + 5)
			input.HeldKey = GLFW_KEY_SPACE;
		if (releasedAt != 0 && frame == releasedAt + 6)
			input.HeldKey = 0;
		if (releasedAt != 0 && frame == releasedAt + 8)
		{
			// The marker prefab's tip sits above the player's sprite, in its own colour.
			Scene& scene = *layer.GetActiveScene();
			const Entity tip = scene.GetEntityByName("Marker Tip");
			tipUnderMarker = tip && tip.Parent() == scene.GetEntityByName("Marker 1");
			glm::mat4 viewProjection;
			if (tip && drewQuads && scene.GetPrimaryCameraViewProjection(viewProjection))
			{
				Framebuffer& viewport = *layer.GetViewportFramebuffer();
				const FramebufferSpecification& size = viewport.GetSpecification();
				const glm::vec4 clip = viewProjection * tip.GetComponent<TransformComponent>().GetWorldTransform()[3];
				const glm::vec2 ndc = glm::vec2(clip) / clip.w;
				const glm::vec2 inView((ndc.x * 0.5f + 0.5f) * float(size.Width), (0.5f - ndc.y * 0.5f) * float(size.Height));
				tipColour = viewport.ReadPixelFloat(0, int(inView.x), int(size.Height) - 1 - int(inView.y));
			}
		}
		if (releasedAt != 0 && frame == releasedAt + 10)
			input.HeldKey = GLFW_KEY_C;
		if (releasedAt != 0 && frame == releasedAt + 11)
		{
			input.HeldKey = 0;
			oneShotsAfterChime = AudioManager::Get().GetOneShots().size();
		}
		// Simulated time follows the frame times, so the run lasts until the crate has landed.
		if (frame >= 200 && (crateSettled() || frame == 1500))
		{
			crateAtEnd = crate().GetComponent<TransformComponent>().Translation;
			const Sound* ambience = AudioManager::Get().FindSource(layer.GetActiveScene()->GetEntityByName("Ambience").GetUUID());
			ambiencePlaying = ambience && ambience->IsPlaying();
			application->Close();
		}
	}));
	application->Run();

	ASSERT_TRUE(start && moved);
	EXPECT_GE(moved->x, start->x + 1.0f) << "held right arrow moves the player right";
	EXPECT_NEAR(moved->y, start->y, 1e-4f);
	EXPECT_TRUE(layer.GetActiveScene()->GetEntityByName("Marker 1")) << "space spawns a marker";
	EXPECT_TRUE(tipUnderMarker) << "from the marker prefab, child and all";
	if (tipColour)
	{
		EXPECT_GT(tipColour->r, 0.5f) << "the prefab's tip shows in the picture";
		EXPECT_GT(tipColour->r, tipColour->b + 0.3f);
		EXPECT_GT(tipColour->g, tipColour->b);
	}
	if (drewQuads)
	{
		ASSERT_TRUE(startColumn && movedColumn) << "the player's sprite is in the picture";
		// One unit is 27 pixels of the 270-pixel-high view of a camera that shows 10 units.
		EXPECT_GT(*movedColumn, *startColumn + 20.0f) << "and moves right on screen";
	}
	ASSERT_TRUE(crateAtEnd);
	EXPECT_NEAR(crateAtEnd->y, crateRestY, 0.05f) << "the crate rests on the platform";
	EXPECT_NEAR(crateAtEnd->x, -4.0f, 0.05f);
	// Without a sound device the engine plays nothing and holds no sounds; the game runs on.
	if (AudioManager::Get().IsReady())
	{
		EXPECT_TRUE(ambiencePlaying) << "the looping ambience plays from the start";
		EXPECT_GE(oneShotsAfterChime, 1u) << "C plays the chime";
	}

	InputManager::SetInputSource(nullptr);
	application.reset();
	CurrentRendererAPI = previousAPI;

	EXPECT_TRUE(log.Contains(spdlog::level::info, "Renderer API: OpenGL"));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "ZPK GamePack.zpk mounted."));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "[AssetManager] Loading the Asset Registry"));
	EXPECT_TRUE(log.ContainsText("Dropped marker 1"));
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Marker Tip tops Marker")) << "the tip's script names the new marker";
	EXPECT_EQ(log.Count("Crate passed Checkpoint"), 1u) << "the checkpoint's script saw the crate enter once";
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Crate passed Checkpoint"));
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Chime"));
	ExpectNoErrors(log);
}

// T has the player's script tint its sprite green, which the game view shows at once; T again
// takes the tint off.
TEST_F(SampleGame, TKeyTintsThePlayersSprite)
{
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = StartPackedSample();
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	glfwSetWindowSize(window, 320, 240);
	DrivenInput input(window);
	InputManager::SetInputSource(&input);

	// The colour at the player's centre in the game view.
	auto playerPixel = [&] {
		Scene& scene = *layer.GetActiveScene();
		Framebuffer& viewport = *layer.GetViewportFramebuffer();
		const FramebufferSpecification& size = viewport.GetSpecification();
		glm::mat4 viewProjection;
		if (!scene.GetPrimaryCameraViewProjection(viewProjection))
			return glm::vec4(-1.0f);
		const glm::vec3 at = scene.GetEntityByName("Player").GetComponent<TransformComponent>().Translation;
		const glm::vec4 clip = viewProjection * glm::vec4(at, 1.0f);
		const glm::vec2 ndc = glm::vec2(clip) / clip.w;
		return viewport.ReadPixelFloat(0, int((ndc.x * 0.5f + 0.5f) * float(size.Width)), int((ndc.y * 0.5f + 0.5f) * float(size.Height)));
	};
	glm::vec4 plain(0.0f), tinted(0.0f), untinted(0.0f), tint(0.0f);
	application->PushLayer(new FrameDriver([&](int frame) {
		input.HeldKey = frame == 21 || frame == 31 ? GLFW_KEY_T : 0;
		if (frame == 20)
			plain = playerPixel();
		if (frame == 25)
		{
			tinted = playerPixel();
			tint = layer.GetActiveScene()->GetEntityByName("Player").GetComponent<SpriteComponent>().Color;
		}
		if (frame == 35)
		{
			untinted = playerPixel();
			application->Close();
		}
	}));
	application->Run();

	EXPECT_EQ(tint, glm::vec4(0.3f, 1.0f, 0.3f, 1.0f));
	EXPECT_GT(plain.r, 0.5f) << "orange before";
	EXPECT_GT(plain.r, plain.g);
	EXPECT_LT(tinted.r, plain.r * 0.6f) << "red mostly taken out";
	EXPECT_GT(tinted.g, tinted.r);
	EXPECT_NEAR(tinted.g, plain.g, 0.03f) << "green kept";
	EXPECT_NEAR(untinted.r, plain.r, 0.03f) << "the second T takes the tint off";

	InputManager::SetInputSource(nullptr);
	application.reset();
	CurrentRendererAPI = previousAPI;
	ExpectNoErrors(log);
}

// R takes the sample to its 3D room, which the player draws through its real passes: the cube is
// lit by the room's two lights, and picking at its centre finds its entity. The sun casts
// shadows, the sky comes from the pack's image, the glass pane is picked through its
// transparency and the monitor sprite shows what the room's second camera sees.
TEST_F(SampleGame, RKeyOpensTheRoomWhoseCubeIsDrawnLitAndPicked)
{
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = StartPackedSample();
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	glfwSetWindowSize(window, 320, 240);
	DrivenInput input(window);
	InputManager::SetInputSource(&input);

	int roomSince = 0;
	EntityId picked = NullEntity, cube = NullEntity;
	// The ambience is kept across the switch: same UUID, script instance and sound.
	uint64_t ambienceID = 0;
	Ref<ScriptInstance> counter;
	Sound* ambienceSound = nullptr;
	int32_t framesBefore = -1, framesAfter = -1;
	bool ambienceArrived = false, sameCounter = false, sameSound = false, soundPlaying = false;
	auto framesOf = [](const Ref<ScriptInstance>& instance) {
		int32_t frames = -1;
		if (instance)
			instance->GetManagedObject().GetFieldValueRaw("Frames", &frames);
		return frames;
	};
	glm::vec4 cubeColour(0.0f), floorColour(0.0f), monitorCentre(0.0f), monitorClear(0.0f);
	EntityId glass = NullEntity, pickedGlass = NullEntity;
	bool skyLoaded = false, sunShadows = false, imageLighting = false, monitorShowsItsTexture = false;
	application->PushLayer(new FrameDriver([&](int frame) {
		Scene& scene = *layer.GetActiveScene();
		input.HeldKey = frame == 10 ? GLFW_KEY_R : 0;
		if (frame == 8)
		{
			ambienceID = scene.GetEntityByName("Ambience").GetUUID();
			counter = ScriptEngine::GetEntityScriptInstance(ambienceID, "Sample.FrameCounter");
			framesBefore = framesOf(counter);
			ambienceSound = AudioManager::Get().FindSource(ambienceID);
		}
		if (roomSince == 0 && scene.Name == "Room")
			roomSince = frame;
		if ((roomSince != 0 && frame == roomSince + 5) || frame == 600)
		{
			Framebuffer& viewport = *layer.GetViewportFramebuffer();
			const FramebufferSpecification& size = viewport.GetSpecification();
			glm::mat4 viewProjection;
			if (scene.Name == "Room" && scene.GetPrimaryCameraViewProjection(viewProjection))
			{
				// A point on screen, in view coordinates from the top left.
				auto inViewOf = [&](const glm::vec3& point) {
					const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
					const glm::vec2 ndc = glm::vec2(clip) / clip.w;
					return glm::vec2((ndc.x * 0.5f + 0.5f) * float(size.Width), (0.5f - ndc.y * 0.5f) * float(size.Height));
				};
				const glm::vec2 viewSize(float(size.Width), float(size.Height));
				const glm::vec2 inView = inViewOf({ 0.0f, 0.5f, 0.0f });
				picked = RuntimeLayer::PickEntity(scene, layer.GetOITFramebuffer().Raw(), viewport, inView, viewSize);
				cube = scene.GetEntityByName("Cube").GetHandle();
				const Entity pane = scene.GetEntityByName("Glass");
				glass = pane.GetHandle();
				pickedGlass = RuntimeLayer::PickEntity(scene, layer.GetOITFramebuffer().Raw(), viewport,
					inViewOf(pane.GetComponent<TransformComponent>().Translation), viewSize);

				const Renderer3DData& renderer = Renderer3D::GetData();
				skyLoaded = SceneDrawingState::Of(scene).EnvironmentMapTexture && renderer.EnvironmentCube;
				sunShadows = renderer.SceneData.DirectionalShadowEnabled == 1.0f;
				imageLighting = renderer.SceneData.IBLEnabled == 1.0f;
				const Ref<RenderTextureAsset> monitor = AssetManager::GetAsset<RenderTextureAsset>(5001);
				const Ref<Texture2D>& shown = scene.GetEntityByName("Monitor").GetComponent<SpriteComponent>().TextureRef;
				monitorShowsItsTexture = monitor && shown && shown == monitor->ColorTexture;
				if (monitor && monitor->PostFramebuffer)
				{
					monitorCentre = monitor->PostFramebuffer->ReadPixelFloat(0, int(monitor->TargetWidth / 2), int(monitor->TargetHeight / 2));
					monitorClear = monitor->ClearColor;
				}
				cubeColour = viewport.ReadPixelFloat(0, int(inView.x), int(size.Height) - 1 - int(inView.y));
				floorColour = viewport.ReadPixelFloat(0, int(size.Width) / 2, 2);
			}
			const Entity ambience = scene.GetEntityByUUID(ambienceID);
			ambienceArrived = scene.Name == "Room" && ambience && ambience.GetName() == "Ambience";
			const Ref<ScriptInstance> now = ScriptEngine::GetEntityScriptInstance(ambienceID, "Sample.FrameCounter");
			sameCounter = now && now == counter;
			framesAfter = framesOf(now);
			Sound* sound = AudioManager::Get().FindSource(ambienceID);
			sameSound = sound == ambienceSound;
			soundPlaying = sound && sound->IsPlaying();
			application->Close();
		}
	}));
	application->Run();

	ASSERT_NE(roomSince, 0) << "R switched to the room";
	EXPECT_NE(cube, NullEntity);
	EXPECT_EQ(picked, cube);
	EXPECT_GT(cubeColour.r, 0.1f) << "the cube is lit";
	EXPECT_GT(cubeColour.r, cubeColour.g) << "in its material's colour";
	EXPECT_GT(floorColour.r + floorColour.g + floorColour.b, 0.05f) << "the floor is lit too";
	EXPECT_TRUE(ambienceArrived) << "the persistent ambience goes along under its UUID";
	EXPECT_TRUE(sameCounter) << "with its script instance";
	EXPECT_GT(framesBefore, 0);
	EXPECT_GT(framesAfter, framesBefore + 4) << "whose count goes on";
	if (AudioManager::Get().IsReady())
	{
		EXPECT_TRUE(ambienceSound && sameSound) << "the looping sound is the one that played before";
		EXPECT_TRUE(soundPlaying);
	}
	counter = nullptr;

	InputManager::SetInputSource(nullptr);
	application.reset();
	CurrentRendererAPI = previousAPI;
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "[Lights] 2 light(s):"));
	EXPECT_EQ(log.Count("Ambience counts frames"), 1u) << "its creation ran once";
	ExpectNoErrors(log);
}

// In the room, W sets the bar's "Wave" trigger: its graph leaves "Idle" for "Wave", and the bar,
// still at the clip's first lean while idle, swings the other way once the wave has played about a
// second.
TEST_F(SampleGame, WKeyTakesTheRoomsBarFromIdleToWave)
{
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = StartPackedSample();
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	glfwSetWindowSize(window, 320, 240);
	DrivenInput input(window);
	InputManager::SetInputSource(&input);

	int roomSince = 0, stateBefore = -2, stateAfter = -2;
	std::optional<float> idleLean, waveLean;
	// The mean column of the bar's picked pixels in its upper half, from the bar's axis.
	auto barLean = [&](Scene& scene, EntityId bar) -> std::optional<float> {
		Framebuffer& viewport = *layer.GetViewportFramebuffer();
		const FramebufferSpecification& size = viewport.GetSpecification();
		glm::mat4 viewProjection;
		if (!scene.GetPrimaryCameraViewProjection(viewProjection))
			return std::nullopt;
		auto toView = [&](const glm::vec3& world) {
			const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
			const glm::vec2 ndc = glm::vec2(clip) / clip.w;
			return glm::vec2((ndc.x * 0.5f + 0.5f) * float(size.Width), (0.5f - ndc.y * 0.5f) * float(size.Height));
		};
		const glm::vec2 foot = toView({ -2.0f, 0.0f, 0.0f }), top = toView({ -2.0f, 2.0f, 0.0f });
		double sum = 0.0, count = 0.0;
		for (int y = int(top.y) - 4; y < int((top.y + foot.y) / 2.0f); y += 2)
			for (int x = int(foot.x) - 40; x < int(foot.x) + 40; x += 2)
			{
				if (x < 0 || y < 0 || x >= int(size.Width) || y >= int(size.Height))
					continue;
				if (RuntimeLayer::PickEntity(scene, layer.GetOITFramebuffer().Raw(), viewport, { float(x), float(y) },
						{ float(size.Width), float(size.Height) }) == bar)
				{
					sum += x;
					count += 1.0;
				}
			}
		if (count == 0.0)
			return std::nullopt;
		return float(sum / count) - foot.x;
	};
	application->PushLayer(new FrameDriver([&](int frame) {
		Scene& scene = *layer.GetActiveScene();
		input.HeldKey = frame == 10 ? GLFW_KEY_R : 0;
		if (roomSince == 0 && scene.Name == "Room")
			roomSince = frame;
		if (roomSince == 0)
		{
			if (frame == 600)
				application->Close();
			return;
		}
		Entity bar = scene.GetEntityByName("Waving Bar");
		if (!bar)
		{
			application->Close();
			return;
		}
		const AnimatorComponent& animator = bar.GetComponent<AnimatorComponent>();
		if (frame == roomSince + 5)
		{
			stateBefore = animator.BaseLayer.CurrentState;
			idleLean = barLean(scene, bar.GetHandle());
		}
		if (frame == roomSince + 6)
			input.HeldKey = GLFW_KEY_W;
		// The clip leans furthest the other way one second into each two-second loop; a long
		// frame on a loaded machine may step past that, so the lean is read near it, in any loop.
		const float phase = std::fmod(animator.BaseLayer.StateTime, 2.0f);
		if (frame > roomSince + 6 && animator.BaseLayer.CurrentState == 1 && animator.BaseLayer.StateTime >= 0.75f
			&& std::abs(phase - 1.0f) <= 0.25f && !waveLean)
		{
			stateAfter = animator.BaseLayer.CurrentState;
			waveLean = barLean(scene, bar.GetHandle());
		}
		if (waveLean || frame == roomSince + 1200)
			application->Close();
	}));
	application->Run();

	ASSERT_NE(roomSince, 0) << "R switched to the room";
	EXPECT_EQ(stateBefore, 0) << "Idle";
	EXPECT_EQ(stateAfter, 1) << "Wave";
	ASSERT_TRUE(idleLean && waveLean);
	EXPECT_GT(std::abs(*idleLean - *waveLean), 1.0f) << *idleLean << " then " << *waveLean;
	EXPECT_LT(*idleLean * *waveLean, 0.0f) << "the lean changes side";

	InputManager::SetInputSource(nullptr);
	application.reset();
	CurrentRendererAPI = previousAPI;
	ExpectNoErrors(log);
}

// The game's view reaches the window as the post target holds it: the whole picture, the right
// way up, from the window's corner, with nothing of the GUI window's own drawing over or under it.
TEST_F(SampleGame, TheWindowShowsThePostTargetPixelForPixel)
{
	PrivateXServer server(1600, 900); // no other test's window over this one
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	std::unique_ptr<Application> application = StartPackedSample();
	ASSERT_TRUE(application && application->IsRunning());
	RuntimeLayer& layer = *static_cast<Runtime*>(application.get())->GetRuntimeLayer();
	std::vector<uint8_t> picture;
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame == 30) // after the runtime layer drew this frame, which is the last one shown
		{
			layer.GetPostFramebuffer()->ReadColorAttachment(0, picture);
			application->Close();
		}
	}));
	application->Run();
	int width = 0, height = 0;
	const std::vector<uint8_t> screen =
		ReadX11WindowPixels(static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow()), width, height);
	const FramebufferSpecification size = layer.GetPostFramebuffer()->GetSpecification();
	application.reset();

	ASSERT_EQ(int(size.Width), width);
	ASSERT_EQ(int(size.Height), height);
	ASSERT_EQ(picture.size(), size_t(width) * size_t(height) * 4);
	ASSERT_EQ(screen.size(), size_t(width) * size_t(height) * 3);
	size_t differing = 0, lit = 0;
	std::string first;
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
		{
			const uint8_t* target = &picture[(size_t(y) * size_t(width) + size_t(x)) * 4];
			const uint8_t* shown = &screen[(size_t(y) * size_t(width) + size_t(x)) * 3];
			lit += target[0] != picture[0] || target[1] != picture[1] || target[2] != picture[2];
			for (int c = 0; c < 3; c++)
				if (std::abs(int(target[c]) - int(shown[c])) > 1 && differing++ == 0)
					first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(target[c]) + " shown as " + std::to_string(shown[c]);
		}
	EXPECT_EQ(differing, 0u) << "first at " << first;
	EXPECT_GT(lit, size_t(width) * size_t(height) / 10) << "the sample draws more than one colour";
}
