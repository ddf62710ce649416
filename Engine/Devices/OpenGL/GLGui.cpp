/*
 * Hooks the GUI library up to OpenGL and copies a rendered target straight to the window. While
 * the GUI's draw lists are rendered, CopyTargetToScreen runs as a draw callback, turns the
 * command's clip rectangle into window pixels and calls CopyToScreen. That draws with the copy
 * program if it linked and blits otherwise. The program and its empty vertex array are file-wide
 * state, made by InitScreenCopy and freed by ShutdownScreenCopy, both with the context current.
 */
#include "Devices/OpenGL/GLGui.h"
#include "Devices/OpenGL/GLFramebuffer.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

namespace Zelvane {

namespace {
	// The picture at its own size, opaque: the pixels the GUI's image of it would leave, for far
	// less than that textured, blended quad over the window. Its texels one to one, as a nearest
	// blit writes them, but drawn: the software rasteriser compiles far less for it at first use.
	constexpr const char* CopyVertexSource = R"(#version 450
void main()
{
	vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
	gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
	// gl_FragCoord counts from the window's lower-left corner, so the origin is subtracted to get
	// the texel: with the origin at (100, 50), the fragment at (100.5, 50.5) truncates to (100,
	// 50) and fetches texel (0, 0).
	constexpr const char* CopyFragmentSource = R"(#version 450
layout(binding = 0) uniform sampler2D u_Picture;
layout(location = 0) uniform ivec2 u_Origin;
layout(location = 0) out vec4 o_Colour;
void main() { o_Colour = texelFetch(u_Picture, ivec2(gl_FragCoord.xy) - u_Origin, 0); }
)";

	GLuint s_CopyProgram = 0;
	GLuint s_CopyVertexArray = 0;

	GLuint CompileStage(GLenum stage, const char* source)
	{
		const GLuint shader = glCreateShader(stage);
		glShaderSource(shader, 1, &source, nullptr);
		glCompileShader(shader);
		return shader;
	}

	// Zero when the driver refuses it; the copy then takes the blit.
	GLuint LinkCopyProgram()
	{
		const GLuint vertex = CompileStage(GL_VERTEX_SHADER, CopyVertexSource);
		const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, CopyFragmentSource);
		GLuint program = glCreateProgram();
		glAttachShader(program, vertex);
		glAttachShader(program, fragment);
		glLinkProgram(program);
		// An attached shader is only marked for deletion here and goes away with the program, so
		// both can be released before the link result is known.
		glDeleteShader(vertex);
		glDeleteShader(fragment);
		GLint linked = GL_FALSE;
		glGetProgramiv(program, GL_LINK_STATUS, &linked);
		if (!linked)
		{
			glDeleteProgram(program);
			program = 0;
		}
		return program;
	}

	// Draws with the copy program and gives the GUI back end its state back.
	void DrawCopy(const GLFramebuffer& target, GLint x, GLint y, GLsizei width, GLsizei height)
	{
		GLint program = 0, vertexArray = 0, activeTexture = 0, texture = 0, viewport[4] = {};
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
		glGetIntegerv(GL_VIEWPORT, viewport);
		glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
		// Unit 0 is selected before the texture binding is read, so the saved texture is the one
		// on the unit the copy overwrites. The restore below runs in the opposite order for the
		// same reason.
		glActiveTexture(GL_TEXTURE0);
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
		const GLboolean blend = glIsEnabled(GL_BLEND);

		glDisable(GL_BLEND);
		glUseProgram(s_CopyProgram);
		glBindVertexArray(s_CopyVertexArray);
		glBindTexture(GL_TEXTURE_2D, GLuint(target.GetColorAttachmentRendererID(0)));
		glUniform2i(0, x, y);
		glViewport(x, y, width, height);
		// No vertex buffer is read: vertices 0, 1 and 2 give clip positions (-1, -1), (3, -1) and
		// (-1, 3), one triangle that covers the whole viewport. The viewport set above limits it
		// to the picture.
		glDrawArrays(GL_TRIANGLES, 0, 3);

		glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
		glBindTexture(GL_TEXTURE_2D, GLuint(texture));
		glActiveTexture(GLenum(activeTexture));
		glBindVertexArray(GLuint(vertexArray));
		glUseProgram(GLuint(program));
		if (blend)
			glEnable(GL_BLEND);
	}

	void CopyTargetToScreen(const ImDrawList*, const ImDrawCmd* command)
	{
		// The pointer has to be stored as a Framebuffer*, because the void* is cast back to that
		// type before the downcast.
		const auto* target = static_cast<const GLFramebuffer*>(static_cast<const Framebuffer*>(command->UserCallbackData));
		const ImDrawData* drawData = ImGui::GetDrawData();
		if (!target || !drawData)
			return;
		const FramebufferSpecification& size = target->GetSpecification();
		const ImVec2 scale = drawData->FramebufferScale;
		const GLint x = GLint((command->ClipRect.x - drawData->DisplayPos.x) * scale.x);
		const GLint top = GLint((command->ClipRect.y - drawData->DisplayPos.y) * scale.y);
		const GLint screenHeight = GLint(drawData->DisplaySize.y * scale.y);
		// The GUI measures from the top and GL from the bottom. With a screen 720 high, a top of
		// 100 and a picture 400 high, y is 720 - 100 - 400 = 220.
		const GLint y = screenHeight - top - GLint(size.Height);
		const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
		// The scissor test clips draws and blits alike, so a rectangle left by an earlier GUI
		// command could cut the picture.
		glDisable(GL_SCISSOR_TEST);
		CopyToScreen(*target, x, y);
		if (scissor)
			glEnable(GL_SCISSOR_TEST);
	}
}

void CopyToScreen(const GLFramebuffer& target, int x, int y)
{
	const FramebufferSpecification& size = target.GetSpecification();
	if (s_CopyProgram)
	{
		DrawCopy(target, x, y, GLsizei(size.Width), GLsizei(size.Height));
		return;
	}
	glNamedFramebufferReadBuffer(target.GetRendererID(), GL_COLOR_ATTACHMENT0);
	glBlitNamedFramebuffer(target.GetRendererID(), 0, 0, 0, GLint(size.Width), GLint(size.Height), x, y, x + GLint(size.Width),
		y + GLint(size.Height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool InitScreenCopy()
{
	if (!s_CopyProgram)
		s_CopyProgram = LinkCopyProgram();
	if (!s_CopyVertexArray)
		glCreateVertexArrays(1, &s_CopyVertexArray);
	return s_CopyProgram != 0;
}

void ShutdownScreenCopy()
{
	// GL ignores the name 0 in both calls, so this also works when the program was refused.
	// Zeroing the names lets InitScreenCopy build them again.
	glDeleteProgram(s_CopyProgram);
	glDeleteVertexArrays(1, &s_CopyVertexArray);
	s_CopyProgram = 0;
	s_CopyVertexArray = 0;
}

const GuiBackend GLGuiBackend = {
	[](GLFWwindow* window) {
		ImGui_ImplGlfw_InitForOpenGL(window, true);
		ImGui_ImplOpenGL3_Init("#version 410");
		InitScreenCopy();
		return true;
	},
	[] { ImGui_ImplOpenGL3_NewFrame(); },
	[](ImDrawData* drawData) { ImGui_ImplOpenGL3_RenderDrawData(drawData); },
	[] {
		// The copy's objects and the renderer back end go first, before the GLFW back end they
		// were set up after.
		ShutdownScreenCopy();
		ImGui_ImplOpenGL3_Shutdown();
		ImGui_ImplGlfw_Shutdown();
	},
	CopyTargetToScreen,
};

}
