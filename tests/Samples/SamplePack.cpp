#include "SamplePack.h"

#include "Files/PackWriter.h"
#include "OS/FileSystem.h"
#include "Runtime.h"
#include "Renderer/Framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Zelvane::Testing {

namespace {
	namespace fs = std::filesystem;

	// Players that other tests start beside the build's assets write its shader cache meanwhile: a
	// file listed and then gone (a temporary renamed over its target, or removed as stale) is
	// skipped, as are the temporaries themselves.
	void CopyAssets(const fs::path& from, const fs::path& to)
	{
		for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it)
		{
			const fs::path target = to / fs::relative(it->path(), from);
			if (it->is_directory())
			{
				fs::create_directories(target);
				continue;
			}
			if (it->path().string().ends_with(FileSystem::TemporarySuffix))
				continue;
			std::error_code error;
			fs::copy_file(it->path(), target, error);
			if (error && error != std::errc::no_such_file_or_directory)
				throw fs::filesystem_error("cannot copy", it->path(), target, error);
		}
	}
}

void StagePackedSample()
{
	const fs::path output = ZELVANE_OUTPUT_DIR;
	for (const char* file : { "Coral.Managed.dll", "Coral.Managed.runtimeconfig.json", "ZelvaneScriptBridge.dll", "Sample.dll" })
		fs::copy_file(output / file, file);
	CopyAssets(output / "Assets", "Assets");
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
