#include "Devices/OpenGL/GLGui.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

namespace Zelvane {

const GuiBackend GLGuiBackend = {
	[](GLFWwindow* window) {
		ImGui_ImplGlfw_InitForOpenGL(window, true);
		ImGui_ImplOpenGL3_Init("#version 410");
		return true;
	},
	[] { ImGui_ImplOpenGL3_NewFrame(); },
	[](ImDrawData* drawData) { ImGui_ImplOpenGL3_RenderDrawData(drawData); },
	[] {
		ImGui_ImplOpenGL3_Shutdown();
		ImGui_ImplGlfw_Shutdown();
	},
};

}
