#include "OpenGLApplication.h"
#include "support/X11Support.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace Zelvane;

namespace {

// A screen image written by xwd: a ZPixmap of 24-bit colour in 32-bit pixels.
struct XwdImage
{
	uint32_t Width = 0, Height = 0, BytesPerLine = 0;
	uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
	bool LittleEndian = true;
	std::vector<uint8_t> Pixels;

	struct Rgb { int R, G, B; };

	Rgb At(uint32_t x, uint32_t y) const
	{
		const uint8_t* p = Pixels.data() + y * BytesPerLine + x * 4;
		const uint32_t word = LittleEndian ? (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
		                                   : (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
		const auto channel = [&](uint32_t mask) {
			int shift = 0;
			while (mask && !(mask & 1)) { mask >>= 1; shift++; }
			return static_cast<int>((word >> shift) & mask);
		};
		return { channel(RedMask), channel(GreenMask), channel(BlueMask) };
	}
};

std::optional<XwdImage> ReadXwd(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const auto field = [&](size_t index) {
		const uint8_t* p = bytes.data() + index * 4; // header fields are big-endian
		return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
	};
	if (bytes.size() < 100)
		return std::nullopt;
	const uint32_t headerSize = field(0), version = field(1), format = field(2), bitsPerPixel = field(11);
	if (version != 7 || format != 2 || bitsPerPixel != 32)
		return std::nullopt;
	XwdImage image;
	image.Width = field(4);
	image.Height = field(5);
	image.LittleEndian = field(7) == 0;
	image.BytesPerLine = field(12);
	image.RedMask = field(14);
	image.GreenMask = field(15);
	image.BlueMask = field(16);
	const uint64_t start = uint64_t(headerSize) + uint64_t(field(19)) * 12; // then the colour map
	const uint64_t size = uint64_t(image.BytesPerLine) * image.Height;
	if (image.BytesPerLine < image.Width * 4 || start + size > bytes.size())
		return std::nullopt;
	image.Pixels.assign(bytes.begin() + start, bytes.begin() + start + size);
	return image;
}

// Clears every frame to a known colour, shows one GUI window and closes the application
// after a few frames.
class ScreenshotLayer : public Layer
{
public:
	void OnUpdate(Timestep ts) override
	{
		glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		if (++m_Frames == 5)
			Application::Get().Close();
	}

	void OnImGuiRender() override
	{
		if (!DrawsGuiWindow)
			return;
		ImGui::SetNextWindowPos(ImVec2(100, 100));
		ImGui::SetNextWindowSize(ImVec2(300, 200));
		ImGui::Begin("Probe");
		ImGui::End();
	}

#ifdef __SANITIZE_ADDRESS__
	// The software driver's JIT-compiled draw code leaks two blocks that the leak checker reports.
	static constexpr bool DrawsGuiWindow = false;
#else
	static constexpr bool DrawsGuiWindow = true;
#endif

private:
	int m_Frames = 0;
};

// The application runs on a private X server: windows of tests running beside this one would
// otherwise cover parts of the screen.
class ScreenshotTest : public OpenGLApplicationTest
{
protected:
	void SetUp() override
	{
		m_Server.emplace(1024, 768);
		OpenGLApplicationTest::SetUp();
	}

	void TearDown() override
	{
		OpenGLApplicationTest::TearDown(); // the window goes before its server
		m_Server.reset();
	}

	std::optional<PrivateXServer> m_Server;
};

void ExpectNear(const XwdImage::Rgb& actual, const XwdImage::Rgb& expected, const char* where)
{
	EXPECT_NEAR(actual.R, expected.R, 2) << where;
	EXPECT_NEAR(actual.G, expected.G, 2) << where;
	EXPECT_NEAR(actual.B, expected.B, 2) << where;
}

}

TEST_F(ScreenshotTest, TheWindowShowsTheClearedFrameAndTheGui)
{
	ASSERT_FALSE(m_Server->Name().empty()) << "Xvfb did not start";
	Application& app = Start();
	ASSERT_TRUE(app.IsRunning());
	app.PushLayer(new ScreenshotLayer());
	app.Run();

	ASSERT_EQ(std::system("xwd -root -silent -out screen.xwd"), 0);
	const auto screen = ReadXwd("screen.xwd");
	ASSERT_TRUE(screen.has_value());

	const auto [windowX, windowY] = app.GetWindow().GetPosition();
	const auto [width, height] = app.GetWindow().GetSize();
	ASSERT_GE(width, 500u);
	ASSERT_GE(height, 400u);
	const auto onScreen = [&](uint32_t x, uint32_t y) { return screen->At(uint32_t(windowX) + x, uint32_t(windowY) + y); };

	const XwdImage::Rgb cleared { 51, 102, 204 };
	ExpectNear(onScreen(20, 20), cleared, "window corner");
	ExpectNear(onScreen(width - 20, height - 20), cleared, "opposite corner");
	ExpectNear(onScreen(width / 2 + 200, height / 2), cleared, "beside the GUI window");
	// The GUI window's body is drawn in the theme's window colour (0.1, 0.105, 0.11).
	if (ScreenshotLayer::DrawsGuiWindow)
		ExpectNear(onScreen(250, 220), { 26, 27, 28 }, "GUI window");
}
