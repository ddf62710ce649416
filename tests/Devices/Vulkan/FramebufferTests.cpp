/*
 * Checks that framebuffers of several formats can be cleared, drawn into, resized and read back.
 * Most tests go through the fixture's Clear, which runs one pass in a frame of its own, and then
 * compare single pixels or a whole attachment with the expected bytes or floats. Single reads
 * count y from the bottom, while a full read-back starts with the top row. The later tests cover
 * what surrounds the images: background page mapping on CPU devices, which needs the thread pool
 * running, and GUI ids, which need a descriptor pool registered first.
 */
#include "support/VulkanTestSupport.h"

#include "Core/ThreadPool.h"
#include "Devices/Vulkan/VulkanFramebuffer.h"
#include "Devices/Vulkan/VulkanGuiTextures.h"
#include "Renderer/Buffer.h"
#include "Renderer/CommandBuffer.h"
#include "Renderer/RenderPass.h"
#include "Renderer/Shader.h"

#include <glm/glm.hpp>

namespace Zelvane::Testing {

namespace {
	using F = FramebufferTextureFormat;

	class VulkanFramebufferTest : public VulkanTest
	{
	protected:
		void SetUp() override
		{
			// The base comes first, because the command buffer is created on the context that it
			// prepares.
			VulkanTest::SetUp();
			m_Commands = CommandBuffer::Create();
		}
		void TearDown() override
		{
			// Released before the base cleans up, since the fixture object itself is destroyed
			// only after TearDown.
			m_Commands = nullptr;
			VulkanTest::TearDown();
		}

		// One pass into the framebuffer in its own frame.
		void Clear(const Ref<Framebuffer>& framebuffer, std::vector<glm::vec4> colours, bool clear = true)
		{
			RenderPassSpecification specification;
			specification.TargetFramebuffer = framebuffer;
			specification.AttachmentClearColors = std::move(colours);
			specification.ClearColorAttachments = clear;
			const Ref<RenderPass> pass = RenderPass::Create(specification);
			// ASSERT_TRUE returns from this helper alone: after a failed frame the calling test
			// goes on and its own pixel checks fail too.
			ASSERT_TRUE(RunFrame([&] {
				m_Commands->BeginRenderPass(pass);
				m_Commands->EndRenderPass();
			}));
		}

		Ref<CommandBuffer> m_Commands;
	};

	// Red is in the lowest byte, as in ReadPixel's result. Opaque white packs to -1, which
	// ReadPixel also returns for a pixel it cannot read, so white as an expected value would prove
	// nothing.
	int PackedBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
	{
		return int(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
	}
}

TEST_F(VulkanFramebufferTest, EveryFormatClearsAndReadsBack)
{
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 8, 4, { F::RGBA8, F::RGBA16F, F::RED_INTEGER, F::DEPTH32F } });
	const auto& vulkan = *framebuffer.As<VulkanFramebuffer>();
	// Four formats are given but three colour attachments come out: depth is kept apart, and
	// colour indices follow the order of the list without it.
	ASSERT_EQ(vulkan.GetColorAttachments().size(), 3u);
	EXPECT_EQ(vulkan.GetColorAttachments()[1].Format, VK_FORMAT_R16G16B16A16_SFLOAT);
	EXPECT_EQ(vulkan.GetColorAttachments()[2].Format, VK_FORMAT_R32_SINT);
	EXPECT_TRUE(vulkan.HasDepth());
	EXPECT_EQ(vulkan.GetDepthAttachment().Format, VK_FORMAT_D32_SFLOAT);

	// The 7s are meant for the integer attachment, which takes no notice of them and clears to -1.
	Clear(framebuffer, { { 1.0f, 0.5f, 0.25f, 1.0f }, { 1.0f, 0.5f, -2.0f, 0.75f }, { 7.0f, 7.0f, 7.0f, 7.0f } });

