/*
 * Tests the window end to end: its creation with context and icon, the events it reports, the
 * input state it feeds, and the start and end of GLFW along with it. The fixture supplies the
 * folder, the icon and the OpenGL choice, and OpenWindow() records each event as text in Events.
 * Some tests call the installed GLFW callbacks directly, which fixes the exact arguments; the tap
 * test sends X11 input instead, because it depends on polling. Input state is read only after
 * InputManager::Update(), which comes after the callbacks or OnUpdate() that delivered the input.
 */
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/ScopedRendererAPI.h"

#include "Window/Events/ApplicationEvent.h"
#include "Window/Events/KeyEvent.h"
#include "Window/Events/MouseEvent.h"
#include "Window/InputManager.h"
#include "Window/InputSource.h"
#include "Window/Window.h"
#include "Renderer/RendererAPI.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Devices/Vulkan/VulkanSwapchain.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "GlfwTestSupport.h"
#include "support/X11Support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

// Each test gets a fresh folder and an empty event list. Tests keep their windows in local
// variables, so a window is gone before TearDown() runs and its callback cannot reach a destroyed
// fixture.
class WindowTest : public Testing::ScratchFolderTest
{
protected:
	void SetUp() override
	{
		ScratchFolderTest::SetUp();
		m_API.emplace(RendererAPIType::OpenGL);
		// The relative target lands in the folder the base class has set up, so this must follow
		// its SetUp().
		std::filesystem::copy_file(std::filesystem::path(ZELVANE_TEST_OUTPUT_DIR) / "Zelvane.ico", "Zelvane.ico");
	}

	void TearDown() override
	{
		m_API.reset();
		ScratchFolderTest::TearDown();
	}

	std::unique_ptr<Window> OpenWindow()
	{
		// The callback is installed only after creation, so events raised while the window opens
		// are not in Events. A null window is passed on for the test to check.
		auto window = Window::Create({ "Zelvane Test", 640, 480, false, false });
		if (window)
			window->SetEventCallback([this](Event& e) { Events.push_back(e.ToString()); });
		return window;
	}

	std::vector<std::string> Events;

private:
	std::optional<Testing::ScopedRendererAPI> m_API;
};

}

TEST_F(WindowTest, OpensWithItsContextAndIcon)
{
	// The capture starts before the window opens, because the message checked below is logged
	// during creation.
	Testing::LogCapture log(Log::GetCoreLogger());
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	ASSERT_NE(native, nullptr);
	EXPECT_TRUE(log.Contains("Creating window Zelvane Test (640, 480)"));

	EXPECT_EQ(glfwGetCurrentContext(), native);
	// epoxy reports ten times the major version plus the minor, so 45 means at least OpenGL 4.5.
	// It asks the current context, which the line above has just checked.
	EXPECT_GE(epoxy_gl_version(), 45);
	EXPECT_EQ(glfwGetWindowAttrib(native, GLFW_DECORATED), GLFW_FALSE);
	EXPECT_TRUE(window->IsVSync()) << "the window always turns vertical sync on";

	int width = 0, height = 0;
	glfwGetWindowSize(native, &width, &height);
	EXPECT_EQ(window->GetSize(), std::make_pair(uint32_t(width), uint32_t(height)));
	EXPECT_GT(width, 0);

	const auto icon = ReadX11Icon(native);
	// The property holds width, height and then one ARGB word per pixel, row by row: 2 + 1024 =
	// 1026 words. For example, pixel(16, 1) reads index 2 + 32 + 16 = 50, and the top byte is the
	// alpha.
	ASSERT_EQ(icon.size(), 2u + 32 * 32);
	EXPECT_EQ(icon[0], 32u);
	EXPECT_EQ(icon[1], 32u);
	const auto pixel = [&](int x, int y) { return icon[2 + y * 32 + x]; };
	EXPECT_EQ(pixel(0, 0) >> 24, 0u) << "the corner is transparent";
	EXPECT_EQ(pixel(16, 1), 0xff40c8beu) << "the light band is at the top";
	EXPECT_EQ(pixel(16, 29), 0xff14827du);

	EXPECT_TRUE(InputManager::GetInputSource().HasWindow());
	// Destroying the window must also detach it from the input source, or later polls would use a
	// dead handle.
	window.reset();
	EXPECT_FALSE(InputManager::GetInputSource().HasWindow());
}

TEST_F(WindowTest, OpensWithoutAnIconWhenTheFileIsMissing)
{
	// Undoes the copy made in SetUp(), and has to happen before the window is opened. A missing
	// icon must leave the property empty without making creation fail.
	std::filesystem::remove("Zelvane.ico");
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_TRUE(ReadX11Icon(static_cast<GLFWwindow*>(window->GetNativeWindow())).empty());
}

