#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace Zelvane {

// Front end of the device layer: the API object, the 2D and 3D renderers and the
// deferred release of GPU objects over three frames in flight.
class Renderer
{
public:
	static constexpr uint32_t FramesInFlight = 3;

	// Start and stop the API and both renderers; defined with the renderers, above the back ends.
	static void Init();
	static void Shutdown();
	static void OnWindowResize(uint32_t width, uint32_t height);
	static void BeginFrame();
	// "None", "OpenGL", "Vulkan", "DirectX12"; empty for an unknown value.
	static std::string GetAPIName();

	// Any thread. Runs the task at the third BeginFrame from now, when no frame in flight can use the object.
	static void SubmitResourceFree(std::function<void()>&& task);
	// Runs every queued task at once, slot 0 first.
	static void FlushResourceFreeQueues();
	// Inline: every mesh submission reads it.
	static uint32_t GetCurrentFrameIndex() { return s_FrameIndex.load(std::memory_order_relaxed); }
	// Counts BeginFrame calls; tells two passes over the same frame slot apart.
	static uint64_t GetFrameNumber();

private:
	// Written only by BeginFrame under the release lock; read without it on the main thread.
	static inline std::atomic<uint32_t> s_FrameIndex = 0;
};

}
