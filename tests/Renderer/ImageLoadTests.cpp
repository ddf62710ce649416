#include "GLTestSupport.h"

#include "Files/ImageLoad.h"

#include <FreeImage.h>
#include <fmt/format.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <vector>

namespace Zelvane::Testing {

namespace {
	class ImageLoadTest : public testing::Test
	{
	protected:
		static void SetUpTestSuite() { EnsureVFS(); }
	};

	// 3 x 2 RGB, top row red, green, blue; bottom row white, black, grey.
	const std::array<uint8_t, 18> RGBPixels = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128 };

	std::vector<uint8_t> Pixel(const uint8_t* pixels, uint32_t width, uint32_t x, uint32_t row)
	{
		const uint8_t* p = pixels + (row * width + x) * 4;
		return { p[0], p[1], p[2], p[3] };
	}

	struct Deleter { void operator()(uint8_t* p) const { delete[] p; } void operator()(float* p) const { delete[] p; } };
	using Bytes = std::unique_ptr<uint8_t[], Deleter>;
	using Floats = std::unique_ptr<float[], Deleter>;
}

// stb writes the top row first; rows come back bottom first unless flipped.
TEST_F(ImageLoadTest, A24BitImageComesBackAsRGBA)
{
	ASSERT_TRUE(stbi_write_png("rgb.png", 3, 2, 3, RGBPixels.data(), 9));
	uint32_t width = 0, height = 0, bpp = 0;
	Bytes pixels(ImageLoad::LoadImage("rgb.png", &width, &height, &bpp, false));
	ASSERT_TRUE(pixels);
	EXPECT_EQ(width, 3u);
	EXPECT_EQ(height, 2u);
	EXPECT_EQ(bpp, 32u);
	EXPECT_EQ(Pixel(pixels.get(), 3, 0, 0), (std::vector<uint8_t>{ 255, 255, 255, 255 })) << "bottom-left first";
	EXPECT_EQ(Pixel(pixels.get(), 3, 2, 0), (std::vector<uint8_t>{ 128, 128, 128, 255 }));
	EXPECT_EQ(Pixel(pixels.get(), 3, 0, 1), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
	EXPECT_EQ(Pixel(pixels.get(), 3, 2, 1), (std::vector<uint8_t>{ 0, 0, 255, 255 }));

	Bytes flipped(ImageLoad::LoadImage(std::string("rgb.png"), nullptr, nullptr, nullptr, true));
	ASSERT_TRUE(flipped);
	EXPECT_EQ(Pixel(flipped.get(), 3, 0, 0), (std::vector<uint8_t>{ 255, 0, 0, 255 })) << "top-left first";
	EXPECT_EQ(Pixel(flipped.get(), 3, 1, 1), (std::vector<uint8_t>{ 0, 0, 0, 255 }));
}

TEST_F(ImageLoadTest, AlphaAndJpegAndExtensionOnlyFormats)
{
	const uint8_t rgba[8] = { 10, 20, 30, 40, 200, 150, 100, 50 };
	ASSERT_TRUE(stbi_write_png("rgba.png", 2, 1, 4, rgba, 8));
	Bytes png(ImageLoad::LoadImage("rgba.png", nullptr, nullptr, nullptr, false));
	ASSERT_TRUE(png);
	EXPECT_EQ(std::vector<uint8_t>(png.get(), png.get() + 8), std::vector<uint8_t>(rgba, rgba + 8));

	// TGA has no signature, so only its extension names the format.
	ASSERT_TRUE(stbi_write_tga("plain.tga", 2, 1, 4, rgba));
	Bytes tga(ImageLoad::LoadImage("plain.tga", nullptr, nullptr, nullptr, false));
	ASSERT_TRUE(tga);
	EXPECT_EQ(std::vector<uint8_t>(tga.get(), tga.get() + 8), std::vector<uint8_t>(rgba, rgba + 8));

	std::vector<uint8_t> grey(16 * 16 * 3, 0);
	for (size_t i = 0; i < grey.size(); i += 3)
		grey[i] = 200;
	ASSERT_TRUE(stbi_write_jpg("red.jpg", 16, 16, 3, grey.data(), 95));
	uint32_t width = 0;
	Bytes jpg(ImageLoad::LoadImage("red.jpg", &width, nullptr, nullptr, false));
	ASSERT_TRUE(jpg);
	EXPECT_EQ(width, 16u);
	const auto centre = Pixel(jpg.get(), 16, 8, 8);
	EXPECT_NEAR(centre[0], 200, 6);
	EXPECT_NEAR(centre[1], 0, 6);
	EXPECT_EQ(centre[3], 255);
}

TEST_F(ImageLoadTest, SixteenBitGreyIsScaledToEightBitRGBA)
{
	FIBITMAP* bitmap = FreeImage_AllocateT(FIT_UINT16, 2, 1, 16);
	auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(bitmap, 0));
	row[0] = 0;
	row[1] = 65535;
	ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, "grey16.png", 0));
	FreeImage_Unload(bitmap);

	Bytes pixels(ImageLoad::LoadImage("grey16.png", nullptr, nullptr, nullptr, false));
	ASSERT_TRUE(pixels);
	EXPECT_EQ(Pixel(pixels.get(), 2, 0, 0), (std::vector<uint8_t>{ 0, 0, 0, 255 }));
	EXPECT_EQ(Pixel(pixels.get(), 2, 1, 0), (std::vector<uint8_t>{ 255, 255, 255, 255 }));
}

