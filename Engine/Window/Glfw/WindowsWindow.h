#pragma once

#include "Window/Window.h"
#include "Window/Glfw/GlfwInputSource.h"

#include <bitset>
#include <memory>

struct GLFWwindow;

namespace Zelvane {

class GraphicsContext;

// The player's GLFW window (the name is kept from the Windows build; the code is GLFW's).
// Owns its graphics context; events are dispatched synchronously from GLFW's callbacks.
class WindowsWindow : public Window
{
public:
	explicit WindowsWindow(const WindowProps& props);
	~WindowsWindow() override;

	void OnUpdate() override;
	void BeginFrame() override;

	uint32_t GetWidth() const override { return m_Data.Width; }
	uint32_t GetHeight() const override { return m_Data.Height; }
	std::pair<uint32_t, uint32_t> GetSize() const override { return { m_Data.Width, m_Data.Height }; }
	std::pair<float, float> GetPosition() const override;

	void SetEventCallback(const EventCallbackFn& callback) override { m_Data.EventCallback = callback; }
	void SetVSync(bool enabled) override;
	bool IsVSync() const override { return m_Data.VSync; }

	// Null when creation failed.
	void* GetNativeWindow() const override { return m_Window; }
	void Maximize() override;
	bool IsDeviceLost() const override;

	// Called by the constructor; false (with an error logged and nothing left open) on failure.
	bool Init(const WindowProps& props);
	void Shutdown();

	struct WindowData
	{
		std::string Title;
		uint32_t Width = 0;
		uint32_t Height = 0;
		bool VSync = false;
		EventCallbackFn EventCallback;
		GraphicsContext* Context = nullptr;
		// What this window has reported down, so that a release repeated by the window system
		// (sticky input lets X input-method duplicates through) is reported once.
		std::bitset<349> KeysDown;   // GLFW_KEY_LAST + 1
		std::bitset<8> ButtonsDown;  // GLFW_MOUSE_BUTTON_LAST + 1
	};

private:
	bool CreateNativeWindow(uint32_t width, uint32_t height);
	void FitToWorkAreaIfNotMaximized();
	void LoadIcon();
	void InstallCallbacks();

	WindowData m_Data;
	GLFWwindow* m_Window = nullptr;
	std::unique_ptr<GraphicsContext> m_Context;
	GlfwInputSource m_InputSource;
};

}
