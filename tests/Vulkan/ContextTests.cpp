/*
 * Checks the Vulkan context itself: that validation messages are counted, that naming tolerates
 * null handles, and that several threads can upload while frames are drawn. The first test
 * provokes a message on purpose, so it compares the counter before and after and does not expect
 * zero.
 */
#include "support/VulkanTestSupport.h"

#include "Platform/Vulkan/VulkanTexture.h"
#include "Renderer/Texture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace Zelvane::Testing {

// The gate of every other test only means something while the layer really reports.
TEST(VulkanValidation, TheLayerReportsMisuse)
{
	VulkanContext* context = SharedVulkanContext();
	ASSERT_NE(context, nullptr);
	const uint32_t before = VulkanContext::GetValidationMessageCount();
	VkBufferCreateInfo info{ VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO };
	info.size = 0; // not allowed
	info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
	VkBuffer buffer = VK_NULL_HANDLE;
	vkCreateBuffer(context->GetDevice(), &info, nullptr, &buffer);
	EXPECT_GT(VulkanContext::GetValidationMessageCount(), before);
	// Creation may have failed; Vulkan ignores a null buffer here.
	vkDestroyBuffer(context->GetDevice(), buffer, nullptr);
}

class VulkanContextTest : public VulkanTest {};

TEST_F(VulkanContextTest, ObjectNamesSkipNullHandles)
{
	SetVulkanObjectName(Context().GetDevice(), VK_OBJECT_TYPE_BUFFER, 0, "nothing");
	SetVulkanObjectName(VK_NULL_HANDLE, VK_OBJECT_TYPE_BUFFER, 1, "no device");
}

// Workers create and upload textures while the main thread runs frames: every submission to the
// queue takes the queue mutex.
TEST_F(VulkanContextTest, ConcurrentImmediateSubmitFromWorkers)
{
	std::atomic<int> uploads = 0;
	std::atomic<bool> done = false;
	// Sized up front so that each worker writes only its own slots, w * 8 + i, without a lock:
	// worker 3 fills 24 to 31.
	std::vector<Ref<Texture2D>> textures(32);
	std::vector<std::thread> workers;
	for (int w = 0; w < 4; w++)
		workers.emplace_back([&, w] {
			for (int i = 0; i < 8; i++)
			{
				Ref<Texture2D> texture = Texture2D::Create(16, 16, TextureSpecification{}, TextureOptions{});
				texture->Fill(0xFF000000u | uint32_t(w * 8 + i));
				textures[size_t(w * 8 + i)] = texture;
				uploads++;
			}
		});
	int frames = 0;
	// Keeps frames running during the uploads; the limit of 2000 frames turns stalled workers into
	// a failed count below.
	while (uploads < 32 && frames < 2000)
		frames += RunFrame([] {}) ? 1 : 0;
	for (std::thread& worker : workers)
		worker.join();
	EXPECT_EQ(uploads, 32);
	for (const Ref<Texture2D>& texture : textures)
		ASSERT_NE(texture.As<VulkanTexture2D>()->GetImageView(), VK_NULL_HANDLE);
	textures.clear();
}

}
