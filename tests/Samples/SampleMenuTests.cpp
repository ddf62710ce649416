#include "SamplePack.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/X11Support.h"

#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Scene/Components.h"
#include "Scene/Entity.h"
#include "Scene/Scene.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/RendererAPI.h"
#include "Scripting/ScriptEngine.h"
#include "Scripting/ScriptInstance.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Zelvane;
using Zelvane::Testing::ExpectNoErrors;
using Zelvane::Testing::FrameDriver;
using Zelvane::Testing::LogCapture;

namespace {

	using SampleMenu = Zelvane::Testing::ScratchFolderTest;

	// In a UTF-8 locale, so that the tool reads typed text as UTF-8 whatever the test's locale is.
	bool XDoTool(const std::string& arguments) { return std::system(("LC_ALL=C.UTF-8 xdotool " + arguments).c_str()) == 0; }

	glm::vec2 Centre(const glm::vec4& screenRect) { return glm::vec2(screenRect.x + screenRect.z * 0.5f, screenRect.y + screenRect.w * 0.5f); }

	// Each step acts once, then waits for what the X server's events lead to: the machine is loaded
	// and events reach the window when they reach it.
	struct Step
	{
		std::function<void()> Act;
		std::function<bool()> Done;
	};

	// Walks the steps one frame at a time; true once every step is done.
	class StepRunner
	{
	public:
		explicit StepRunner(const std::vector<Step>& steps) : m_Steps(steps) {}
		bool Advance()
		{
			if (m_Current < m_Steps.size() && !m_Acted)
			{
				m_Steps[m_Current].Act();
				m_Acted = true;
			}
			else if (m_Current < m_Steps.size() && m_Steps[m_Current].Done())
			{
				++m_Current;
				m_Acted = false;
			}
			return m_Current == m_Steps.size();
		}
		size_t StepsDone() const { return m_Current; }

	private:
		const std::vector<Step>& m_Steps;
		size_t m_Current = 0;
		bool m_Acted = false;
	};

	// The picture the player shows, scene and overlay, read at view coordinates from the top left.
	class ViewPixels
	{
	public:
		explicit ViewPixels(Framebuffer& view) : m_View(view) {}
		glm::vec4 At(const glm::vec2& inView) const
		{
			const int height = int(m_View.GetSpecification().Height);
			return m_View.ReadPixelFloat(0, int(inView.x), height - 1 - int(inView.y));
		}
		// Every pixel of a rectangle, row by row.
		std::vector<glm::vec4> Rect(const glm::vec4& screenRect) const
		{
			std::vector<glm::vec4> pixels;
			for (int y = int(screenRect.y); y < int(screenRect.y + screenRect.w); ++y)
				for (int x = int(screenRect.x); x < int(screenRect.x + screenRect.z); ++x)
					pixels.push_back(At({ float(x), float(y) }));
			return pixels;
		}

	private:
		Framebuffer& m_View;
	};

	// The colour the menu's scene file gives each dropdown item.
	bool IsItemColour(const glm::vec4& c)
	{
		return std::abs(c.r - 0.3f) < 0.06f && std::abs(c.g - 0.45f) < 0.06f && std::abs(c.b - 0.8f) < 0.06f;
	}

	size_t CountDiffering(const std::vector<glm::vec4>& a, const std::vector<glm::vec4>& b)
	{
		size_t count = 0;
		for (size_t i = 0; i < a.size() && i < b.size(); ++i)
			if (glm::length(glm::vec3(a[i]) - glm::vec3(b[i])) > 0.3f)
				++count;
		return count;
	}
}

