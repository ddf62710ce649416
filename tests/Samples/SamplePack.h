#pragma once

#include "App/Application.h"
#include "Window/Glfw/GlfwInputSource.h"
#include "Window/Layer.h"
#include "Renderer/Framebuffer.h"
#include "support/LogCapture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Zelvane::Testing {

// The sample packed into "GamePack.zpk" in the working folder beside the player's assemblies and
// the engine's assets, the way a game ships, with sound going to SDL's disk driver (there is no
// sound card).
void StagePackedSample();
// The staged sample started by the player's own application with the renderer switch (none when null).
std::unique_ptr<Application> StartPackedSample(const char* apiSwitch);

// No message at error level or above, but the software driver's refusal of 4.6.
void ExpectNoErrors(const LogCapture& log);

// Mean column of the player's orange in the game view's picture, if any pixel shows it.
std::optional<float> PlayerColumn(Framebuffer& viewport);

// The window's own input with one key held down by the test.
class DrivenInput : public GlfwInputSource
{
public:
	using GlfwInputSource::GlfwInputSource;
	bool IsKeyPressed(int key) const override { return (key == HeldKey && HeldKey != 0) || GlfwInputSource::IsKeyPressed(key); }
	int HeldKey = 0;
};

// Runs after the game layer each frame: a test script over frame numbers.
class FrameDriver : public Layer
{
public:
	explicit FrameDriver(std::function<void(int)> step) : m_Step(std::move(step)) {}
	void OnUpdate(Timestep) override { m_Step(++m_Frame); }

private:
	std::function<void(int)> m_Step;
	int m_Frame = 0;
};

}
