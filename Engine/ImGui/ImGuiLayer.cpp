#include "ImGui/ImGuiLayer.h"

namespace Zelvane {

ImGuiLayer::ImGuiLayer() : Layer("ImGuiLayer") {}
ImGuiLayer::~ImGuiLayer() = default;

void ImGuiLayer::OnAttach() {}
void ImGuiLayer::OnDetach() {}
void ImGuiLayer::OnEvent(Event& event) {}
void ImGuiLayer::Begin() {}
void ImGuiLayer::End() {}

}
