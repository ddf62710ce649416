/*
 * Supplies the back end's table of conventions and forwards the basic renderer calls to GL. The
 * methods keep no state of their own; everything they set lives in the current context, so one
 * must be current before Init.
 */
#include "Devices/OpenGL/GLRendererAPI.h"
#include "Devices/OpenGL/GLGui.h"

#include <epoxy/gl.h>

namespace Zelvane {

// One context, current on the main thread only: textures are made there.
const RendererCapabilities GLRendererAPI::Capabilities = {
	.HasDevice = true,
	.MeshFrontFace = FrontFace::CounterClockwise,
	.DepthRangeMinusOneToOne = true,
	.RemapsClipSpace = false,
	.TargetRowZeroIsTop = false,
	.CreatesTexturesOnWorkers = false,
	.RebuildSamplers = nullptr,
	.Gui = &GLGuiBackend,
};

// Gives a starting state only: GLPipeline::Bind later changes the same blend, depth and line
// smoothing switches.
void GLRendererAPI::Init()
{
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_LINE_SMOOTH);
}

void GLRendererAPI::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
	glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void GLRendererAPI::SetClearColor(const glm::vec4& color)
{
	glClearColor(color.r, color.g, color.b, color.a);
}

void GLRendererAPI::Clear()
{
	// Clears whatever framebuffer is bound for drawing.
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLRendererAPI::SetLineWidth(float width)
{
	glLineWidth(width);
}

}