// 16 bits a channel, as many PNGs hold: each channel keeps its high byte.
TEST_F(ImageLoadTest, SixteenBitColourKeepsTheHighBytes)
{
	FIBITMAP* rgba = FreeImage_AllocateT(FIT_RGBA16, 2, 1, 64);
	auto* rgbaRow = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(rgba, 0));
	rgbaRow[0] = { 0x1234, 0xABCD, 0xFF00, 0x80FF };
	rgbaRow[1] = { 0x0000, 0xFFFF, 0x7F80, 0x0100 };
	ASSERT_TRUE(FreeImage_Save(FIF_PNG, rgba, "rgba16.png", 0));
	FreeImage_Unload(rgba);
	FIBITMAP* rgb = FreeImage_AllocateT(FIT_RGB16, 1, 1, 48);
	*reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(rgb, 0)) = { 0xFEDC, 0x0102, 0x8000 };
	ASSERT_TRUE(FreeImage_Save(FIF_PNG, rgb, "rgb16.png", 0));
	FreeImage_Unload(rgb);

	LogCapture log;
	uint32_t bpp = 0;
	Bytes four(ImageLoad::LoadImage("rgba16.png", nullptr, nullptr, &bpp, false));
	ASSERT_TRUE(four);
	EXPECT_EQ(bpp, 32u);
	EXPECT_EQ(Pixel(four.get(), 2, 0, 0), (std::vector<uint8_t>{ 0x12, 0xAB, 0xFF, 0x80 }));
	EXPECT_EQ(Pixel(four.get(), 2, 1, 0), (std::vector<uint8_t>{ 0x00, 0xFF, 0x7F, 0x01 }));
	Bytes three(ImageLoad::LoadImage("rgb16.png", nullptr, nullptr, nullptr, false));
	ASSERT_TRUE(three);
	EXPECT_EQ(Pixel(three.get(), 1, 0, 0), (std::vector<uint8_t>{ 0xFE, 0x01, 0x80, 0xFF }));
	EXPECT_TRUE(log.Lines().empty());
}

// Busy colour at full quality without chroma subsampling: a decoder with the accurate inverse
// DCT (stb_image here) is the reference; the fast one lands many levels off.
TEST_F(ImageLoadTest, JpegDecodesCloseToAReferenceDecoder)
{
	constexpr int Size = 64;
	std::vector<uint8_t> pixels(Size * Size * 3);
	uint32_t seed = 12345;
	for (int y = 0; y < Size; y++)
		for (int x = 0; x < Size; x++)
			for (int c = 0; c < 3; c++)
			{
				seed = seed * 1664525u + 1013904223u;
				const int smooth = (x * 4 + y * 2 + c * 80) % 256;
				pixels[(y * Size + x) * 3 + c] = uint8_t((smooth + ((seed >> 24) & 0x1F)) % 256);
			}
	ASSERT_TRUE(stbi_write_jpg("busy.jpg", Size, Size, 3, pixels.data(), 100));

	int width = 0, height = 0, channels = 0;
	std::unique_ptr<uint8_t, void (*)(void*)> reference(stbi_load("busy.jpg", &width, &height, &channels, 3), stbi_image_free);
	ASSERT_TRUE(reference);
	Bytes decoded(ImageLoad::LoadImage("busy.jpg", nullptr, nullptr, nullptr, true));
	ASSERT_TRUE(decoded);
	int worst = 0;
	for (int i = 0; i < Size * Size; i++)
		for (int c = 0; c < 3; c++)
			worst = std::max(worst, std::abs(int(decoded.get()[i * 4 + c]) - int(reference.get()[i * 3 + c])));
	EXPECT_LE(worst, 2);
}

