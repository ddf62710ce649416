/*
 * Sets up the renderers for pixel tests and records one complete frame into three offscreen
 * targets. The files the renderers load are copied first, then a RuntimeTargets is built, and
 * RecordRuntimeFrame fills it for a scene. Opaque drawing goes to Viewport, transparency to OIT,
 * and the tone map reads both to write Post, so the passes must run in that order.
 */
#include "Renderer3D/RuntimeFramePixels.h"

#include "Scene/Scene.h"
#include "SceneDrawing/SceneRenderer.h"
#include "Renderer2D/Renderer2D.h"
#include "Renderer3D/Renderer3D.h"

#include <glm/glm.hpp>

#include <filesystem>
#include <vector>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	Ref<RenderPass> Pass(const Ref<Framebuffer>& target, const glm::vec4& clear, bool clearDepth, std::vector<glm::vec4> clears)
	{
		RenderPassSpecification specification;
		specification.TargetFramebuffer = target;
		specification.ClearColor = clear;
		specification.ClearDepthAttachment = clearDepth;
		specification.AttachmentClearColors = std::move(clears);
		return RenderPass::Create(specification);
	}
}

void InitPixelRenderers()
{
	namespace fs = std::filesystem;
	// The paths are relative, so the working folder must already be the test's own.
	fs::create_directories("Assets/Fonts/DejaVu");
	fs::copy(ZV_ENGINE_SHADERS, "Assets/Shaders", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
	fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Assets/Fonts/DejaVu/DejaVuSans.ttf", fs::copy_options::overwrite_existing);
	Renderer2D::Init();
	Renderer3D::Init();
}

void ShutdownPixelRenderers()
{
	// Shuts down in the reverse order of starting.
	Renderer3D::Shutdown();
	Renderer2D::Shutdown();
}

// The passes are built from the framebuffers, which is why those are declared first in the struct.
RuntimeTargets::RuntimeTargets(uint32_t size)
	: Viewport(Framebuffer::Create({ size, size, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } })),
	  Post(Framebuffer::Create({ size, size, { F::RGBA16F, F::RED_INTEGER } })),
	  OIT(Framebuffer::Create({ size, size, { F::RGBA16F, F::RGBA16F, F::RED_INTEGER } })),
	  ViewportPass(Pass(Viewport, glm::vec4(glm::vec3(RuntimeClearGrey), 1.0f), true, {})),
	  PostPass(Pass(Post, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), true, {})),
	  OITPass(Pass(OIT, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), false, { glm::vec4(0.0f), glm::vec4(1.0f) }))
{
}

RuntimeTargets::~RuntimeTargets()
{
	Renderer3D::SetViewportTarget(nullptr);
}

void RecordRuntimeFrame(Scene& scene, RuntimeTargets& targets)
{
	glm::mat4 viewProjection;
	// Without a primary camera there is no matrix to fit shadows to, and the step is skipped.
	if (scene.GetPrimaryCameraViewProjection(viewProjection))
		SceneRenderer::RenderShadowMaps(scene, viewProjection);
	const FramebufferSpecification& size = targets.Viewport->GetSpecification();
	SceneRenderer::RenderToRenderTextures(scene, targets.Commands, size.Width, size.Height);

	targets.Commands->BeginRenderPass(targets.ViewportPass);
	// The integer attachment is set to -1 separately, inside the pass.
	targets.Viewport->ClearAttachment(1, -1);
	SceneRenderer::OnRenderRuntime(scene);
	targets.Commands->EndRenderPass();

	// Handed over only after the viewport pass has ended.
	Renderer3D::SetViewportTarget(targets.Viewport);
	targets.Commands->BeginRenderPass(targets.OITPass);
	targets.OIT->ClearAttachment(2, -1);
	SceneRenderer::RenderTransparent(scene);
	targets.Commands->EndRenderPass();

	Renderer3D::RenderBloom(targets.Viewport);
	targets.Commands->BeginRenderPass(targets.PostPass);
	Renderer3D::DrawTonemap(targets.Viewport, targets.OIT, false, true);
	targets.Commands->EndRenderPass();
}

}
