/*
 * Checks the record that tells the renderer how each graphics API differs, and the choice of
 * another API where Direct3D 12 cannot present. The record tests walk one table: each row selects
 * its API with a scoped object made inside the loop body, then reads the record or a result that
 * depends on it. The selection must come first, because the functions under test take no API
 * argument. The fallback test hands a fake list of devices to the choice function, then checks the
 * API returned, the log lines and whether the instance was given back.
 */
#include "Devices/PresentableAPI.h"
#include "Devices/Vulkan/VulkanProbe.h"
#include "Renderer/GraphicsContext.h"
#include "Renderer/RendererAPI.h"
#include "Renderer/RendererCapabilities.h"
#include "Renderer2D/Renderer2D.h"
#include "support/LogCapture.h"
#include "support/ScopedRendererAPI.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zelvane {

namespace {
	// The table rows fill these fields by position, and most of them are neighbouring bools. A new
	// field therefore needs a value at the same place in each row, and two swapped bools would
	// still compile.
	struct ExpectedRecord
	{
		RendererAPIType API;
		bool HasDevice;
		FrontFace MeshFrontFace;
		bool DepthRangeMinusOneToOne;
		bool RemapsClipSpace;
		bool TargetRowZeroIsTop;
		bool CreatesTexturesOnWorkers;
		// Compared with whether the record's RebuildSamplers pointer is set, not with a bool. Only
		// the Direct3D 12 row expects it.
		bool RebuildsSamplers;
		bool HasGui;
	};

	constexpr FrontFace CCW = FrontFace::CounterClockwise;
	// Used by the Vulkan row alone. Direct3D 12 remaps clip space too, yet keeps counter-clockwise
	// faces, so the one flag does not follow from the other.
	constexpr FrontFace CW = FrontFace::Clockwise;

	// An unknown value reads as API None.
	constexpr ExpectedRecord Records[] = {
		{ RendererAPIType::None, false, CCW, false, false, false, true, false, false },
		{ RendererAPIType::OpenGL, true, CCW, true, false, false, false, false, true },
		{ RendererAPIType::Vulkan, true, CW, false, true, false, true, false, true },
		{ RendererAPIType::DirectX12, true, CCW, false, true, true, true, true, true },
		{ static_cast<RendererAPIType>(7), false, CCW, false, false, false, true, false, false },
	};
}

TEST(RendererCapabilities, EachBackEndGivesItsOwnRecord)
{
	for (const ExpectedRecord& expected : Records)
	{
		// The checks below do not name the row, so the trace adds the API's number to each
		// failure.
		SCOPED_TRACE(static_cast<int>(expected.API));
		Testing::ScopedRendererAPI api(expected.API);
		const RendererCapabilities& record = GetRendererCapabilities();
		EXPECT_EQ(record.HasDevice, expected.HasDevice);
		EXPECT_EQ(record.MeshFrontFace, expected.MeshFrontFace);
		EXPECT_EQ(record.DepthRangeMinusOneToOne, expected.DepthRangeMinusOneToOne);
		EXPECT_EQ(record.RemapsClipSpace, expected.RemapsClipSpace);
		EXPECT_EQ(record.TargetRowZeroIsTop, expected.TargetRowZeroIsTop);
		EXPECT_EQ(record.CreatesTexturesOnWorkers, expected.CreatesTexturesOnWorkers);
		EXPECT_EQ(record.RebuildSamplers != nullptr, expected.RebuildsSamplers);
		// A mismatch ends the test here, so the rows after it are not checked.
		ASSERT_EQ(record.Gui != nullptr, expected.HasGui);
		if (record.Gui)
		{
			// A GUI table has to be complete: one missing entry of the four fails the row.
			EXPECT_TRUE(record.Gui->Init && record.Gui->NewFrame && record.Gui->Render && record.Gui->Shutdown);
		}
	}
}

// The comparison is exact. An API that does not remap must hand back the very same matrix, not one
// that is merely close, and an API that does must change at least one element.
TEST(RendererCapabilities, TheFrontEndsClipSpaceFollowsTheRecord)
{
	const glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 100.0f);
	for (const ExpectedRecord& expected : Records)
	{
		Testing::ScopedRendererAPI api(expected.API);
		EXPECT_EQ(ClipSpaceCorrection(projection) != projection, expected.RemapsClipSpace) << static_cast<int>(expected.API);
	}
}

// OpenGL tries each context version in turn and says which one was refused; the others make
// one window without a client API.
TEST(RendererCapabilities, WindowAttemptsComeFromTheSelectedAPI)
{
	{
		// The inner braces end this selection before the loop below makes its own.
		Testing::ScopedRendererAPI api(RendererAPIType::OpenGL);
		const std::vector<WindowAttempt> attempts = GraphicsContext::WindowAttempts();
		// Both elements are read next, so a wrong size has to stop the test. The order counts too:
		// 4.6 is tried before 4.5.
		ASSERT_EQ(attempts.size(), 2u);
		EXPECT_EQ(attempts[0].Refused, "No OpenGL 4.6 context for the window");
		EXPECT_EQ(attempts[1].Refused, "No OpenGL 4.5 context for the window");
		for (const WindowAttempt& attempt : attempts)
			EXPECT_TRUE(attempt.ApplyHints);
	}
	for (auto value : { RendererAPIType::None, RendererAPIType::Vulkan, RendererAPIType::DirectX12 })
	{
		Testing::ScopedRendererAPI api(value);
		const std::vector<WindowAttempt> attempts = GraphicsContext::WindowAttempts();
		ASSERT_EQ(attempts.size(), 1u) << static_cast<int>(value);
		EXPECT_TRUE(attempts[0].ApplyHints);
		EXPECT_TRUE(attempts[0].Refused.empty());
	}
}