// The sample's overlay menu played with the X server's own pointer: xdotool moves it over the
// player's window and presses and releases its left button a few frames apart, so the position
// and the button reach the UI pass through the window library like a user's. The button calls its
// listener once; the dropdown opens with its three items drawn, and the second item picks "Run",
// which the script hears and the closed dropdown's label shows.
TEST_F(SampleMenu, XPointerClicksPressTheButtonAndPickADropdownOption)
{
	ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing: scripts/install-deps.sh installs it";
	// A screen of its own: the pointer goes to the topmost window under it, and other tests'
	// windows would cover the player's.
	PrivateXServer server(1600, 900);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample("-OpenGL");
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	ASSERT_TRUE(layer.GetActiveScene()) << "the start scene loaded";
	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	glfwSetWindowSize(window, 480, 300);
	const std::string target = "--window " + std::to_string(X11WindowId(window)) + " ";

	// Window pixel = view pixel + offset: the view sits inside the player's frame.
	const glm::vec2 probe(40.0f, 40.0f);
	glm::vec2 offset(0.0f);
	bool moved = true;
	glm::vec2 aim(-100.0f);
	auto moveTo = [&](const glm::vec2& inView) {
		aim = inView;
		const glm::vec2 at = inView + offset;
		moved = moved && XDoTool("mousemove " + target + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)));
	};
	auto press = [&](bool down) { moved = moved && XDoTool(std::string(down ? "mousedown" : "mouseup") + " 1"); };
	auto scene = [&]() -> Scene& { return *layer.GetActiveScene(); };
	auto rectOf = [&](const char* name) {
		const Entity entity = scene().GetEntityByName(name);
		return entity ? entity.GetComponent<RectTransformComponent>().ScreenRect : glm::vec4(-1.0f);
	};
	auto uuidOf = [&](const char* name) { return uint64_t(scene().GetEntityByName(name).GetUUID()); };
	auto speed = [&]() -> UIDropdownComponent& { return scene().GetEntityByName("Speed").GetComponent<UIDropdownComponent>(); };
	auto pointerOnAim = [&] { return glm::length(scene().UI.Pointer.Position - aim) < 1.5f; };

	bool expandedBeforeClick = true, expandedAfter = true, popupActiveAfter = true;
	int valueAfter = -1;
	std::string labelAfter;
	size_t itemsOpen = 0, itemsDrawnOpen = 0, itemsDrawnClosedAfter = 0;
	std::vector<glm::vec4> itemRects;
	std::vector<UUID> items;
	std::vector<glm::vec4> labelBefore, labelShown;
	float speedAfter = 0.0f;
	auto itemsDrawn = [&] {
		const ViewPixels view(*layer.GetPostFramebuffer());
		size_t drawn = 0;
		// Left of the centred text, inside each item.
		for (const glm::vec4& rect : itemRects)
			drawn += IsItemColour(view.At({ rect.x + 6.0f, rect.y + rect.w * 0.5f })) ? 1 : 0;
		return drawn;
	};

	int waited = 0;
	auto settled = [&] { return ++waited > 3; };
	glm::vec2 pointerBefore(0.0f);
	const std::vector<Step> steps = {
		{ [&] { pointerBefore = scene().UI.Pointer.Position; moveTo(probe); }, [&] { return scene().UI.Pointer.Position != pointerBefore; } },
		{ [&] { waited = 0; },
			[&] {
				if (!settled())
					return false;
				offset = probe - scene().UI.Pointer.Position;
				return true;
			} },
		{ [&] { moveTo(Centre(rectOf("Chime Button"))); }, pointerOnAim },
		{ [&] { press(true); }, [&] { return scene().UI.PressedEntity == uuidOf("Chime Button"); } },
		{ [&] { press(false); }, [&] { return scene().UI.PressedEntity == 0; } },
		{ [&] {
			 expandedBeforeClick = speed().Expanded;
			 labelBefore = ViewPixels(*layer.GetPostFramebuffer()).Rect(rectOf("Speed Label"));
			 moveTo(Centre(rectOf("Speed")));
		 },
			pointerOnAim },
		{ [&] { press(true); }, [&] { return scene().UI.PressedEntity == uuidOf("Speed"); } },
		{ [&] { press(false); }, [&] { return speed().Expanded; } },
		{ [&] { waited = 0; }, settled },
		{ [&] {
			 items = speed().ItemEntities;
			 itemsOpen = items.size();
			 for (UUID item : items)
				 itemRects.push_back(scene().GetEntityByUUID(item).GetComponent<RectTransformComponent>().ScreenRect);
			 itemsDrawnOpen = itemsDrawn();
			 moveTo(itemRects.size() == 3 ? Centre(itemRects[1]) : glm::vec2(-100.0f));
		 },
			pointerOnAim },
		{ [&] { press(true); }, [&] { return items.size() == 3 && scene().UI.PressedEntity == uint64_t(items[1]); } },
		{ [&] { press(false); }, [&] { return !speed().Expanded; } },
		{ [&] { waited = 0; }, settled },
	};
	StepRunner runner(steps);
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame < 10)
			return;
		if (runner.Advance())
		{
			const UIDropdownComponent& dropdown = speed();
			valueAfter = dropdown.Value;
			expandedAfter = dropdown.Expanded;
			popupActiveAfter = scene().GetEntityByName("Speed Options").GetComponent<IDComponent>().Active;
			labelAfter = scene().GetEntityByName("Speed Label").GetComponent<UITextComponent>().Text;
			itemsDrawnClosedAfter = itemsDrawn();
			labelShown = ViewPixels(*layer.GetPostFramebuffer()).Rect(rectOf("Speed Label"));
			if (const Ref<ScriptInstance> player = ScriptEngine::GetEntityScriptInstance(scene().GetEntityByName("Player").GetUUID(), "Sample.Player"))
				player->GetManagedObject().GetFieldValueRaw("Speed", &speedAfter);
			application->Close();
		}
		else if (frame == 1500)
			application->Close();
	}));
	application->Run();

	EXPECT_TRUE(moved) << "xdotool moved the pointer and pressed its button";
	EXPECT_EQ(runner.StepsDone(), steps.size()) << "the pointer's steps all took effect";
	EXPECT_EQ(log.Count("Chime button clicked"), 1u) << "the button's listener ran once";
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Chime button clicked 1"));
	EXPECT_FALSE(expandedBeforeClick) << "a click on the dropdown opened it";
	EXPECT_EQ(itemsOpen, 3u);
	EXPECT_EQ(itemsDrawnOpen, 3u) << "its three items are drawn";
	EXPECT_EQ(valueAfter, 1) << "the second item picked";
	EXPECT_FALSE(expandedAfter) << "and the popup closed";
	EXPECT_FALSE(popupActiveAfter);
	EXPECT_EQ(itemsDrawnClosedAfter, 0u) << "nothing of the items is drawn once closed";
	EXPECT_EQ(labelAfter, "Run");
	ASSERT_EQ(labelBefore.size(), labelShown.size());
	EXPECT_GT(CountDiffering(labelBefore, labelShown), 10u) << "the label's picture changed from Walk to Run";
	EXPECT_EQ(log.Count("Speed Run (1)"), 1u) << "OnDropdownChanged heard 1 once";
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Speed Run (1)"));
	EXPECT_EQ(speedAfter, 8.0f) << "the script set the player's speed";

	application.reset();
	CurrentRendererAPI = previousAPI;
	ExpectNoErrors(log);
}

