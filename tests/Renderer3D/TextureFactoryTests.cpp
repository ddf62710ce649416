// The image-texture factory over the fake device: the file is decoded once, above the back end,
// which receives the pixels or the placeholder.
#include "FakeDeviceRow.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <fstream>

namespace Zelvane::Testing {

namespace {
	class TextureFactoryTest : public ScratchFolderTest
	{
	protected:
		void SetUp() override
		{
			ScratchFolderTest::SetUp();
			InstallFakeDevice();
			FakeDeviceLog::Get().Images.clear();
			FakeDeviceLog::Get().ImagePixels.clear();
		}

		ScopedRendererAPI API{ RendererAPIType::OpenGL };
	};

	// A 1x2 binary PPM: a red top row over a blue bottom row.
	void WriteRows(const char* path)
	{
		std::ofstream(path, std::ios::binary) << "P6\n1 2\n255\n" << std::string("\xFF\x00\x00\x00\x00\xFF", 6);
	}

	const std::vector<uint8_t> Magenta = { 255, 0, 255, 255 };
}

TEST_F(TextureFactoryTest, TheBackEndReceivesTheDecodedRowsFlippedUnlessKept)
{
	WriteRows("rows.ppm");
	struct Case
	{
		bool KeepRows;
		std::vector<uint8_t> Pixels;
	};
	const Case cases[] = {
		{ false, { 255, 0, 0, 255, 0, 0, 255, 255 } }, // top row first
		{ true, { 0, 0, 255, 255, 255, 0, 0, 255 } },  // the file's bottom row first
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.KeepRows);
		FakeDeviceLog& log = FakeDeviceLog::Get();
		log.Images.clear();
		log.ImagePixels.clear();
		const Ref<Texture2D> texture = Texture2D::Create("rows", "rows.ppm", {}, { false, c.KeepRows, false });
		ASSERT_TRUE(texture);
		EXPECT_EQ(texture->GetName(), "rows");
		ASSERT_EQ(log.Images.size(), 1u) << "one decode, one texture";
		EXPECT_TRUE(log.Images[0].Decoded);
		EXPECT_EQ(log.Images[0].Width, 1u);
		EXPECT_EQ(log.Images[0].Height, 2u);
		EXPECT_EQ(log.Images[0].BitsPerPixel, 32u);
		EXPECT_EQ(log.ImagePixels[0], c.Pixels);
	}
}

TEST_F(TextureFactoryTest, AFileThatCannotBeDecodedArrivesAsTheMarkedPlaceholder)
{
	std::ofstream("broken.png", std::ios::binary) << "garbage";
	for (const char* path : { "broken.png", "missing.png" })
	{
		SCOPED_TRACE(path);
		LogCapture log;
		FakeDeviceLog::Get().Images.clear();
		FakeDeviceLog::Get().ImagePixels.clear();
		ASSERT_TRUE(Texture2D::Create(path, path, {}, {}));
		ASSERT_EQ(FakeDeviceLog::Get().Images.size(), 1u);
		const DecodedImage& image = FakeDeviceLog::Get().Images[0];
		EXPECT_FALSE(image.Decoded);
		EXPECT_EQ(image.Width, 1u);
		EXPECT_EQ(image.Height, 1u);
		EXPECT_EQ(image.BitsPerPixel, 32u);
		EXPECT_EQ(FakeDeviceLog::Get().ImagePixels[0], Magenta);
		EXPECT_EQ(log.Count("Could not decode image"), path == std::string("broken.png") ? 1u : 0u);
	}
}

// Without a device for the selected API nothing is made, so nothing is read or decoded either.
TEST_F(TextureFactoryTest, NoDeviceDecodesNothing)
{
	std::ofstream("broken.png", std::ios::binary) << "garbage";
	ScopedRendererAPI none(RendererAPIType::None);
	LogCapture log;
	EXPECT_FALSE(Texture2D::Create("broken", "broken.png", {}, {}));
	EXPECT_FALSE(log.ContainsText("Could not decode image"));
	EXPECT_TRUE(FakeDeviceLog::Get().Images.empty());
}

}