// Only Direct3D 12 is ever replaced.
TEST(RendererCapabilities, PresentableAPIKeepsEveryAPIButDirect3D12)
{
	// The second argument says whether Direct3D 12 can present, and these three APIs ignore it.
	// Direct3D 12 with false is left to the probe test, where a fake list of devices fixes the
	// answer.
	for (auto value : { RendererAPIType::None, RendererAPIType::OpenGL, RendererAPIType::Vulkan })
	{
		EXPECT_EQ(PresentableAPI(value, false), value);
		EXPECT_EQ(PresentableAPI(value, true), value);
	}
	EXPECT_EQ(PresentableAPI(RendererAPIType::DirectX12, true), RendererAPIType::DirectX12);
}

namespace {
	// The probe's questions answered from a list, as a machine with those devices would.
	class FakeProbe : public VulkanProbeQueries
	{
	public:
		// The fake keeps its own list, and DescribeDevices returns a copy, so the table row stays
		// unchanged.
		FakeProbe(bool instance, std::vector<PhysicalDeviceDescription> devices) : m_Instance(instance), m_Devices(std::move(devices)) {}
		bool CreateInstance() override { return m_Instance; }
		std::vector<PhysicalDeviceDescription> DescribeDevices() override { return m_Devices; }
		void DestroyInstance() override { Destroyed = true; }
		// Shows that DestroyInstance was called, but not how often.
		bool Destroyed = false;

	private:
		bool m_Instance;
		std::vector<PhysicalDeviceDescription> m_Devices;
	};
}

// The default API gives way to Vulkan only where the context could start: an instance with the
// surface extensions and a device with both families, VK_KHR_swapchain and the 1.3 features;
// anywhere else to OpenGL, saying which. Where only a CPU rasteriser qualifies, OpenGL is chosen too,
// and the log says why.
TEST(RendererCapabilities, TheVulkanProbeAsksWhatTheContextNeeds)
{
	constexpr auto Gpu = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
	constexpr auto Cpu = VK_PHYSICAL_DEVICE_TYPE_CPU;
	// Each device gives its type, two queue family indices (-1 for none, the second being the
	// presenting one), the swap-chain extension and the 1.3 features. List order must not matter:
	// a full CPU device followed by a full GPU gives Vulkan, but with a GPU of { 0, 0, true, false
	// } no GPU qualifies, so the result is OpenGL with the CPU message.
	const struct
	{
		const char* Machine;
		bool Instance;
		std::vector<PhysicalDeviceDescription> Devices;
		RendererAPIType Expected;
		// Rows that leave this out expect the CPU message to be absent, which is checked as
		// strictly as its presence.
		bool CpuOnly = false;
	} cases[] = {
		{ "a device with all it needs", true, { { Gpu, 0, 0, true, true } }, RendererAPIType::Vulkan },
		{ "no swap-chain extension", true, { { Gpu, 0, 0, false, true } }, RendererAPIType::OpenGL },
		{ "no presenting family", true, { { Gpu, 0, -1, true, true } }, RendererAPIType::OpenGL },
		{ "no 1.3 features", true, { { Gpu, 0, 0, true, false } }, RendererAPIType::OpenGL },
		{ "a second device that has it all", true, { { Gpu, 0, 0, false, true }, { Gpu, 1, 1, true, true } }, RendererAPIType::Vulkan },
		{ "no instance with the surface extensions", false, {}, RendererAPIType::OpenGL },
		{ "only a CPU rasteriser", true, { { Cpu, 0, 0, true, true } }, RendererAPIType::OpenGL, true },
		{ "a CPU rasteriser beside a GPU that lacks a feature", true, { { Cpu, 0, 0, true, true }, { Gpu, 0, 0, true, false } },
			RendererAPIType::OpenGL, true },
		{ "a CPU rasteriser listed before a GPU", true, { { Cpu, 0, 0, true, true }, { Gpu, 0, 0, true, true } }, RendererAPIType::Vulkan },
	};
	for (const auto& machine : cases)
	{
		// A new capture for each row keeps the lines of earlier rows out of the counts.
		Testing::LogCapture log(Log::GetCoreLogger());
		FakeProbe probe(machine.Instance, machine.Devices);
		EXPECT_EQ(PresentableAPI(RendererAPIType::DirectX12, false, probe), machine.Expected) << machine.Machine;
		const std::string line = std::string("[D3D12] Direct3D 12 cannot present on this platform; using ") +
			(machine.Expected == RendererAPIType::Vulkan ? "Vulkan." : "OpenGL.");
		EXPECT_TRUE(log.Contains(spdlog::level::info, line)) << machine.Machine;
		// One tagged line in all, so the replacement is announced once and no second reason
		// appears under the same tag.
		EXPECT_EQ(log.Count("[D3D12]"), 1u) << machine.Machine;
		EXPECT_EQ(log.Contains(spdlog::level::info,
					  "[Renderer] The only Vulkan device is a CPU rasteriser, where OpenGL draws faster; pass -Vulkan to use it anyway."),
			machine.CpuOnly)
			<< machine.Machine;
		// The two must match both ways: an instance that was made is destroyed, and where
		// CreateInstance failed DestroyInstance is not called.
		EXPECT_EQ(probe.Destroyed, machine.Instance) << machine.Machine << ": an instance made is destroyed";
	}
}

}