TEST_F(ImageLoadTest, MissingFilesAreSilentAndUndecodableOnesLogged)
{
	LogCapture log;
	EXPECT_EQ(ImageLoad::LoadImage("nowhere.png", nullptr, nullptr, nullptr, false), nullptr);
	EXPECT_EQ(ImageLoad::LoadImageHDR("nowhere.hdr", nullptr, nullptr, false), nullptr);
	EXPECT_TRUE(log.Lines().empty());

	std::ofstream("broken.png", std::ios::binary) << "not an image at all";
	std::ofstream("broken.xyz", std::ios::binary) << "not an image at all";
	EXPECT_EQ(ImageLoad::LoadImage("broken.png", nullptr, nullptr, nullptr, false), nullptr);
	EXPECT_EQ(ImageLoad::LoadImage("broken.xyz", nullptr, nullptr, nullptr, false), nullptr);
	EXPECT_EQ(ImageLoad::LoadImageHDR("broken.png", nullptr, nullptr, false), nullptr);
	EXPECT_TRUE(log.ContainsText("Could not decode image 'broken.png'"));
	EXPECT_TRUE(log.ContainsText("Could not decode image 'broken.xyz'"));
	EXPECT_TRUE(log.ContainsText("Could not decode HDR image 'broken.png'"));
}

// A damaged header can claim a picture of gigabytes from a few bytes, and a damaged icon makes
// FreeImage write past its buffers: both are refused before their pixels are allocated, with the
// decoding error. A sound icon and an image at the largest side still load.
TEST_F(ImageLoadTest, ADamagedHeaderIsRefusedBeforeItsPixelsAreAllocated)
{
	const auto readFile = [](const char* path) {
		std::ifstream in(path, std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(in), {});
	};
	const auto writeFile = [](const char* path, const std::vector<char>& bytes) {
		std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
	};
	const auto putBigEndian = [](std::vector<char>& bytes, size_t at, uint32_t value) {
		for (int i = 0; i < 4; i++)
			bytes[at + i] = char(value >> (24 - 8 * i));
	};

	// An icon directory of 24673 entries whose first image header reads 24673 x 18323, cut short.
	std::vector<char> icon = { 0, 0, 1, 0, 0x61, 0x60, 0, 0, 0x27, char(0x8f) };
	icon.resize(43);
	icon.push_back(0x20);
	writeFile("claims.ico", icon);

	// A real PNG with its width word overwritten and the chunk's checksum made to match.
	ASSERT_TRUE(stbi_write_png("wide.png", 3, 2, 3, RGBPixels.data(), 9));
	std::vector<char> png = readFile("wide.png");
	putBigEndian(png, 16, 20000);
	uint32_t crc = 0xFFFFFFFFu;
	for (size_t i = 12; i < 29; i++)
	{
		crc ^= uint8_t(png[i]);
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
	}
	putBigEndian(png, 29, ~crc);
	writeFile("wide.png", png);

	// A BMP whose height word says 100000 rows, cut after its header.
	ASSERT_TRUE(stbi_write_bmp("tall.bmp", 3, 2, 3, RGBPixels.data()));
	std::vector<char> bmp = readFile("tall.bmp");
	const uint32_t rows = 100000;
	std::memcpy(bmp.data() + 22, &rows, 4);
	bmp.resize(54);
	writeFile("tall.bmp", bmp);

	// An icon whose image sits at offset 0, over the directory, so that its header reads 45 bits a
	// pixel; a real icon with its depth word overwritten so; the real icon cut short.
	std::vector<char> overDirectory = { 0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 2, 0, 45 };
	overDirectory.resize(49);
	writeFile("offset0.ico", overDirectory);
	const std::vector<char> realIcon = readFile(ZELVANE_OUTPUT_DIR "/Zelvane.ico");
	ASSERT_GT(realIcon.size(), 2000u);
	std::vector<char> deep = realIcon;
	deep[22 + 14] = 45;
	writeFile("deep.ico", deep);
	writeFile("cut.ico", std::vector<char>(realIcon.begin(), realIcon.begin() + 2000));

	// A TGA whose size words say 8000 x 8000, cut after its header: FreeImage returns such a
	// picture filled from nothing.
	ASSERT_TRUE(stbi_write_tga("big.tga", 3, 2, 3, RGBPixels.data()));
	std::vector<char> tga = readFile("big.tga");
	const uint16_t side = 8000;
	std::memcpy(tga.data() + 12, &side, 2);
	std::memcpy(tga.data() + 14, &side, 2);
	tga.resize(18);
	writeFile("big.tga", tga);

	LogCapture log;
	for (const char* path : { "claims.ico", "offset0.ico", "deep.ico", "cut.ico", "big.tga", "wide.png", "tall.bmp" })
	{
		uint32_t width = 0, height = 0;
		EXPECT_EQ(Bytes(ImageLoad::LoadImage(path, &width, &height, nullptr, false)), nullptr) << path << ": " << width << " x " << height;
		EXPECT_TRUE(log.Contains(spdlog::level::err, fmt::format("Could not decode image '{}'", path))) << path;
	}

	// A Radiance header that claims 99999 columns, cut short.
	std::ofstream("wide.hdr", std::ios::binary) << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 99999\n";
	EXPECT_EQ(Floats(ImageLoad::LoadImageHDR("wide.hdr", nullptr, nullptr, false)), nullptr);
	EXPECT_TRUE(log.Contains(spdlog::level::err, "Could not decode HDR image 'wide.hdr'"));

	writeFile("real.ico", realIcon);
	uint32_t iconWidth = 0;
	EXPECT_NE(Bytes(ImageLoad::LoadImage("real.ico", &iconWidth, nullptr, nullptr, false)), nullptr);
	EXPECT_EQ(iconWidth, 32u);

	std::vector<uint8_t> row(16384 * 3, 200);
	ASSERT_TRUE(stbi_write_png("widest.png", 16384, 1, 3, row.data(), int(row.size())));
	uint32_t width = 0, height = 0;
	EXPECT_NE(Bytes(ImageLoad::LoadImage("widest.png", &width, &height, nullptr, false)), nullptr);
	EXPECT_EQ(width, 16384u);
}

