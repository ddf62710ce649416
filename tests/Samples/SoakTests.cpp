#include "SamplePack.h"
#include "support/D3D12TestSupport.h"

#include "App/Application.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>

using namespace Zelvane;
using Zelvane::Testing::FrameDriver;

namespace {

// Resident set of this process in bytes, from the kernel's page counts.
std::optional<long long> ResidentBytes()
{
	FILE* file = std::fopen("/proc/self/statm", "r");
	if (!file)
		return std::nullopt;
	long long size = 0, resident = 0;
	const int read = std::fscanf(file, "%lld %lld", &size, &resident);
	std::fclose(file);
	if (read != 2)
		return std::nullopt;
	return resident * sysconf(_SC_PAGESIZE);
}

struct SoakCase
{
	const char* Switch;
	friend void PrintTo(const SoakCase& soak, std::ostream* out) { *out << soak.Switch; }
};

class Soak : public Zelvane::Testing::StandInTest, public testing::WithParamInterface<SoakCase> {};

constexpr int WarmUpFrames = 100;
constexpr int MeasuredFrames = 600;
// About 13 KB a frame over the measured stretch; the growth this guards against was 0.8 MB.
constexpr long long AllowedGrowth = 8ll << 20;

}

// The packed sample, played frame by frame on each back end: once the first frames have filled
// every cache, the player's memory stays flat however long it runs.
TEST_P(Soak, ResidentMemoryStaysFlatOnceWarm)
{
#ifdef ZELVANE_SANITIZE
	GTEST_SKIP() << "the sanitizer keeps freed blocks in quarantine, so resident memory grows by design";
#endif
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample(GetParam().Switch);
	ASSERT_TRUE(application);
	// The stand-in device's draw log (for tests that read the draws, bounded at its capacity)
	// would fill during the measured frames; this guards the player's own memory. A no-op
	// on the other back ends.
	D3D12StandIn::SetDrawLogEnabled(false);
	// A small window keeps the frames short on the software drivers.
	glfwSetWindowSize(static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow()), 320, 180);
	std::optional<long long> warm, end;
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame == WarmUpFrames)
			warm = ResidentBytes();
		if (frame == WarmUpFrames + MeasuredFrames)
		{
			end = ResidentBytes();
			application->Close();
		}
	}));
	application->Run();
	ASSERT_TRUE(warm && end) << "the sample ran " << WarmUpFrames + MeasuredFrames << " frames";
	EXPECT_LT(*end - *warm, AllowedGrowth) << GetParam().Switch << ": " << (*end - *warm) / 1024 << " KB more after "
		<< MeasuredFrames << " frames";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, Soak, testing::Values(SoakCase{ "-Vulkan" }, SoakCase{ "-OpenGL" }, SoakCase{ "-DirectX12" }),
	[](const testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.Switch + 1); });