TEST_F(WindowTest, AZeroSizeIsStoredAndReported)
{
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	// Zero must be neither ignored nor raised to a minimum: both the stored size and the event
	// show 0, 0. The later 800 x 600 then has to replace it as usual.
	FireInstalledCallback(native, glfwSetWindowSizeCallback, 0, 0);
	EXPECT_EQ(window->GetWidth(), 0u);
	EXPECT_EQ(window->GetHeight(), 0u);
	ASSERT_EQ(Events.size(), 1u);
	EXPECT_EQ(Events[0], "WindowResizeEvent: 0, 0");
	FireInstalledCallback(native, glfwSetWindowSizeCallback, 800, 600);
	EXPECT_EQ(window->GetSize(), std::make_pair(800u, 600u));
}

// The X server confirms the size the window was fitted to at its first poll, while the first frame
// is being recorded: that frame, with the work it carries, must still reach the screen. A size
// that really changes re-creates the swap chain as before.
TEST_F(WindowTest, TheSizeTheWindowAlreadyHasKeepsTheVulkanFrameBeingRecorded)
{
	// Overrides the fixture's OpenGL choice; it must be set before OpenWindow(), since the
	// graphics context is created with the window.
	CurrentRendererAPI = RendererAPIType::Vulkan;
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	VulkanContext* context = VulkanContext::Get();
	ASSERT_NE(context, nullptr);
	const auto [width, height] = window->GetSize();

	window->BeginFrame();
	ASSERT_TRUE(context->GetSwapchain()->IsFrameBegun());
	FireInstalledCallback(native, glfwSetWindowSizeCallback, int(width), int(height));
	EXPECT_TRUE(context->GetSwapchain()->IsFrameBegun()) << "the unchanged size threw the frame away";
	ASSERT_EQ(Events.size(), 1u);
	EXPECT_EQ(Events[0], fmt::format("WindowResizeEvent: {0}, {1}", width, height)) << "the event is still reported";
	// Ends the first frame before the next BeginFrame(), so the second half of the test works on a
	// frame of its own.
	window->OnUpdate();

	window->BeginFrame();
	// Halving makes the size really differ, for example 640 x 480 becomes 320 x 240. The frame
	// being recorded is then given up, and the context takes the new size.
	FireInstalledCallback(native, glfwSetWindowSizeCallback, int(width / 2), int(height / 2));
	EXPECT_FALSE(context->GetSwapchain()->IsFrameBegun());
	EXPECT_EQ(context->GetWidth(), width / 2);
	EXPECT_EQ(context->GetHeight(), height / 2);
	window->OnUpdate();
}

TEST_F(WindowTest, DroppedPathsArriveInOrderInOneEvent)
{
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	std::vector<std::filesystem::path> received;
	// Replaces the callback from OpenWindow(), so Events receives drop events alone. The paths are
	// copied out because the event is only passed by reference.
	window->SetEventCallback([&](Event& e) {
		EventDispatcher(e).Dispatch<WindowDropEvent>([&](WindowDropEvent& drop) {
			received = drop.GetPaths();
			Events.push_back(drop.ToString());
			return false;
		});
	});
	// A path with a space, a relative one and a plain one: all must arrive unchanged, neither
	// split nor made absolute.
	const char* paths[] = { "/tmp/level one.zelvane", "relative/b.png", "/tmp/c" };
	FireInstalledCallback(native, glfwSetDropCallback, 3, paths);
	ASSERT_EQ(Events, std::vector<std::string> { "WindowDropEvent: 3 path(s)" });
	ASSERT_EQ(received.size(), 3u);
	EXPECT_EQ(received[0], "/tmp/level one.zelvane");
	EXPECT_EQ(received[1], "relative/b.png");
	EXPECT_EQ(received[2], "/tmp/c");
}

