#include "SamplePack.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Application/InputManager.h"
#include "ECS/Components.h"
#include "ECS/Entity.h"
#include "ECS/Scene.h"
#include "Platform/Linux/GlfwInputSource.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/Renderer2D.h"
#include "Renderer/RendererAPI.h"

#include <GLFW/glfw3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace Zelvane;
using Zelvane::Testing::LogCapture;

namespace {
	namespace fs = std::filesystem;

	// The window's own input with some keys held down by the test.
	class DrivenInput : public GlfwInputSource
	{
	public:
		using GlfwInputSource::GlfwInputSource;
		bool IsKeyPressed(int key) const override { return (key == HeldKey && HeldKey != 0) || GlfwInputSource::IsKeyPressed(key); }
		int HeldKey = 0;
	};

	// Runs after the game layer each frame: a test script over frame numbers.
	class FrameDriver : public Layer
	{
	public:
		explicit FrameDriver(std::function<void(int)> step) : m_Step(std::move(step)) {}
		void OnUpdate(Timestep) override { m_Step(++m_Frame); }

	private:
		std::function<void(int)> m_Step;
		int m_Frame = 0;
	};

	// Mean column of the player's orange in the game view's picture, if any pixel shows it.
	std::optional<float> PlayerColumn(Framebuffer& viewport)
	{
		std::vector<uint8_t> pixels;
		if (!viewport.ReadColorAttachment(0, pixels))
			return std::nullopt;
		const uint32_t width = viewport.GetSpecification().Width;
		double sum = 0.0;
		size_t count = 0;
		for (size_t i = 0; i + 3 < pixels.size(); i += 4)
		{
			if (pixels[i] > 220 && pixels[i + 1] > 100 && pixels[i + 1] < 180 && pixels[i + 2] < 40)
			{
				sum += double((i / 4) % width);
				++count;
			}
		}
		return count ? std::optional<float>(float(sum / double(count))) : std::nullopt;
	}

	class SampleGame : public Zelvane::Testing::ScratchFolderTest {};
}

// The sample packed into "GamePack.zpk" beside the player's assemblies and the engine's assets,
// the way a game ships, and played through the player's own application for a few hundred frames.
TEST_F(SampleGame, PlaysFromItsPackAndTheArrowKeysMoveThePlayer)
{
	const fs::path output = ZELVANE_OUTPUT_DIR;
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll", "Sample.dll" })
		fs::copy_file(output / file, file);
	fs::copy(output / "Assets", "Assets", fs::copy_options::recursive);
	Zelvane::Testing::WriteGamePack(ZELVANE_SAMPLE_DIR, "GamePack.zpk");
	ASSERT_FALSE(fs::exists("gameproj")) << "the game comes from the pack alone";

	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	char program[] = "ZelvaneRuntime";
	char openGL[] = "-OpenGL";
	char* argv[] = { program, openGL };
	std::unique_ptr<Application> application(CreateApplication({ 2, argv }));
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
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame == 20)
		{
			start = player().GetComponent<TransformComponent>().Translation;
			startColumn = PlayerColumn(*layer.GetViewportFramebuffer());
			drewQuads = Renderer2D::GetStats().QuadCount > 0;
			input.HeldKey = GLFW_KEY_RIGHT;
		}
		if (frame == 120)
		{
			input.HeldKey = 0;
			moved = player().GetComponent<TransformComponent>().Translation;
		}
		if (frame == 122)
			movedColumn = PlayerColumn(*layer.GetViewportFramebuffer());
		if (frame == 130)
			input.HeldKey = GLFW_KEY_SPACE;
		if (frame == 131)
			input.HeldKey = 0;
		if (frame == 300)
			application->Close();
	}));
	application->Run();

	ASSERT_TRUE(start && moved);
	EXPECT_GT(moved->x, start->x + 0.5f) << "held right arrow moves the player right";
	EXPECT_NEAR(moved->y, start->y, 1e-4f);
	EXPECT_TRUE(layer.GetActiveScene()->GetEntityByName("Marker 1")) << "space spawns a marker";
	if (drewQuads)
	{
		ASSERT_TRUE(startColumn && movedColumn) << "the player's sprite is in the picture";
		EXPECT_GT(*movedColumn, *startColumn + 5.0f) << "and moves right on screen";
	}

	InputManager::SetInputSource(nullptr);
	application.reset();
	CurrentRendererAPI = previousAPI;

	EXPECT_TRUE(log.Contains(spdlog::level::info, "Renderer API: OpenGL"));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "ZPK GamePack.zpk mounted."));
	EXPECT_TRUE(log.Contains(spdlog::level::info, "[AssetManager] Loading the Asset Registry"));
	EXPECT_TRUE(log.ContainsText("Dropped marker 1"));
	for (const auto& message : log.Messages())
	{
		// The one expected complaint: the software driver refuses 4.6 before the 4.5 context is made.
		if (message.Text.find("GLXBadFBConfig") != std::string::npos)
			continue;
		EXPECT_LT(message.Level, spdlog::level::err) << message.Text;
	}
}