	for (const auto& [x, y] : { std::pair{ 0, 0 }, std::pair{ 7, 3 }, std::pair{ 3, 1 } })
		EXPECT_EQ(framebuffer->ReadPixel(2, x, y), -1) << "entity ids clear to -1 at " << x << "," << y;
	// Clear values are rounded to bytes: 0.5 * 255 = 127.5 is stored as 128, and 0.25 * 255 =
	// 63.75 as 64.
	EXPECT_EQ(framebuffer->ReadPixel(0, 1, 1), PackedBytes(255, 128, 64, 255));
	EXPECT_EQ(framebuffer->ReadPixelFloat(1, 5, 2), glm::vec4(1.0f, 0.5f, -2.0f, 0.75f));

	std::vector<uint8_t> pixels;
	ASSERT_TRUE(framebuffer->ReadColorAttachment(0, pixels));
	// 8 x 4 pixels of 4 bytes, with no padding between rows.
	ASSERT_EQ(pixels.size(), 8u * 4 * 4);
	EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{ 255, 128, 64, 255 }));
	ASSERT_TRUE(framebuffer->ReadColorAttachment(1, pixels));
	// The float attachment is converted to bytes as well: -2.0 is clamped to 0, and 0.75 * 255 =
	// 191.25 becomes 191.
	EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{ 255, 128, 0, 191 })) << "halves clamped to bytes";
	EXPECT_FALSE(framebuffer->ReadColorAttachment(2, pixels)) << "integer attachments are not pictures";
	// Index 3 is the depth entry of the format list, one past the last colour attachment.
	EXPECT_FALSE(framebuffer->ReadColorAttachment(3, pixels));
}

TEST_F(VulkanFramebufferTest, OutOfRangeAndUnreadableFormatsGiveTheMarkers)
{
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 4, 4, { F::RGBA16F, F::RGBA8 } });
	Clear(framebuffer, { glm::vec4(1.0f), glm::vec4(1.0f) });
	// In turn: x equal to the width, a negative x, y equal to the height, and an attachment index
	// equal to the count.
	for (const auto& [index, x, y] : { std::tuple{ 0u, 4, 0 }, std::tuple{ 0u, -1, 0 }, std::tuple{ 1u, 0, 4 }, std::tuple{ 2u, 0, 0 } })
	{
		EXPECT_EQ(framebuffer->ReadPixel(index, x, y), -1);
		EXPECT_EQ(framebuffer->ReadPixelFloat(index, x, y), glm::vec4(0.0f));
	}
	// An RGBA16F texel is 8 bytes: it is not read as a 4-byte id.
	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 0), -1);
	EXPECT_EQ(framebuffer->ReadPixelFloat(1, 0, 0), glm::vec4(0.0f)) << "only RGBA16F is read as floats";
}

TEST_F(VulkanFramebufferTest, StencilDepthFormatRendersToo)
{
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 4, 4, { F::RGBA8, F::DEPTH24STENCIL8 } });
	const auto& vulkan = *framebuffer.As<VulkanFramebuffer>();
	ASSERT_TRUE(vulkan.HasDepth());
	EXPECT_EQ(vulkan.GetDepthAttachment().Format, VK_FORMAT_D24_UNORM_S8_UINT);
	Clear(framebuffer, { glm::vec4(0.0f, 1.0f, 0.0f, 1.0f) });
	Clear(framebuffer, {}, false); // a second pass moves depth through its layouts again
	// The second pass did not clear, so the green of the first must still be there.
	EXPECT_EQ(framebuffer->ReadPixel(0, 3, 3), PackedBytes(0, 255, 0, 255));
}

