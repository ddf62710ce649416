#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/TextureReadBack.h"

#include <atomic>
#include <random>
#include <thread>

namespace Zelvane::Testing {
namespace {

using ConcurrentUploads = D3D12Test;

struct Upload
{
	Ref<Texture2D> Texture;
	std::vector<uint8_t> Pixels;
};

// One worker's textures: both formats, rows that do not fill the 256-byte pitch, random bytes;
// and one more texture whose last reference goes on the worker.
std::vector<Upload> UploadTextures(uint32_t worker)
{
	std::mt19937 random(worker);
	std::vector<Upload> uploads;
	for (uint32_t i = 0; i < 6; ++i)
	{
		TextureSpecification specification;
		specification.Format = i % 2 ? TextureFormat::RGBA16F : TextureFormat::RGBA8;
		const uint32_t width = 1 + 13 * i + worker, height = 1 + (i + worker) % 4;
		std::vector<uint8_t> pixels(size_t(width) * height * (i % 2 ? 8 : 4));
		for (uint8_t& byte : pixels)
			byte = uint8_t(random());
		Ref<Texture2D> texture = Texture2D::Create(width, height, specification, {});
		if (!texture)
			return uploads;
		texture->SetData(pixels.data(), uint32_t(pixels.size()));
		uploads.push_back({ std::move(texture), std::move(pixels) });
	}
	Texture2D::Create(4, 4, TextureSpecification{}, {})->Fill(0xff00ff00u);
	return uploads;
}

}

// Texture creation and upload run on the loader's workers under Direct3D 12, while the main
// thread records and submits frames on the same queue and takes frame descriptors of the same heap.
TEST_F(ConcurrentUploads, FourWorkersUploadTexturesWhileFramesRecord)
{
	constexpr uint32_t Workers = 4;
	std::vector<std::vector<Upload>> uploads(Workers);
	std::atomic<uint32_t> running = Workers;
	std::vector<std::thread> threads;
	for (uint32_t w = 0; w < Workers; ++w)
		threads.emplace_back([&, w] {
			uploads[w] = UploadTextures(w);
			--running;
		});

	D3D12DescriptorHeap& heap = Context->GetSrvHeap();
	ID3D12Device* device = Context->GetDevice();
	uint32_t frames = 0;
	while (running > 0 || frames < 30)
	{
		Context->BeginFrame();
		Renderer::BeginFrame();
		const auto range = heap.AllocateFrameRange(Context->GetFrameIndex(), 4);
		ASSERT_FALSE(range.IsNull());
		for (uint32_t i = 0; i < 4; ++i)
			device->CopyDescriptorsSimple(1, { range.Cpu.ptr + SIZE_T(i) * heap.GetDescriptorSize() }, Context->GetNullSrv(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
		Context->SwapBuffers();
		++frames;
	}
	for (auto& thread : threads)
		thread.join();

	for (uint32_t w = 0; w < Workers; ++w)
	{
		ASSERT_EQ(uploads[w].size(), 6u) << "worker " << w;
		for (size_t i = 0; i < uploads[w].size(); ++i)
			EXPECT_EQ(ReadBackTexture(*Context, uploads[w][i].Texture), uploads[w][i].Pixels) << "worker " << w << ", texture " << i;
	}
}

}
