#pragma once

#include "Platform/Vulkan/VulkanContext.h"
#include "Platform/Vulkan/VulkanSwapchain.h"
#include "support/ScopedRendererAPI.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace Zelvane::Testing {

// One hidden 320x240 GLFW window with the engine's VulkanContext on it, shared by every test of
// the program, with the Khronos validation layer on; nullptr when there is none.
VulkanContext* SharedVulkanContext();
GLFWwindow* SharedVulkanWindow();
// What the context logged while it started.
const std::vector<std::string>& SharedContextStartLog();

// Renderer frame, context frame, record, present: one main-loop pass. False (nothing recorded)
// when the frame could not begin.
bool RunFrame(const std::function<void()>& record);

// Vulkan tests: the shared context, the Vulkan API and the VFS in a scratch folder. A test fails
// when the validation layer reported anything while it ran.
class VulkanTest : public ScratchFolderTest
{
protected:
	void SetUp() override;
	void TearDown() override;

	VulkanContext& Context() { return *m_Context; }
	VulkanSwapchain& Swapchain() { return *m_Context->GetSwapchain(); }

private:
	VulkanContext* m_Context = nullptr;
	std::optional<ScopedRendererAPI> m_API;
	uint32_t m_MessagesBefore = 0;
};

}
