#pragma once

#include <cstdint>
#include <memory>

namespace Zelvane {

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

	// nativeWindow is the GLFWwindow*. Null for API None or a back end that is not built.
	static std::unique_ptr<GraphicsContext> Create(void* nativeWindow);
};

}
