#include "Gui/ImGuiLayer.h"
#include "Core/Log.h"
#include "Gui/EditorUI.h"
#include "Renderer/RendererCapabilities.h"
#include "Window/Window.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <imgui.h>

namespace Zelvane {

namespace {

	// Set while the window and renderer back ends run.
	bool s_BackendsReady = false;
	// The renderer back end that runs.
	const GuiBackend* s_Backend = nullptr;
	// The attached layer's window, for the static frame calls.
	const Window* s_Window = nullptr;

	constexpr ImWchar s_IconGlyphRanges[] = { 0xF000, 0xF307, 0 };

	void AddInterfaceFonts()
	{
		const std::string roboto = "Assets/Fonts/Roboto/";
		EditorUI::AddFont({ "Bold", roboto + "Roboto-Bold.ttf", 18.0f });
		EditorUI::AddFont({ "Large", roboto + "Roboto-Regular.ttf", 24.0f });
		EditorUI::AddFont({ "Default", roboto + "Roboto-SemiMedium.ttf", 15.0f }, true);
		EditorUI::AddFont({ "FontAwesome", "Assets/Fonts/FontAwesome/fontawesome-webfont.ttf", 16.0f, s_IconGlyphRanges, true });
		EditorUI::AddFont({ "Small", roboto + "Roboto-SemiMedium.ttf", 12.0f });
		EditorUI::AddFont({ "ExtraSmall", roboto + "Roboto-SemiMedium.ttf", 10.0f });
	}

}

ImGuiLayer::ImGuiLayer(Window& window) : Layer("ImGuiLayer"), m_Window(window) {}
ImGuiLayer::~ImGuiLayer() = default;

void ImGuiLayer::OnAttach()
{
	IMGUI_CHECKVERSION();
	ImGui::CreateContext();

	// This GUI library version has no docking or multi-viewport support.
	ImGuiIO& io = ImGui::GetIO();
	io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
	io.ConfigWindowsMoveFromTitleBarOnly = true;

	AddInterfaceFonts();

	ImGui::StyleColorsDark();
	SetThemeColors();

	s_Window = &m_Window;
	auto* window = static_cast<GLFWwindow*>(m_Window.GetNativeWindow());
	if (!window)
	{
		ZV_CORE_ERROR("[ImGui] The application has no native window; the GUI is not drawn");
		return;
	}
	s_Backend = GetRendererCapabilities().Gui;
	if (!s_Backend)
	{
		ZV_CORE_ERROR("[ImGui] The renderer API has no device to draw on; the GUI is not drawn");
		return;
	}
	s_BackendsReady = s_Backend->Init(window);
	// The back ends make the font texture at the first frame; the game starts meanwhile.
	EditorUI::BakeFontAtlasInBackground();
}

void ImGuiLayer::OnDetach()
{
	// The back ends' shutdown resets the atlas's texture.
	EditorUI::WaitForFontAtlas();
	if (s_BackendsReady)
		s_Backend->Shutdown();
	s_BackendsReady = false;
	s_Window = nullptr;
	// The fonts belong to the context's atlas.
	EditorUI::ClearFonts();
	ImGui::DestroyContext();
}

void ImGuiLayer::OnEvent(Event& event) {}

void ImGuiLayer::Begin()
{
	if (!s_BackendsReady)
		return;
	EditorUI::WaitForFontAtlas();
	s_Backend->NewFrame();
	ImGui_ImplGlfw_NewFrame();
	ImGui::NewFrame();
}

void ImGuiLayer::End()
{
	if (!s_BackendsReady)
		return;
	ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(s_Window->GetWidth()), static_cast<float>(s_Window->GetHeight()));
	ImGui::Render();
	s_Backend->Render(ImGui::GetDrawData());
}

void ImGuiLayer::SetThemeColors()
{
	ImVec4* colors = ImGui::GetStyle().Colors;
	const ImVec4 base(0.2f, 0.205f, 0.21f, 1.0f);
	const ImVec4 hovered(0.3f, 0.305f, 0.31f, 1.0f);
	const ImVec4 active(0.15f, 0.1505f, 0.151f, 1.0f);

	colors[ImGuiCol_WindowBg] = ImVec4(0.1f, 0.105f, 0.11f, 1.0f);

	colors[ImGuiCol_Header] = base;
	colors[ImGuiCol_HeaderHovered] = hovered;
	colors[ImGuiCol_HeaderActive] = active;

	colors[ImGuiCol_Button] = base;
	colors[ImGuiCol_ButtonHovered] = hovered;
	colors[ImGuiCol_ButtonActive] = active;

	colors[ImGuiCol_FrameBg] = base;
	colors[ImGuiCol_FrameBgHovered] = hovered;
	colors[ImGuiCol_FrameBgActive] = active;

	// This library version names the selected tab "active" and the dimmed tabs "unfocused".
	colors[ImGuiCol_Tab] = active;
	colors[ImGuiCol_TabHovered] = ImVec4(0.38f, 0.3805f, 0.381f, 1.0f);
	colors[ImGuiCol_TabActive] = ImVec4(0.28f, 0.2805f, 0.281f, 1.0f);
	colors[ImGuiCol_TabUnfocused] = active;
	colors[ImGuiCol_TabUnfocusedActive] = base;

	colors[ImGuiCol_TitleBg] = active;
	colors[ImGuiCol_TitleBgActive] = active;
	colors[ImGuiCol_TitleBgCollapsed] = active;
}

}
