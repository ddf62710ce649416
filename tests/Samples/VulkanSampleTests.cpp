/*
 * Plays the packed sample on Vulkan with the validation layer on, and requires the layer's message
 * count after the application is destroyed to equal the count taken just after start-up. A
 * FrameDriver scripts window sizes and a key by frame number, and the key reaches the game through
 * DrivenInput and InputManager. The chosen API, the validation switch and the environment variable
 * are process-wide, so they are put back at the end.
 */
#include "SamplePack.h"
#include "support/ScratchFolder.h"

#include "Runtime.h"
#include "RuntimeLayer.h"

#include "Scene/Scene.h"
#include "Devices/Vulkan/VulkanContext.h"
#include "Renderer/RendererAPI.h"
#include "Window/InputManager.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Zelvane;
using Zelvane::Testing::DrivenInput;
using Zelvane::Testing::FrameDriver;

namespace {

using VulkanSample = Zelvane::Testing::ScratchFolderTest;

}

// The packed sample on Vulkan under the validation layer with its synchronisation checks: two
// resizes, then R into the 3D room and a while there, and the layer reports nothing.
TEST_F(VulkanSample, PlaysResizedAndInTheRoomWithSynchronisationValidationSilent)
{
	// The layer reads its settings from this folder when the instance is made.
	std::ofstream("vk_layer_settings.txt") << "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n";
	setenv("VK_LAYER_SETTINGS_PATH", std::filesystem::current_path().c_str(), 1);
	VulkanContext::SetValidationEnabled(true);
	const RendererAPIType previousAPI = CurrentRendererAPI;
	std::unique_ptr<Application> application = Zelvane::Testing::StartPackedSample("-Vulkan");
	ASSERT_TRUE(application);
	auto* runtime = static_cast<Runtime*>(application.get());
	ASSERT_TRUE(runtime->IsRunning() && runtime->GetRuntimeLayer());
	RuntimeLayer& layer = *runtime->GetRuntimeLayer();
	GLFWwindow* window = static_cast<GLFWwindow*>(application->GetWindow().GetNativeWindow());
	glfwSetWindowSize(window, 320, 180);
	DrivenInput input(window);
	InputManager::SetInputSource(&input);
	const uint32_t before = VulkanContext::GetValidationMessageCount();

	int roomSince = 0;
	application->PushLayer(new FrameDriver([&](int frame) {
		if (frame == 20 || frame == 40)
			glfwSetWindowSize(window, frame == 20 ? 400 : 300, frame == 20 ? 240 : 200);
		// The driver runs after the game layer, so a key set in frame 60 is seen by the game's
		// update in frame 61 and released by the driver later in that frame.
		input.HeldKey = frame == 60 ? GLFW_KEY_R : 0;
		if (roomSince == 0 && layer.GetActiveScene()->Name == "Room")
			roomSince = frame;
		// Frame 400 ends the run if the room never appears, so the test fails on roomSince instead
		// of hanging.
		if ((roomSince != 0 && frame == roomSince + 40) || frame == 400)
			application->Close();
	}));
	application->Run();
	InputManager::SetInputSource(nullptr);
	// Destroyed before the count is read, so messages from the shutdown count too.
	application.reset();
	CurrentRendererAPI = previousAPI;
	VulkanContext::SetValidationEnabled(false);
	unsetenv("VK_LAYER_SETTINGS_PATH");

	EXPECT_NE(roomSince, 0) << "R switched to the room";
	EXPECT_EQ(VulkanContext::GetValidationMessageCount(), before) << "the validation layer reported messages (see the log)";
}