// FreeImage's own float conversion clamps to 1, which would flatten an environment map.
TEST_F(ImageLoadTest, HDRKeepsValuesAboveOne)
{
	const float rgb[12] = { 4.0f, 0.5f, 0.25f, 1, 2, 3, 0, 0, 0, 8, 16, 0.125f }; // top row first
	ASSERT_TRUE(stbi_write_hdr("sky.hdr", 2, 2, 3, rgb));
	uint32_t width = 0, height = 0;
	Floats pixels(ImageLoad::LoadImageHDR("sky.hdr", &width, &height, false));
	ASSERT_TRUE(pixels);
	ASSERT_EQ(width * height * 4 * sizeof(float), 64u);
	// Bottom row first: pixel 0 is the file's third pixel.
	EXPECT_FLOAT_EQ(pixels[0], 0.0f);
	EXPECT_FLOAT_EQ(pixels[4], 8.0f);
	EXPECT_FLOAT_EQ(pixels[5], 16.0f);
	EXPECT_FLOAT_EQ(pixels[7], 1.0f) << "alpha";
	EXPECT_FLOAT_EQ(pixels[8], 4.0f);
	EXPECT_FLOAT_EQ(pixels[9], 0.5f);

	Floats flipped(ImageLoad::LoadImageHDR("sky.hdr", nullptr, nullptr, true));
	ASSERT_TRUE(flipped);
	EXPECT_FLOAT_EQ(flipped[0], 4.0f);
}

TEST_F(ImageLoadTest, DecodesFromSeveralThreadsAtOnce)
{
	std::vector<uint8_t> image(64 * 64 * 4);
	for (size_t i = 0; i < image.size(); i++)
		image[i] = uint8_t(i * 7);
	ASSERT_TRUE(stbi_write_png("busy.png", 64, 64, 4, image.data(), 64 * 4));
	ASSERT_TRUE(stbi_write_tga("busy.tga", 64, 64, 4, image.data()));
	Bytes reference(ImageLoad::LoadImage("busy.png", nullptr, nullptr, nullptr, true));
	ASSERT_TRUE(reference);

	std::vector<std::future<bool>> results;
	for (int t = 0; t < 8; t++)
	{
		results.push_back(std::async(std::launch::async, [&, t] {
			for (int i = 0; i < 20; i++)
			{
				Bytes pixels(ImageLoad::LoadImage((t % 2) ? "busy.png" : "busy.tga", nullptr, nullptr, nullptr, true));
				if (!pixels || std::memcmp(pixels.get(), reference.get(), image.size()) != 0)
					return false;
			}
			return true;
		}));
	}
	for (auto& result : results)
		EXPECT_TRUE(result.get());
	EXPECT_EQ(std::memcmp(reference.get(), image.data(), image.size()), 0);
}

}
