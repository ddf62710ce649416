/*
 * Starts the OpenGL application and checks what its GUI layer sets up: the font registry, the
 * ImGui atlas and the theme colours. Further tests add bad fonts, restart the application and run
 * the main loop through a minimised phase. They rely on ImGui's current context, so they read
 * ImGui state only while an application is alive.
 */
#include "support/LogCapture.h"
#include "OpenGLApplication.h"

#include "Gui/EditorUI.h"
#include "Gui/ImGuiLayer.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "GlfwTestSupport.h"

#include <functional>
#include <vector>

using namespace Zelvane;

namespace {

using GuiLayerTest = OpenGLApplicationTest;

// Counts the code points from first to last, both included, that the font really has. The lookup
// without fallback matters, because the normal one returns a substitute glyph for a missing
// character. The counter is an unsigned int, so it can pass a last of 0xFFFF without wrapping
// round where ImWchar has 16 bits.
int CountGlyphs(const ImFont* font, ImWchar first, ImWchar last)
{
	int count = 0;
	for (unsigned c = first; c <= last; c++)
		if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)))
			count++;
	return count;
}

void ExpectColor(ImGuiCol slot, const ImVec4& expected)
{
	const ImVec4& actual = ImGui::GetStyle().Colors[slot];
	EXPECT_FLOAT_EQ(actual.x, expected.x) << ImGui::GetStyleColorName(slot);
	EXPECT_FLOAT_EQ(actual.y, expected.y) << ImGui::GetStyleColorName(slot);
	EXPECT_FLOAT_EQ(actual.z, expected.z) << ImGui::GetStyleColorName(slot);
	EXPECT_FLOAT_EQ(actual.w, expected.w) << ImGui::GetStyleColorName(slot);
}

}

TEST_F(GuiLayerTest, AttachLoadsTheSixInterfaceFontsWithTheIconsInTheDefault)
{
	// Capturing begins before Start, so messages logged while the layer attaches are seen.
	Testing::LogCapture log(Log::GetCoreLogger());
	Start();
	ASSERT_TRUE(m_Application->IsRunning());
	ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
	for (const std::string& line : log.Lines())
		EXPECT_FALSE(line.starts_with("[EditorUI]") || line.starts_with("[ImGui]")) << line;

	const auto& fonts = EditorUI::GetFonts();
	EXPECT_EQ(fonts.size(), 6u);
	ImFontAtlas* atlas = ImGui::GetIO().Fonts;
	// The bake runs on another thread, so the atlas may be inspected only after this wait.
	EditorUI::WaitForFontAtlas();
	ASSERT_TRUE(atlas->IsBuilt()) << "baked on the worker pool while the application starts";
	// The icon font is merged, so the atlas holds five fonts, in the order they were added.
	ASSERT_EQ(atlas->Fonts.Size, 5);
	const char* names[] = { "Bold", "Large", "Default", "Small", "ExtraSmall" };
	const float sizes[] = { 18.0f, 24.0f, 15.0f, 12.0f, 10.0f };
	for (int i = 0; i < 5; i++)
	{
		EXPECT_EQ(atlas->Fonts[i], EditorUI::GetFont(names[i])) << names[i];
		EXPECT_EQ(atlas->Fonts[i]->FontSize, sizes[i]) << names[i];
	}
	ImFont* defaultFont = EditorUI::GetFont("Default");
	// The merged icon font has a registry entry of its own that points to the default font, which
	// is why six names stand for five atlas fonts.
	EXPECT_EQ(EditorUI::GetFont("FontAwesome"), defaultFont);
	EXPECT_EQ(ImGui::GetIO().FontDefault, defaultFont);

	EXPECT_NE(defaultFont->FindGlyphNoFallback(0xF000), nullptr);
	// The range holds 776 code points; the font need not fill all of them, hence the lower bound
	// of 600.
	EXPECT_GT(CountGlyphs(defaultFont, 0xF000, 0xF307), 600) << "the icon font's glyphs";
	EXPECT_NE(defaultFont->FindGlyphNoFallback('A'), nullptr);
	// The icons were merged into the default font alone, so a small label cannot show them.
	EXPECT_EQ(EditorUI::GetFont("Small")->FindGlyphNoFallback(0xF000), nullptr);
}

TEST_F(GuiLayerTest, AttachConfiguresTheGuiAndItsTheme)
{
	Start();
	const ImGuiIO& io = ImGui::GetIO();
	EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
	EXPECT_TRUE(io.ConfigWindowsMoveFromTitleBarOnly);

	// These three shades are shared by groups of slots, so one changed shade shows up as several
	// failures.
	const ImVec4 base(0.2f, 0.205f, 0.21f, 1.0f);
	const ImVec4 hovered(0.3f, 0.305f, 0.31f, 1.0f);
	const ImVec4 active(0.15f, 0.1505f, 0.151f, 1.0f);
	ExpectColor(ImGuiCol_WindowBg, ImVec4(0.1f, 0.105f, 0.11f, 1.0f));
	for (ImGuiCol slot : { ImGuiCol_Header, ImGuiCol_Button, ImGuiCol_FrameBg, ImGuiCol_TabUnfocusedActive })
		ExpectColor(slot, base);
	for (ImGuiCol slot : { ImGuiCol_HeaderHovered, ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered })
		ExpectColor(slot, hovered);
	for (ImGuiCol slot : { ImGuiCol_HeaderActive, ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive, ImGuiCol_Tab,
			 ImGuiCol_TabUnfocused, ImGuiCol_TitleBg, ImGuiCol_TitleBgActive, ImGuiCol_TitleBgCollapsed })
		ExpectColor(slot, active);
	ExpectColor(ImGuiCol_TabHovered, ImVec4(0.38f, 0.3805f, 0.381f, 1.0f));
	ExpectColor(ImGuiCol_TabActive, ImVec4(0.28f, 0.2805f, 0.281f, 1.0f));
}

