/*
 * Tests the renderer front end where no device is needed: the queues of delayed release tasks,
 * what the factories return for each API, and the arithmetic of vertex layouts. SubmitResourceFree
 * puts a task in the slot of the current frame; BeginFrame steps to the next of three slots and
 * runs what waits there. The frame index is static and carries over from test to test, so a queue
 * test either moves to a known index first or works from any index. The factory tests select an
 * API with a scoped object before they call.
 */
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/Framebuffer.h"
#include "Renderer/GraphicsContext.h"
#include "Renderer/Pipeline.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "support/ScopedRendererAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zelvane {

namespace {
	// Steps until the index matches, and takes no step if it already does. Each step also runs the
	// tasks waiting in the slot it enters. The index must be 0, 1 or 2, or the loop never ends.
	void AdvanceTo(uint32_t frameIndex)
	{
		while (Renderer::GetCurrentFrameIndex() != frameIndex)
			Renderer::BeginFrame();
	}
}

// From slot 0 the three calls enter slots 1, 2 and 0, and the task runs on the return to its own
// slot.
TEST(RendererFrontEnd, TaskRunsAtTheThirdBeginFrameAfterItsSubmission)
{
	AdvanceTo(0);
	int runs = 0;
	// The task holds a reference to a local, so it must have run before the test returns.
	Renderer::SubmitResourceFree([&] { runs++; });
	Renderer::BeginFrame();
	Renderer::BeginFrame();
	EXPECT_EQ(runs, 0);
	Renderer::BeginFrame();
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(Renderer::GetCurrentFrameIndex(), 0u);
	// Another full lap enters slot 0 again. The count stays at 1 only if the queue was emptied
	// when its task ran.
	Renderer::BeginFrame();
	Renderer::BeginFrame();
	Renderer::BeginFrame();
	EXPECT_EQ(runs, 1) << "a task runs once";
}

// The tasks are submitted in slots 2, 0 and 1 but must run as 0, 1, 2, which shows that the flush
// goes by slot number and not by age.
TEST(RendererFrontEnd, FlushRunsTheSlotsInOrderZeroOneTwo)
{
	std::vector<std::string> order;
	AdvanceTo(2);
	Renderer::SubmitResourceFree([&] { order.push_back("frame 2"); });
	Renderer::BeginFrame();
	Renderer::SubmitResourceFree([&] { order.push_back("frame 0"); });
	Renderer::BeginFrame();
	Renderer::SubmitResourceFree([&] { order.push_back("frame 1"); });
	Renderer::FlushResourceFreeQueues();
	EXPECT_EQ(order, (std::vector<std::string>{ "frame 0", "frame 1", "frame 2" }));
	Renderer::FlushResourceFreeQueues();
	EXPECT_EQ(order.size(), 3u) << "the flush empties the queues";
}

// The outer task submits while its own queue is being run, so a lock held during the run would
// block it. Both tasks use slot 1: the outer runs at the third BeginFrame and the inner at the
// sixth.
TEST(RendererFrontEnd, TaskThatSubmitsAnotherDoesNotDeadlock)
{
	AdvanceTo(1);
	int inner = 0;
	Renderer::SubmitResourceFree([&] { Renderer::SubmitResourceFree([&] { inner++; }); });
	for (int i = 0; i < 3; i++)
		Renderer::BeginFrame();
	// The outer task has just run. The inner one joined the same slot but must not run in the same
	// pass.
	EXPECT_EQ(inner, 0);
	for (int i = 0; i < 2; i++)
		Renderer::BeginFrame();
	EXPECT_EQ(inner, 0);
	Renderer::BeginFrame();
	EXPECT_EQ(inner, 1) << "the nested task runs three frames after the outer one";
}

TEST(RendererFrontEnd, ShutdownFlushesEverySlot)
{
	Testing::ScopedRendererAPI api(RendererAPIType::None);
	int runs = 0;
	// Three submissions with two steps between them put one task in each slot, whatever the
	// starting index. A third step would re-enter the first slot and run its task before Shutdown
	// could.
	for (int i = 0; i < 3; i++)
	{
		Renderer::SubmitResourceFree([&] { runs++; });
		if (i < 2)
			Renderer::BeginFrame();
	}
	Renderer::Shutdown();
	EXPECT_EQ(runs, 3);
}

TEST(RendererFrontEnd, APINames)
{
	// Reads the global with no override in place, so it holds only while earlier tests have put
	// the selection back.
	EXPECT_EQ(CurrentRendererAPI, RendererAPIType::DirectX12) << "the default when no switch is given";
	const std::pair<RendererAPIType, std::string> cases[] = {
		{ RendererAPIType::None, "None" }, { RendererAPIType::OpenGL, "OpenGL" },
		{ RendererAPIType::Vulkan, "Vulkan" }, { RendererAPIType::DirectX12, "DirectX12" },
		{ static_cast<RendererAPIType>(7), "" },
	};
	for (const auto& [value, name] : cases)
	{
		Testing::ScopedRendererAPI api(value);
		EXPECT_EQ(Renderer::GetAPIName(), name);
	}
}

