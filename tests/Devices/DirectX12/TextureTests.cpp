/*
 * Uploads known bytes to 2D textures and compares them with what is read back, then covers load
 * failures, short uploads, descriptor reuse and uploads from several threads. Log captures are
 * created before the call whose message they check. Releases are deferred by frames, so the reuse
 * test advances the renderer by hand.
 */
#include "support/D3D12TestSupport.h"
#include "Devices/DirectX12/TextureReadBack.h"
#include "Devices/DirectX12/D3D12Texture.h"
#include "support/LogCapture.h"

#include <future>

namespace Zelvane::Testing {
namespace {

namespace SI = D3D12StandIn;

class D3D12TextureTest : public D3D12Test
{
protected:
	std::vector<uint8_t> ReadBack(const Ref<Texture2D>& texture) { return ReadBackTexture(*Context, texture); }
};

TEST_F(D3D12TextureTest, PixelsRoundTripInEveryFormat)
{
	TextureSpecification specification;
	const Ref<Texture2D> texture = Texture2D::Create(3, 2, specification, {});
	ASSERT_NE(texture, nullptr);
	EXPECT_NE(texture->GetRendererID(), 0u);
	std::vector<uint8_t> pixels(3 * 2 * 4);
	// The largest value is 23 * 11 = 253, so no byte wraps and all 24 differ; a swapped row, pixel
	// or channel cannot go unnoticed.
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = uint8_t(i * 11);
	texture->SetData(pixels.data(), uint32_t(pixels.size()));
	EXPECT_EQ(ReadBack(texture), pixels);

	specification.Format = TextureFormat::RGB8;
	const Ref<Texture2D> rgb = Texture2D::Create(2, 1, specification, {});
	const uint8_t three[6] = { 1, 2, 3, 4, 5, 6 };
	rgb->SetData(three, 6);
	// Three-channel data is widened to four bytes per pixel, with alpha set to 255.
	EXPECT_EQ(ReadBack(rgb), (std::vector<uint8_t>{ 1, 2, 3, 255, 4, 5, 6, 255 }));

	specification.Format = TextureFormat::RGBA16F;
	// A row of 65 * 8 = 520 bytes is no multiple of the 256-byte copy alignment, so an upload that
	// ignored the row pitch would shift the second and third rows.
	const Ref<Texture2D> half = Texture2D::Create(65, 3, specification, {});
	std::vector<uint8_t> halves(65 * 3 * 8);
	for (size_t i = 0; i < halves.size(); ++i)
		halves[i] = uint8_t(i * 7 + 1);
	half->SetData(halves.data(), uint32_t(halves.size()));
	EXPECT_EQ(ReadBack(half), halves);

	// Values below 0 and above 1 must come back bit for bit, so nothing may clamp or convert them.
	const float floats[8] = { 1, 2, 3, 4, -1, 0.5f, 0, 1 };
	const Ref<Texture2D> wide = Texture2D::Create(2, 1, floats);
	EXPECT_EQ(wide->GetPath(), "NULL");
	const auto back = ReadBack(wide);
	EXPECT_EQ(std::memcmp(back.data(), floats, sizeof(floats)), 0);
}

TEST_F(D3D12TextureTest, FillAndTheMissingImagePlaceholder)
{
	const Ref<Texture2D> texture = Texture2D::Create(2, 2, TextureSpecification{}, {});
	texture->Fill(0xff0000ffu);
	EXPECT_EQ(ReadBack(texture), (std::vector<uint8_t>{ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));
	texture->Fill(0);
	EXPECT_EQ(ReadBack(texture), std::vector<uint8_t>(16, 0));

	LogCapture log(Log::GetCoreLogger());
	// A failed load still returns a usable texture: one opaque magenta pixel.
	const Ref<Texture2D> missing = Texture2D::Create("Missing", "Textures/Missing.png", TextureSpecification{}, {});
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] Failed to load texture: Textures/Missing.png"));
	EXPECT_EQ(missing->GetWidth(), 1u);
	EXPECT_EQ(ReadBack(missing), (std::vector<uint8_t>{ 255, 0, 255, 255 }));
}

TEST_F(D3D12TextureTest, AShortImageIsRefusedAndDescriptorsComeBackThreeFramesLater)
{
	LogCapture log(Log::GetCoreLogger());
	Ref<Texture2D> texture = Texture2D::Create(4, 4, TextureSpecification{}, {});
	// A 4x4 RGBA8 image needs 64 bytes, so this is one short. The texture must stay all zero, with
	// none of the 9s written.
	const std::vector<uint8_t> pixels(63, 9);
	texture->SetData(pixels.data(), 63);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "[D3D12] SetData of texture '' gave 63 bytes for a 4x4 image of 64; refused"));
	EXPECT_EQ(ReadBack(texture), std::vector<uint8_t>(64, 0));

	const uint64_t id = texture->GetRendererID();
	texture = nullptr;
	for (int frame = 0; frame < 2; ++frame)
		Renderer::BeginFrame();
	// The temporary must get another descriptor, as the old one is not free after two frames. It
	// is itself dropped at the end of this statement and so waits its own turn.
	EXPECT_NE(Texture2D::Create(1, 1, TextureSpecification{}, {})->GetRendererID(), id) << "still held for the frames in flight";
	Renderer::BeginFrame();
	Renderer::BeginFrame();
	EXPECT_EQ(Texture2D::Create(1, 1, TextureSpecification{}, {})->GetRendererID(), id) << "its persistent descriptor is handed out again";
}

// Worker threads create and upload textures while the main thread runs frames.
TEST_F(D3D12TextureTest, WorkersUploadWhileFramesRecord)
{
	std::vector<std::future<Ref<Texture2D>>> workers;
	// w is captured by value because the loop goes on changing it while the threads run.
	for (int w = 0; w < 4; ++w)
		workers.push_back(std::async(std::launch::async, [w] {
			Ref<Texture2D> texture;
			for (int i = 0; i < 8; ++i)
			{
				// Each assignment drops the worker's previous texture, so releases as well as
				// uploads happen while the main thread runs frames.
				texture = Texture2D::Create(16, 16, TextureSpecification{}, {});
				// The lowest byte is red: for worker 2 the value 0x01020302 is stored as 2, 3, 2,
				// 1.
				texture->Fill(0x01020300u + uint32_t(w));
			}
			return texture;
		}));
	for (int frame = 0; frame < 20; ++frame)
	{
		Context->BeginFrame();
		Context->SwapBuffers();
	}
	for (int w = 0; w < 4; ++w)
	{
		// get() waits for the worker to finish, so the texture is read only after its last Fill
		// call.
		const Ref<Texture2D> texture = workers[w].get();
		const auto pixels = ReadBack(texture);
		for (size_t i = 0; i < pixels.size(); i += 4)
			ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4)), (std::vector<uint8_t>{ uint8_t(w), 3, 2, 1 })) << w;
	}
}

} // namespace
} // namespace Zelvane::Testing