TEST_F(GuiLayerTest, AFontNameAddedTwiceIsRefusedWithAWarning)
{
	Start();
	// Captured after Start, so only the messages of the second AddFont count.
	Testing::LogCapture log(Log::GetCoreLogger());
	ImFont* small = EditorUI::GetFont("Small");
	EditorUI::AddFont({ "Small", "Assets/Fonts/Roboto/Roboto-Bold.ttf", 30.0f });
	EXPECT_TRUE(log.Contains("[EditorUI] Tried to add a font with name 'Small' but that name already exists!"));
	EXPECT_EQ(EditorUI::GetFonts().size(), 6u);
	// The first font stays registered, and the atlas size below shows that the refused one was not
	// loaded either.
	EXPECT_EQ(EditorUI::GetFont("Small"), small);
	EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 5);
}

TEST_F(GuiLayerTest, AMissingFontFileIsReportedAndNotRecorded)
{
	Start();
	Testing::LogCapture log(Log::GetCoreLogger());
	EditorUI::AddFont({ "Missing", "Assets/Fonts/none.ttf", 14.0f });
	EXPECT_TRUE(log.Contains("[EditorUI] Could not load the font 'Missing' from 'Assets/Fonts/none.ttf'"));
	// An unknown name gives null, so a failed load leaves no entry behind.
	EXPECT_EQ(EditorUI::GetFont("Missing"), nullptr);
	EXPECT_EQ(EditorUI::GetFonts().size(), 6u);
}

TEST_F(GuiLayerTest, ASecondAttachStartsWithAFreshFontRegistry)
{
	Start();
	// Ends the first application before the second starts; the registry must be empty in between,
	// or it would keep pointers to fonts of a destroyed context.
	m_Application.reset();
	EXPECT_TRUE(EditorUI::GetFonts().empty()) << "the fonts went with the GUI context";
	Start();
	EXPECT_EQ(EditorUI::GetFonts().size(), 6u);
	EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 5);
}

namespace {

// Records each frame's update and GUI step; the frame script runs first in every pass,
// minimised or not.
class FrameProbe : public Layer
{
public:
	void OnUpdate(Timestep ts) override { Updates++; }
	// Stores ImGui's own frame number, which shows whether any GUI frame was started in between.
	void OnImGuiRender() override { GuiFrames.push_back(ImGui::GetFrameCount()); }

	int Updates = 0;
	std::vector<int> GuiFrames;
};

}

TEST_F(GuiLayerTest, MinimisedFramesSkipTheGuiFrame)
{
	Application& app = Start();
	// The probe is read after Run returns, so it must still be alive then; the application stays
	// up until the fixture ends.
	auto* probe = new FrameProbe();
	app.PushLayer(probe);
	auto* window = static_cast<GLFWwindow*>(app.GetWindow().GetNativeWindow());

	int pass = 0;
	std::vector<bool> minimised;
	std::vector<int> guiFrameCountWhileMinimised;
	// The script queues itself again at its end and so runs once per pass. It captures locals by
	// reference, which holds because Run returns before they go out of scope.
	std::function<void()> script = [&] {
		// A size of 0x0 counts as minimised at once, so passes 2, 3 and 4 record true, and pass 5
		// records false again after the resize.
		if (pass == 2)
			FireInstalledCallback(window, glfwSetWindowSizeCallback, 0, 0);
		if (pass == 5)
			FireInstalledCallback(window, glfwSetWindowSizeCallback, 800, 600);
		// The pass that asks to close still runs to its end, so eight passes are recorded, 0 to 7.
		if (pass == 7)
			app.Close();
		minimised.push_back(app.IsMinimized());
		if (app.IsMinimized())
			guiFrameCountWhileMinimised.push_back(ImGui::GetFrameCount());
		pass++;
		app.ScheduleOnMainThread(script);
	};
	app.ScheduleOnMainThread(script);
	app.Run();

	EXPECT_EQ(minimised, (std::vector<bool> { false, false, true, true, true, false, false, false }));
	EXPECT_EQ(app.GetWindow().GetSize(), std::make_pair(800u, 600u));
	// Eight passes less the three minimised ones leave five updates.
	EXPECT_EQ(probe->Updates, 5);
	// Frames 1 and 2, none while minimised, then fresh frames 3 to 5.
	EXPECT_EQ(probe->GuiFrames, (std::vector<int> { 1, 2, 3, 4, 5 }));
	// The counter rests at 2 through all three minimised passes, so no GUI frame was begun and
	// dropped.
	EXPECT_EQ(guiFrameCountWhileMinimised, (std::vector<int> { 2, 2, 2 }));
}