TEST_F(WindowTest, InputCallbacksDispatchTheirEvents)
{
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	InputManager::Update(); // what earlier tests left

	// Key codes are translated: GLFW numbers the right shift 344, while the event is expected to
	// carry 161. A stays 65 in both.
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_RIGHT_SHIFT, 0, GLFW_PRESS, GLFW_MOD_SHIFT);
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_A, 0, GLFW_REPEAT, GLFW_MOD_CONTROL);
	// The repeat alone was enough to count A as down, so this first release is reported although
	// no press came before it.
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_A, 0, GLFW_RELEASE, 0);
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_A, 0, GLFW_RELEASE, 0); // repeated by X: once
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_B, 0, GLFW_RELEASE, 0);  // never down
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_UNKNOWN, 0, GLFW_PRESS, 0);
	FireInstalledCallback(native, glfwSetCharCallback, 0x1F600u); // outside 16 bits: truncated
	FireInstalledCallback(native, glfwSetMouseButtonCallback, 4, GLFW_PRESS, 0);
	FireInstalledCallback(native, glfwSetMouseButtonCallback, 4, GLFW_RELEASE, 0);
	FireInstalledCallback(native, glfwSetMouseButtonCallback, 4, GLFW_RELEASE, 0);
	FireInstalledCallback(native, glfwSetMouseButtonCallback, 4, 7, 0); // not an action
	FireInstalledCallback(native, glfwSetCursorPosCallback, 12.5, 40.0);
	FireInstalledCallback(native, glfwSetScrollCallback, 0.0, 1.5);
	FireInstalledCallback(native, glfwSetWindowCloseCallback);

	// Fourteen calls give ten events. The second release of A, the release of B, the second button
	// release and the unknown action 7 leave no trace. The typed character is 0x1F600 cut to its
	// low 16 bits, 0xF600, which is 62976.
	const std::vector<std::string> expected = {
		"KeyPressedEvent: 161 (repeat = 0)",
		"KeyPressedEvent: 65 (repeat = 1)",
		"KeyReleasedEvent: 65",
		"KeyPressedEvent: 0 (repeat = 0)",
		"KeyTypedEvent: 62976",
		"MouseButtonPressedEvent: 4",
		"MouseButtonReleasedEvent: 4",
		"MouseMoveEvent: 12.5, 40",
		"MouseScrolledEvent: 0, 1.5",
		"WindowClose",
	};
	EXPECT_EQ(Events, expected);

	// Publishes the input gathered since the Update() at the top of the test; without it the
	// scroll and typing checks would read the older state.
	InputManager::Update();
	EXPECT_EQ(InputManager::GetMouseScroll(), glm::vec2(0.0f, 1.5f)) << "the scroll callback feeds the input manager";
	// Presses, repeats and characters reach the frame's typing in order; a key without a code does not.
	const std::vector<TextInputEntry>& typed = InputManager::GetTextInput();
	// The unknown key raised an event with code 0 but adds no entry here. The third entry has key
	// 0 because it stands for a character, and unlike the event it is not cut to 16 bits.
	ASSERT_EQ(typed.size(), 3u);
	EXPECT_EQ(typed[0].Key, 161);
	EXPECT_EQ(typed[1].Key, 65);
	EXPECT_EQ(typed[2].Key, 0);
	EXPECT_EQ(typed[2].Character, U'\U0001F600') << "the whole code point";
}

TEST_F(WindowTest, KeyEventsCarryModifiersOnlyOnRepeat)
{
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	std::vector<int> mods;
	window->SetEventCallback([&](Event& e) {
		EventDispatcher(e).Dispatch<KeyPressedEvent>([&](KeyPressedEvent& key) { mods.push_back(key.GetMods()); return false; });
	});
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_B, 0, GLFW_PRESS, GLFW_MOD_ALT);
	FireInstalledCallback(native, glfwSetKeyCallback, GLFW_KEY_B, 0, GLFW_REPEAT, GLFW_MOD_ALT);
	// The press was fired with Alt too, yet reports 0. A handler that needs modifiers on the first
	// press cannot take them from GetMods().
	EXPECT_EQ(mods, (std::vector<int> { 0, GLFW_MOD_ALT }));
}