// The global state object needs no device, so each built back end gives one at once.
TEST(RendererFrontEnd, RendererAPIExistsForEachBuiltBackEnd)
{
	for (auto value : { RendererAPIType::OpenGL, RendererAPIType::Vulkan })
	{
		Testing::ScopedRendererAPI api(value);
		EXPECT_NE(RendererAPI::Create(), nullptr) << static_cast<int>(value);
	}
}

// None, unknown values and back ends that are not built yet give nothing, without GL calls.
TEST(RendererFrontEnd, FactoriesGiveNullForAPIsWithoutABackEnd)
{
	// Direct3D 12 has its API object and context, but its device objects need a live context.
	for (auto value : { 0, 3, 4, -1 })
	{
		// Here 0 is None and 3 is Direct3D 12, while 4 and -1 lie just outside the named values on
		// either side.
		Testing::ScopedRendererAPI api(static_cast<RendererAPIType>(value));
		SCOPED_TRACE(value);
		const uint32_t indices[3] = { 0, 1, 2 };
		const float pixels[4] = {};
		// One expression serves every value: an object for 3, null for the rest.
		EXPECT_EQ(RendererAPI::Create() != nullptr, value == 3);
		EXPECT_EQ(GraphicsContext::Create(nullptr) != nullptr, value == 3);
		EXPECT_FALSE(Framebuffer::Create({ 4, 4, { FramebufferTextureFormat::RGBA8 } }));
		EXPECT_FALSE(RenderPass::Create({}));
		EXPECT_FALSE(CommandBuffer::Create());
		EXPECT_FALSE(Pipeline::Create({}));
		EXPECT_FALSE(Shader::Create("Assets/Shaders/Missing.glsl"));
		EXPECT_FALSE(VertexBuffer::Create(64));
		EXPECT_FALSE(VertexBuffer::Create(pixels, sizeof(pixels)));
		EXPECT_FALSE(IndexBuffer::Create(indices, 3));
		EXPECT_FALSE(UniformBuffer::Create(64, 0));
		EXPECT_FALSE(StorageBuffer::Create(64, 0, false));
		EXPECT_FALSE(TextureCube::Create(16, FramebufferTextureFormat::RGBA8, 1));
		EXPECT_FALSE(Texture2D::Create(1, 1, TextureSpecification{}, TextureOptions{}));
		EXPECT_FALSE(Texture2D::Create("name", "missing.png", TextureSpecification{}, TextureOptions{}));
		EXPECT_FALSE(Texture2D::Create(1, 1, pixels));
	}
}

// Vulkan objects live on the window's device: before a Vulkan context exists there is none.
TEST(RendererFrontEnd, VulkanDeviceObjectsNeedTheContext)
{
	Testing::ScopedRendererAPI api(RendererAPIType::Vulkan);
	const uint32_t indices[3] = { 0, 1, 2 };
	// The context is made last in this test, so these calls meet the Vulkan selection without one.
	EXPECT_FALSE(Framebuffer::Create({ 4, 4, { FramebufferTextureFormat::RGBA8 } }));
	EXPECT_FALSE(CommandBuffer::Create());
	EXPECT_FALSE(Shader::Create("Assets/Shaders/Missing.glsl"));
	EXPECT_FALSE(IndexBuffer::Create(indices, 3));
	EXPECT_FALSE(Texture2D::Create(1, 1, TextureSpecification{}, TextureOptions{}));
	EXPECT_NE(GraphicsContext::Create(nullptr), nullptr) << "the window makes the Vulkan context itself";
}

// Attributes are packed without padding, each offset being the sum of the sizes before it: 0, 12,
// 12+16=28, 28+8=36, 40, 44, and the last 4 bytes bring the stride to 48. The Float4 at 12 shows
// that nothing is rounded up to 16.
TEST(RendererFrontEnd, VertexLayoutOffsetsAndStride)
{
	using T = VertexAttributeType;
	const VertexLayout layout = { { "a_Position", T::Float3 }, { "a_Color", T::Float4 }, { "a_TexCoord", T::Float2 },
		{ "a_TexIndex", T::Float }, { "a_Tiling", T::Float }, { "a_EntityID", T::Int } };
	std::vector<uint32_t> offsets;
	for (const auto& attribute : layout.Attributes)
		offsets.push_back(attribute.Offset);
	EXPECT_EQ(offsets, (std::vector<uint32_t>{ 0, 12, 28, 36, 40, 44 }));
	EXPECT_EQ(layout.Stride, 48u);

	// Mat3 is nine floats with no padded columns, so 36 bytes, and Bool takes one byte instead of
	// four.
	const std::pair<T, uint32_t> sizes[] = { { T::None, 0 }, { T::Float, 4 }, { T::Float2, 8 }, { T::Float3, 12 }, { T::Float4, 16 },
		{ T::Mat3, 36 }, { T::Mat4, 64 }, { T::Int, 4 }, { T::Int2, 8 }, { T::Int3, 12 }, { T::Int4, 16 }, { T::Bool, 1 } };
	for (const auto& [type, size] : sizes)
		EXPECT_EQ(VertexAttributeTypeSize(type), size) << static_cast<uint32_t>(type);
	EXPECT_FALSE(VertexAttribute("a", T::Float).Normalized);
}

}
