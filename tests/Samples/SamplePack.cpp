#include "SamplePack.h"

#include "Files/PackWriter.h"
#include "Runtime.h"
#include "Renderer/Framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Zelvane::Testing {

void StagePackedSample()
{
	namespace fs = std::filesystem;
	const fs::path output = ZELVANE_OUTPUT_DIR;
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll", "Sample.dll" })
		fs::copy_file(output / file, file);
	fs::copy(output / "Assets", "Assets", fs::copy_options::recursive);
	WriteGamePack(ZELVANE_SAMPLE_DIR, "GamePack.zpk");
	EXPECT_FALSE(fs::exists("gameproj")) << "the game comes from the pack alone";

	// No sound card here: SDL's disk driver plays to the null device at the real-time pace.
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

std::unique_ptr<Application> StartPackedSample(const char* apiSwitch)
{
	StagePackedSample();

	static char program[] = "ZelvaneRuntime";
	static std::string api;
	api = apiSwitch ? apiSwitch : "";
	static char* argv[2];
	argv[0] = program;
	argv[1] = api.data();
	return std::unique_ptr<Application>(CreateApplication({ apiSwitch ? 2 : 1, argv }));
}

void ExpectNoErrors(const LogCapture& log)
{
	for (const auto& message : log.Messages())
	{
		if (message.Text.find("GLXBadFBConfig") != std::string::npos)
			continue;
		EXPECT_LT(message.Level, spdlog::level::err) << message.Text;
	}
}

std::optional<float> PlayerColumn(Framebuffer& viewport)
{
	std::vector<uint8_t> pixels;
	if (!viewport.ReadColorAttachment(0, pixels))
		return std::nullopt;
	const uint32_t width = viewport.GetSpecification().Width;
	double sum = 0.0;
	size_t count = 0;
	for (size_t i = 0; i + 3 < pixels.size(); i += 4)
	{
		if (pixels[i] > 220 && pixels[i + 1] > 100 && pixels[i + 1] < 180 && pixels[i + 2] < 40)
		{
			sum += double((i / 4) % width);
			++count;
		}
	}
	return count ? std::optional<float>(float(sum / double(count))) : std::nullopt;
}

}