// Input is polled once a frame: a press and release that both arrive between two polls still
// read as pressed in the next update, once, and as released in the one after; held keys and
// buttons keep their edges. The window has an X server of its own: a window another test maps
// takes the focus, and losing it releases every key and button.
TEST_F(WindowTest, ATapShorterThanAFrameIsPressedOnceAndHeldInputKeepsItsEdges)
{
	// Declared before the window, so it is destroyed after it and the window never outlives its
	// display.
	PrivateXServer server(640, 480);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	auto* native = static_cast<GLFWwindow*>(window->GetNativeWindow());
	constexpr KeyCode Space = 32;
	// Takes in whatever opening the window queued, then drops those events and starts a fresh
	// input frame, so that the checks below see only the keys and buttons sent here.
	window->OnUpdate();
	Events.clear();
	InputManager::Update();

	// No OnUpdate() comes between press and release, so a single poll receives both.
	SendX11Key(native, "space", true);
	SendX11Key(native, "space", false);
	// X11 counts buttons from 1 and GLFW from 0, so button 1 here is button 0 in the events and
	// queries.
	SendX11Button(native, 1, true);
	SendX11Button(native, 1, false);
	window->OnUpdate();
	ASSERT_EQ(Events, (std::vector<std::string> { "KeyPressedEvent: 32 (repeat = 0)", "KeyTypedEvent: 32", "KeyReleasedEvent: 32",
		"MouseButtonPressedEvent: 0", "MouseButtonReleasedEvent: 0" })) << "the events reached the window";
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsKeyPressed(Space));
	// Still down although the release has already arrived: the release is held back for the next
	// update, otherwise the tap would never be seen.
	EXPECT_TRUE(InputManager::IsKeyDown(Space));
	EXPECT_TRUE(InputManager::IsMouseButtonPressed(0));
	// Nothing new is sent; this frame only lets the held-back release take effect.
	window->OnUpdate();
	InputManager::Update();
	EXPECT_FALSE(InputManager::IsKeyPressed(Space)) << "once";
	EXPECT_TRUE(InputManager::IsKeyReleased(Space));
	EXPECT_FALSE(InputManager::IsMouseButtonPressed(0));
	EXPECT_TRUE(InputManager::IsMouseButtonReleased(0));

	SendX11Key(native, "space", true);
	SendX11Button(native, 1, true);
	// Frame 0 sees the pressed edge; frames 1 and 2 see the key down without a new edge.
	for (int frame = 0; frame < 3; frame++)
	{
		window->OnUpdate();
		InputManager::Update();
		EXPECT_TRUE(InputManager::IsKeyDown(Space)) << frame;
		EXPECT_EQ(InputManager::IsKeyPressed(Space), frame == 0) << frame;
		EXPECT_EQ(InputManager::IsMouseButtonPressed(0), frame == 0) << frame;
	}
	// The press was seen in earlier frames, so this release is not held back and shows in the very
	// next update.
	SendX11Key(native, "space", false);
	SendX11Button(native, 1, false);
	window->OnUpdate();
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsKeyReleased(Space));
	EXPECT_FALSE(InputManager::IsKeyDown(Space));
	EXPECT_TRUE(InputManager::IsMouseButtonReleased(0));
}

TEST_F(WindowTest, PositionIsReturnedAsWholeNumbers)
{
	auto window = OpenWindow();
	ASSERT_NE(window, nullptr);
	glfwSetWindowPos(static_cast<GLFWwindow*>(window->GetNativeWindow()), 37, 21);
	// The pair holds floats, but exact comparison works because 37 and 21 have exact float values.
	EXPECT_EQ(window->GetPosition(), std::make_pair(37.0f, 21.0f));
}

TEST_F(WindowTest, TheLastWindowClosedEndsTheWindowLibrary)
{
	auto first = OpenWindow();
	auto second = OpenWindow();
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	first.reset();
	// GLFW returns null here once it is terminated, so a monitor shows that closing the first
	// window left the library running.
	EXPECT_NE(glfwGetPrimaryMonitor(), nullptr) << "one window is still open";
	second.reset();
	// Discards any earlier error, so the code read below can only come from the monitor query
	// after it.
	glfwGetError(nullptr);
	EXPECT_EQ(glfwGetPrimaryMonitor(), nullptr);
	EXPECT_EQ(glfwGetError(nullptr), GLFW_NOT_INITIALIZED);
}

TEST_F(WindowTest, NoGraphicsContextMeansNoWindow)
{
	Testing::LogCapture log(Log::GetCoreLogger());
	// With no renderer chosen, creation has to fail at the graphics context, return null and leave
	// GLFW terminated although no window was ever handed out.
	CurrentRendererAPI = RendererAPIType::None;
	EXPECT_EQ(Window::Create({ "No Context", 320, 200, false, false }), nullptr);
	EXPECT_TRUE(log.Contains("Could not create the graphics context of the window"));
	glfwGetError(nullptr);
	EXPECT_EQ(glfwGetPrimaryMonitor(), nullptr) << "the window library is shut down again";
}

TEST_F(WindowTest, AFailedWindowLibraryStartStopsWithAnError)
{
	Testing::LogCapture log(Log::GetCoreLogger());
	// Copied into a string, since the pointer from getenv may not survive the change to the
	// environment.
	const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
	// This works only while no window is open: glfwInit succeeds at once if the library is already
	// running, and would not look for a display.
	unsetenv("DISPLAY");
	auto window = Window::Create({ "No Display", 320, 200, false, false });
	// Restored before the checks, so a failure cannot leave later tests without their display.
	setenv("DISPLAY", display.c_str(), 1);
	EXPECT_EQ(window, nullptr);
	const auto lines = log.Lines();
	// Matches only the start of the line, because the description after the code is GLFW's own
	// wording.
	EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("GLFW Error (65544): "); }));
	EXPECT_TRUE(log.Contains("Could not initialize GLFW; no window can be created"));
}
