#pragma once

#include "Renderer/GraphicsContext.h"

#include <array>
#include <cstdint>

namespace Zelvane {

struct GLContextVersion
{
	int Major;
	int Minor;
};

class GLGraphicsContext : public GraphicsContext
{
public:
	// Tried in order by the window: 4.6 core, then 4.5 core (which then needs GL_ARB_gl_spirv).
	static constexpr std::array<GLContextVersion, 2> ContextVersions = { { { 4, 6 }, { 4, 5 } } };

	// Sets the GLFW window hints for a core context of this version; call before glfwCreateWindow.
	static void ApplyWindowHints(int major, int minor);

	explicit GLGraphicsContext(void* nativeWindow);

	bool Init() override;
	void SwapBuffers() override;
	void BeginFrame() override {}
	void OnResize(uint32_t width, uint32_t height) override;
	uint32_t GetWidth() const override { return m_Width; }
	uint32_t GetHeight() const override { return m_Height; }
	uint32_t GetBackBufferCount() const override { return 2; }
	void SetVSync(bool enabled) override;

private:
	void* m_Window; // GLFWwindow, owned by the window
	uint32_t m_Width = 0;
	uint32_t m_Height = 0;
};

}
