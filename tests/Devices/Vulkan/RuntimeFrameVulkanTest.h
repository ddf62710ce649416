#pragma once

// The Vulkan test device with the pixel cases' renderers started, for the runtime-frame pixel
// cases, under the validation layer.
#include "support/VulkanTestSupport.h"
#include "Renderer3D/RuntimeFramePixels.h"

namespace Zelvane::Testing {

class RuntimeFrameVulkanTest : public VulkanTest
{
protected:
	void SetUp() override
	{
		VulkanTest::SetUp();
		if (HasFatalFailure())
			return;
		InitPixelRenderers();
		m_Initialised = true;
	}
	void TearDown() override
	{
		Context().WaitIdle();
		if (m_Initialised)
			ShutdownPixelRenderers();
		VulkanTest::TearDown();
	}

	// One main-loop pass; the targets are read once the device has finished it.
	RunPixelFrame Run()
	{
		return [this](const std::function<void()>& record) {
			EXPECT_TRUE(RunFrame(record));
			Context().WaitIdle();
		};
	}

private:
	bool m_Initialised = false;
};

}