// The top row in the scissor's terms is the last memory row, which the full read-back gives first.
TEST_F(VulkanFramebufferTest, ScissorFromTheTopReachesTheTopRow)
{
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 4, 4, { F::RGBA8 } });
	const Ref<Shader> shader = WriteAndCreateShader("Solid.glsl", SolidColourShader);
	ASSERT_TRUE(shader->Compiled);
	// The pipeline's format has to match the framebuffer's single RGBA8 attachment.
	const Ref<Pipeline> pipeline = Pipeline::Create(PlainPipeline(shader, { F::RGBA8 }));
	const Ref<UniformBuffer> colour = UniformBuffer::Create(16, 0);

	RenderPassSpecification specification;
	specification.TargetFramebuffer = framebuffer;
	specification.ClearColor = { 0.0f, 0.0f, 0.0f, 1.0f };
	const Ref<RenderPass> pass = RenderPass::Create(specification);
	ASSERT_TRUE(RunFrame([&] {
		const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
		colour->SetData(&red, sizeof(red));
		m_Commands->BeginRenderPass(pass);
		m_Commands->BindPipeline(pipeline);
		// The scissor's y counts from the top, so one row at 0 is y = 3 for ReadPixel in a
		// framebuffer 4 high. The triangle would cover all 16 pixels; the scissor alone keeps the
		// other three rows black.
		m_Commands->SetScissor(0, 0, 4, 1);
		m_Commands->BindUniformBuffer(colour, 0);
		m_Commands->Draw(3);
		m_Commands->EndRenderPass();
	}));

	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 3), PackedBytes(255, 0, 0, 255)) << "top row";
	EXPECT_EQ(framebuffer->ReadPixel(0, 0, 2), PackedBytes(0, 0, 0, 255));
	EXPECT_EQ(framebuffer->ReadPixel(0, 3, 0), PackedBytes(0, 0, 0, 255)) << "bottom row";
	std::vector<uint8_t> pixels;
	ASSERT_TRUE(framebuffer->ReadColorAttachment(0, pixels));
	// The first four bytes are the pixel at (0, 3) and the last four the one at (3, 0).
	EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
	EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{ 0, 0, 0, 255 }));
}

TEST_F(VulkanFramebufferTest, PassWithoutClearKeepsTheContents)
{
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 2, 2, { F::RGBA8, F::RED_INTEGER } });
	Clear(framebuffer, { glm::vec4(0.0f, 0.0f, 1.0f, 1.0f) });
	// White is passed on purpose: it would show up if the pass cleared in spite of the flag.
	Clear(framebuffer, { glm::vec4(1.0f) }, false);
	EXPECT_EQ(framebuffer->ReadPixel(0, 1, 1), PackedBytes(0, 0, 255, 255));
	EXPECT_EQ(framebuffer->ReadPixel(1, 1, 1), -1);
}

TEST_F(VulkanFramebufferTest, LargeImagesOfACpuDeviceHaveTheirPagesMappedInBesideTheDrawing)
{
	if (!Context().IsCpuDevice())
		GTEST_SKIP() << "the device is not a CPU rasteriser";
	// The pool has to run before the framebuffer is made, because its workers do the mapping that
	// the futures below stand for.
	ThreadPool::Start(2);
	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 1024, 512, { F::RGBA16F, F::RGBA8, F::RED_INTEGER, F::DEPTH32F } });
	const auto& vulkan = *framebuffer.As<VulkanFramebuffer>();
	// 1024 * 512 pixels of 8 bytes are 4 MiB. A valid future means that a job was handed out, not
	// that it has finished.
	EXPECT_TRUE(vulkan.GetColorAttachments()[0].Mapped && vulkan.GetColorAttachments()[0].PagesMapped.valid()) << "4 MiB";
	EXPECT_TRUE(vulkan.GetDepthAttachment().PagesMapped.valid());
	// Drawn into while the workers may still be at it, and resized (its images freed) at once.
	Clear(framebuffer, { glm::vec4(0.25f, 0.5f, 1.0f, 1.0f), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f) });
	EXPECT_EQ(framebuffer->ReadPixelFloat(0, 1023, 511), glm::vec4(0.25f, 0.5f, 1.0f, 1.0f));
	EXPECT_EQ(framebuffer->ReadPixel(1, 512, 256), PackedBytes(0, 255, 0, 255));
	EXPECT_EQ(framebuffer->ReadPixel(2, 0, 0), -1);
	// No frame runs between the two resizes, so the 2048 x 256 images are replaced without ever
	// being drawn into.
	framebuffer->Resize(2048, 256);
	framebuffer->Resize(600, 600);
	Clear(framebuffer, { glm::vec4(1.0f, 0.0f, 0.0f, 1.0f) });
	// (599, 599) is the last pixel of the final size and lies outside both the earlier heights,
	// 512 and 256.
	EXPECT_EQ(framebuffer->ReadPixelFloat(0, 599, 599), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));

	// 64 * 64 * 8 bytes are 32 KiB, against 4 MiB above.
	const Ref<Framebuffer> small = Framebuffer::Create({ 64, 64, { F::RGBA16F } });
	EXPECT_FALSE(small.As<VulkanFramebuffer>()->GetColorAttachments()[0].Mapped) << "too small to be worth a job";
	ThreadPool::Stop();
}

