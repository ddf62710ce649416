#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelvane {

// One try at making the native window: the GLFW hints set just before it is created, and what to
// log when the try is refused.
struct WindowAttempt
{
	std::function<void()> ApplyHints;
	std::string Refused;
};

// The window's device context for the current renderer API.
class GraphicsContext
{
public:
	virtual ~GraphicsContext() = default;
	virtual bool Init() = 0; // false (with an error logged) when the back end cannot run
	virtual void SwapBuffers() = 0;
	virtual void BeginFrame() = 0;
	virtual void EndFrame() {}
	virtual void OnResize(uint32_t width, uint32_t height) = 0;
	virtual uint32_t GetWidth() const = 0;
	virtual uint32_t GetHeight() const = 0;
	virtual uint32_t GetBackBufferCount() const = 0;
	// Only a context that presents through GLFW's swap has an interval to set.
	virtual void SetVSync(bool enabled) {}
	// True once the device is gone for good: frames then begin and present nothing.
	virtual bool IsDeviceLost() const { return false; }

	// nativeWindow is the GLFWwindow*. Null for API None or a back end that is not built.
	static std::unique_ptr<GraphicsContext> Create(void* nativeWindow);
	// The tries, in order, at a window this API's context can start on; they come before the context.
	static std::vector<WindowAttempt> WindowAttempts();
};

}