// The menu's name field typed into with the X server's own keyboard: a click gives it the focus,
// xdotool types "héllo" (the é through a key the tool maps for it, as an input method would hand
// over a character), then presses BackSpace and Return. Each change reaches the script's
// OnInputChanged with the field's text, and Return its OnInputSubmit with "héll".
TEST_F(SampleMenu, XKeyboardTypesIntoTheNameFieldAndReturnSubmitsIt)
{
	ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing: scripts/install-deps.sh installs it";
	PrivateXServer server(1600, 900);
	ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
	// A French keyboard, which has a key for é, as its user would type it.
	ASSERT_EQ(std::system("setxkbmap fr"), 0) << "setxkbmap is missing: scripts/install-deps.sh installs it";
	LogCapture log;
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample("-OpenGL");
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	ASSERT_TRUE(layer.GetActiveScene()) << "the start scene loaded";
	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	glfwSetWindowSize(window, 480, 300);
	const std::string target = "--window " + std::to_string(X11WindowId(window)) + " ";

	auto scene = [&]() -> Scene& { return *layer.GetActiveScene(); };
	auto field = [&]() -> UIInputFieldComponent& { return scene().GetEntityByName("Name Field").GetComponent<UIInputFieldComponent>(); };
	const std::string typed = "h\xC3\xA9llo", kept = "h\xC3\xA9ll";
	bool sent = true;
	auto run = [&](const std::string& arguments) { sent = sent && XDoTool(arguments); };
	const glm::vec2 probe(40.0f, 40.0f);
	glm::vec2 offset(0.0f), aim(-100.0f), pointerBefore(0.0f);
	int waited = 0;
	const std::vector<Step> steps = {
		{ [&] { pointerBefore = scene().UI.Pointer.Position; run("mousemove " + target + "40 40"); },
			[&] { return scene().UI.Pointer.Position != pointerBefore; } },
		{ [&] { waited = 0; },
			[&] {
				if (++waited <= 3)
					return false;
				offset = probe - scene().UI.Pointer.Position;
				return true;
			} },
		{ [&] {
			 const glm::vec4 rect = scene().GetEntityByName("Name Field").GetComponent<RectTransformComponent>().ScreenRect;
			 aim = Centre(rect);
			 const glm::vec2 at = aim + offset;
			 run("mousemove " + target + std::to_string(int(at.x)) + " " + std::to_string(int(at.y)));
		 },
			[&] { return glm::length(scene().UI.Pointer.Position - aim) < 1.5f; } },
		{ [&] { run("click 1"); }, [&] { return field().IsFocused; } },
		{ [&] { run("type --delay 40 '" + typed + "'"); }, [&] { return field().Text == typed; } },
		{ [&] { run("key BackSpace"); }, [&] { return field().Text == kept; } },
		{ [&] { run("key Return"); }, [&] { return log.Count("Name submitted") > 0; } },
	};
	StepRunner runner(steps);
	std::string textAfter, shownAfter;
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame < 10)
			return;
		if (runner.Advance())
		{
			textAfter = field().Text;
			shownAfter = scene().GetEntityByName("Name Field").GetComponent<UITextComponent>().Text;
			application->Close();
		}
		else if (frame == 1500)
			application->Close();
	}));
	application->Run();

	EXPECT_TRUE(sent) << "xdotool moved the pointer, clicked and typed";
	EXPECT_EQ(runner.StepsDone(), steps.size()) << "the steps all took effect";
	EXPECT_EQ(textAfter, kept);
	EXPECT_EQ(shownAfter, kept) << "the field's text element shows it";
	const std::vector<std::string> changes = { "h", "h\xC3\xA9", "h\xC3\xA9l", "h\xC3\xA9ll", typed, kept };
	EXPECT_EQ(log.Count("Name changed to"), changes.size()) << "one call per change";
	for (const std::string& text : changes)
		EXPECT_TRUE(log.Contains(spdlog::level::trace, "Name changed to '" + text + "'")) << text;
	EXPECT_EQ(log.Count("Name submitted"), 1u);
	EXPECT_TRUE(log.Contains(spdlog::level::trace, "Name submitted: '" + kept + "'"));

	application.reset();
	CurrentRendererAPI = previousAPI;
	ExpectNoErrors(log);
}
