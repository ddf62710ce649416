#include "Devices/OpenGL/GLGui.h"
#include "Devices/OpenGL/GLFramebuffer.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

namespace Zelvane {

namespace {
	// A blit instead of a textured, blended quad over the window: the software rasteriser pays far
	// less for it. Opaque picture at its own size: the same pixels as the image would leave.
	void CopyTargetToScreen(const ImDrawList*, const ImDrawCmd* command)
	{
		const auto* target = static_cast<const GLFramebuffer*>(static_cast<const Framebuffer*>(command->UserCallbackData));
		const ImDrawData* drawData = ImGui::GetDrawData();
		if (!target || !drawData)
			return;
		const FramebufferSpecification& size = target->GetSpecification();
		const ImVec2 scale = drawData->FramebufferScale;
		const GLint x = GLint((command->ClipRect.x - drawData->DisplayPos.x) * scale.x);
		const GLint top = GLint((command->ClipRect.y - drawData->DisplayPos.y) * scale.y);
		const GLint screenHeight = GLint(drawData->DisplaySize.y * scale.y);
		const GLint y = screenHeight - top - GLint(size.Height);
		const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
		glDisable(GL_SCISSOR_TEST);
		glNamedFramebufferReadBuffer(target->GetRendererID(), GL_COLOR_ATTACHMENT0);
		glBlitNamedFramebuffer(target->GetRendererID(), 0, 0, 0, GLint(size.Width), GLint(size.Height), x, y, x + GLint(size.Width),
			y + GLint(size.Height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
		if (scissor)
			glEnable(GL_SCISSOR_TEST);
	}
}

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
	CopyTargetToScreen,
};

}