TEST_F(VulkanFramebufferTest, ResizeKeepsTheGuiIdsAndShowsTheNewImages)
{
	// A pool of our own stands in for the GUI layer's.
	const VkDescriptorPoolSize size{ VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 8 };
	VkDescriptorPoolCreateInfo info{ VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO };
	// Vulkan lets sets be freed one at a time only from a pool created with this flag.
	info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
	info.maxSets = 8;
	info.poolSizeCount = 1;
	info.pPoolSizes = &size;
	VkDescriptorPool pool = VK_NULL_HANDLE;
	ASSERT_EQ(vkCreateDescriptorPool(Context().GetDevice(), &info, nullptr, &pool), VK_SUCCESS);
	// Registered before the first id is asked for, since the ids stand for sets from this pool.
	VulkanGuiTextures::SetPool(Context().GetDevice(), pool);

	const Ref<Framebuffer> framebuffer = Framebuffer::Create({ 4, 4, { F::RGBA8, F::RGBA16F } });
	const uint64_t ids[2] = { framebuffer->GetColorAttachmentRendererID(0), framebuffer->GetColorAttachmentRendererID(1) };
	EXPECT_NE(ids[0], 0u);
	EXPECT_NE(ids[0], ids[1]);
	// Asking again gives the same id rather than a second registration.
	EXPECT_EQ(framebuffer->GetColorAttachmentRendererID(0), ids[0]);

	framebuffer->Resize(0, 720);
	EXPECT_EQ(framebuffer->GetSpecification().Width, 4u) << "a zero size is ignored";
	framebuffer->Resize(16, 8);
	EXPECT_EQ(framebuffer->GetSpecification().Width, 16u);
	EXPECT_EQ(framebuffer->GetSpecification().Height, 8u);
	// The images are new but the ids are not, so GUI code may hold on to an id across a resize.
	EXPECT_EQ(framebuffer->GetColorAttachmentRendererID(0), ids[0]);
	EXPECT_EQ(framebuffer->GetColorAttachmentRendererID(1), ids[1]);

	Clear(framebuffer, { glm::vec4(1.0f, 1.0f, 0.0f, 1.0f) });
	// (15, 7) is the last pixel of 16 x 8 and did not exist at 4 x 4.
	EXPECT_EQ(framebuffer->ReadPixel(0, 15, 7), PackedBytes(255, 255, 0, 255));

	// A pool may be destroyed only once no submitted work uses its sets, hence the wait. The
	// registration is withdrawn before the handle goes stale, as the framebuffer lives on until
	// the test returns.
	Context().WaitIdle();
	VulkanGuiTextures::SetPool(VK_NULL_HANDLE, VK_NULL_HANDLE);
	vkDestroyDescriptorPool(Context().GetDevice(), pool, nullptr);
}

}
