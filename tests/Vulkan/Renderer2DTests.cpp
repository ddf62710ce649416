/*
 * Draws one quad through the 2D renderer into a 16x16 offscreen framebuffer, then reads back its
 * colour and its entity id. The shaders are copied into the scratch folder before the renderer
 * starts, and the framebuffer is read after the frame has been submitted.
 */
#include "VulkanTestSupport.h"

#include "Renderer/CommandBuffer.h"
#include "Renderer/Renderer2D.h"
#include "Renderer/Renderer2DData.h"
#include "Renderer/RenderPass.h"

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;
	class VulkanRenderer2DTest : public VulkanTest {};
}

// The 2D renderer's own shaders and batches on this back end: a quad over a cleared target,
// with its entity id beside it.
TEST_F(VulkanRenderer2DTest, ColouredQuadWithItsEntityId)
{
	namespace fs = std::filesystem;
	fs::create_directories("Assets/Shaders");
	for (const char* name : { "Renderer2D_Quad.glsl", "Renderer2D_Circle.glsl", "Renderer2D_Line.glsl", "Renderer2D_Font.glsl" })
		fs::copy_file(fs::path(ZV_ENGINE_SHADERS) / name, fs::path("Assets/Shaders") / name);
	Renderer2D::Init();
	ASSERT_TRUE(Renderer2D::GetData().QuadShader->Compiled);

	const Ref<Framebuffer> target = Framebuffer::Create({ 16, 16, { F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
	RenderPassSpecification specification;
	specification.TargetFramebuffer = target;
	// One colour is given for the first attachment; the id attachment's background is checked
	// below to be -1.
	specification.AttachmentClearColors = { glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) };
	const Ref<RenderPass> pass = RenderPass::Create(specification);
	const Ref<CommandBuffer> commands = CommandBuffer::Create();
	ASSERT_TRUE(RunFrame([&] {
		commands->BeginRenderPass(pass);
		Renderer2D::SetDepthTest(false);
		// The projection maps one unit to one pixel of the target.
		Renderer2D::BeginScene(glm::ortho(0.0f, 16.0f, 0.0f, 16.0f, -1.0f, 1.0f));
		// The scale applies first, so the move to (4, 4) is not itself multiplied by 4.
		Renderer2D::DrawQuad(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 4.0f, 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(4.0f)),
			glm::vec4(1.0f, 0.5f, 0.0f, 1.0f), 7);
		Renderer2D::EndScene();
		commands->EndRenderPass();
	}));
	// 0.5 and 1.0 are exact in a 16-bit float, so exact comparison works.
	EXPECT_EQ(target->ReadPixelFloat(0, 4, 4), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
	EXPECT_EQ(target->ReadPixel(1, 4, 4), 7);
	EXPECT_EQ(target->ReadPixel(1, 12, 12), -1);
	Renderer2D::Shutdown();
}

}
