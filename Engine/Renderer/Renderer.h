#pragma once

#include <cstdint>
#include <functional>

namespace Zelvane {

// Front end of the device layer: the API object, the 2D and 3D renderers and the
// deferred release of GPU objects over three frames in flight.
class Renderer
{
public:
	static constexpr uint32_t FramesInFlight = 3;

	static void Init();
	static void Shutdown();
	static void BeginFrame();
	static void OnWindowResize(uint32_t width, uint32_t height);
	static const char* GetAPIName();

	// Runs the task at the third BeginFrame from now, when no frame in flight can use the object.
	static void SubmitResourceFree(std::function<void()> task);
	static uint32_t GetCurrentFrameIndex();
};

}
