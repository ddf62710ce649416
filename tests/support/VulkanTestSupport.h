#pragma once

#include "Devices/Vulkan/VulkanContext.h"
#include "Renderer/Pipeline.h"
#include "Devices/Vulkan/VulkanSwapchain.h"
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
// A hidden window without a client API, for a Vulkan context; GLFW must be started. Null when
// it could not be made.
GLFWwindow* CreateHiddenVulkanWindow(int width, int height, const char* title);

// Renderer frame, context frame, record, present: one main-loop pass. False (nothing recorded)
// when the frame could not begin.
bool RunFrame(const std::function<void()>& record);

// A shader file written under the working folder and built by the current API's Shader::Create.
Ref<Shader> WriteAndCreateShader(const std::string& fileName, const std::string& source);

// The vertex stage of a full-screen triangle: three vertices, no buffer.
extern const char* const FullScreenTriangleVertex;
// A full-screen triangle in the colour of the uniform block "Colour" at binding 0; the same GLSL
// on every back end.
extern const std::string SolidColourShader;

// No culling, no depth, no blending: what the pixel tests draw with.
PipelineSpecification PlainPipeline(const Ref<Shader>& shader, std::vector<FramebufferTextureFormat> colorFormats);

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
