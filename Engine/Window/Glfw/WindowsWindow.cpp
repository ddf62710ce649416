#include "Window/Glfw/WindowsWindow.h"
#include "Window/Events/ApplicationEvent.h"
#include "Window/Events/KeyEvent.h"
#include "Window/Events/MouseEvent.h"
#include "Window/InputManager.h"
#include "Core/Log.h"
#include "Renderer/GraphicsContext.h"
#include "Files/ImageLoad.h"

#include <GLFW/glfw3.h>

#include <filesystem>
#include <vector>

namespace Zelvane {

namespace {

	// GLFW is initialised by the first window and terminated with the last one.
	uint8_t s_GLFWWindowCount = 0;

	void GLFWErrorCallback(int error, const char* description)
	{
		ZV_CORE_ERROR("GLFW Error ({0}): {1}", error, description);
	}

	WindowsWindow::WindowData& DataOf(GLFWwindow* window)
	{
		return *static_cast<WindowsWindow::WindowData*>(glfwGetWindowUserPointer(window));
	}

	// The application sets its callback after the window exists; events before that are dropped.
	void Dispatch(GLFWwindow* window, Event& event)
	{
		WindowsWindow::WindowData& data = DataOf(window);
		if (data.EventCallback)
			data.EventCallback(event);
	}

	static_assert(decltype(WindowsWindow::WindowData::KeysDown)().size() == GLFW_KEY_LAST + 1);
	static_assert(decltype(WindowsWindow::WindowData::ButtonsDown)().size() == GLFW_MOUSE_BUTTON_LAST + 1);

	// Records a press or release of a key or button; false for a release of one not down, which
	// is not reported again. Codes outside the table (an unknown key) always pass.
	template<size_t N>
	bool NoteInputEdge(std::bitset<N>& down, int code, int action)
	{
		if (code < 0 || static_cast<size_t>(code) >= N)
			return true;
		if (action == GLFW_RELEASE)
		{
			if (!down.test(static_cast<size_t>(code)))
				return false;
			down.reset(static_cast<size_t>(code));
		}
		else if (action == GLFW_PRESS || action == GLFW_REPEAT)
			down.set(static_cast<size_t>(code));
		return true;
	}

}

WindowsWindow::WindowsWindow(const WindowProps& props)
{
	Init(props);
}

WindowsWindow::~WindowsWindow()
{
	Shutdown();
}

bool WindowsWindow::Init(const WindowProps& props)
{
	m_Data.Title = props.Title;
	m_Data.Width = props.Width;
	m_Data.Height = props.Height;
	m_Data.VSync = props.VSync;

	ZV_CORE_INFO("Creating window {0} ({1}, {2})", props.Title, props.Width, props.Height);

	if (s_GLFWWindowCount == 0)
	{
		// Set first, so that a failing initialisation reports its reason too.
		glfwSetErrorCallback(GLFWErrorCallback);
		if (!glfwInit())
		{
			ZV_CORE_ERROR("Could not initialize GLFW; no window can be created");
			return false;
		}
	}

	uint32_t width = props.Width, height = props.Height;
	glfwDefaultWindowHints();
	if (props.Fullscreen)
	{
		if (const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor()))
		{
			width = static_cast<uint32_t>(mode->width);
			height = static_cast<uint32_t>(mode->height);
		}
		glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
		glfwWindowHint(GLFW_REFRESH_RATE, GLFW_DONT_CARE);
	}
	glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
	glfwWindowHint(GLFW_MAXIMIZED, GLFW_TRUE);

	if (!CreateNativeWindow(width, height))
	{
		if (s_GLFWWindowCount == 0)
			glfwTerminate();
		return false;
	}
	FitToWorkAreaIfNotMaximized();
	int actualWidth = 0, actualHeight = 0;
	glfwGetWindowSize(m_Window, &actualWidth, &actualHeight);
	m_Data.Width = static_cast<uint32_t>(actualWidth);
	m_Data.Height = static_cast<uint32_t>(actualHeight);

	m_Context = GraphicsContext::Create(m_Window);
	if (!m_Context || !m_Context->Init())
	{
		ZV_CORE_ERROR("Could not create the graphics context of the window");
		Shutdown();
		return false;
	}
	m_Data.Context = m_Context.get();

	glfwSetWindowUserPointer(m_Window, &m_Data);
	SetVSync(true);
	LoadIcon();
	InstallCallbacks();

	// Input is polled once a frame; sticky state keeps a press that is released before the next poll.
	glfwSetInputMode(m_Window, GLFW_STICKY_KEYS, GLFW_TRUE);
	glfwSetInputMode(m_Window, GLFW_STICKY_MOUSE_BUTTONS, GLFW_TRUE);
	m_InputSource = GlfwInputSource(m_Window);
	InputManager::SetInputSource(&m_InputSource);
	return true;
}

bool WindowsWindow::CreateNativeWindow(uint32_t width, uint32_t height)
{
	for (const WindowAttempt& attempt : GraphicsContext::WindowAttempts())
	{
		attempt.ApplyHints();
		m_Window = glfwCreateWindow(static_cast<int>(width), static_cast<int>(height), m_Data.Title.c_str(), nullptr, nullptr);
		if (m_Window)
			break;
		if (!attempt.Refused.empty())
			ZV_CORE_INFO("{0}", attempt.Refused);
	}

	if (!m_Window)
	{
		ZV_CORE_ERROR("Could not create the window '{0}'", m_Data.Title);
		return false;
	}
	s_GLFWWindowCount++;
	return true;
}

// Without a window manager the maximised hint has no effect; take the monitor's work area instead.
void WindowsWindow::FitToWorkAreaIfNotMaximized()
{
	if (glfwGetWindowAttrib(m_Window, GLFW_MAXIMIZED))
		return;
	GLFWmonitor* monitor = glfwGetPrimaryMonitor();
	if (!monitor)
		return;
	int x = 0, y = 0, width = 0, height = 0;
	glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
	if (width <= 0 || height <= 0)
		return;
	glfwSetWindowPos(m_Window, x, y);
	glfwSetWindowSize(m_Window, width, height);
}

void WindowsWindow::LoadIcon()
{
	// GLFW wants the top row first.
	uint32_t width = 0, height = 0;
	uint8_t* pixels = ImageLoad::LoadImage("Zelvane.ico", &width, &height, nullptr, true);
	if (!pixels)
		return;
	GLFWimage icon { static_cast<int>(width), static_cast<int>(height), pixels };
	glfwSetWindowIcon(m_Window, 1, &icon);
	delete[] pixels;
}

void WindowsWindow::InstallCallbacks()
{
	glfwSetWindowSizeCallback(m_Window, [](GLFWwindow* window, int width, int height) {
		WindowData& data = DataOf(window);
		// The X server confirms the size the window was fitted to at its first poll; re-creating a
		// swap chain of that same size would throw away the frame being recorded.
		const bool changed = data.Width != static_cast<uint32_t>(width) || data.Height != static_cast<uint32_t>(height);
		data.Width = static_cast<uint32_t>(width);
		data.Height = static_cast<uint32_t>(height);
		if (data.Context && changed)
			data.Context->OnResize(data.Width, data.Height);
		WindowResizeEvent event(data.Width, data.Height);
		Dispatch(window, event);
	});

	glfwSetWindowCloseCallback(m_Window, [](GLFWwindow* window) {
		WindowCloseEvent event;
		Dispatch(window, event);
	});

	// All three key events carry the engine's key code.
	glfwSetKeyCallback(m_Window, [](GLFWwindow* window, int key, int scancode, int action, int mods) {
		if (!NoteInputEdge(DataOf(window).KeysDown, key, action))
			return;
		const KeyCode keyCode = InputManager::ConvertGlfwKey(static_cast<uint16_t>(key));
		// Presses and the keyboard's repeats, in order with the characters, for text editing.
		if (keyCode != 0 && (action == GLFW_PRESS || action == GLFW_REPEAT))
			InputManager::AccumulateTextInput({ 0, keyCode });
		switch (action)
		{
			case GLFW_PRESS:
			{
				KeyPressedEvent event(keyCode, 0, 0);
				Dispatch(window, event);
				break;
			}
			case GLFW_REPEAT:
			{
				KeyPressedEvent event(keyCode, 1, mods);
				Dispatch(window, event);
				break;
			}
			case GLFW_RELEASE:
			{
				KeyReleasedEvent event(keyCode);
				Dispatch(window, event);
				break;
			}
			default:
				break;
		}
	});

	glfwSetCharCallback(m_Window, [](GLFWwindow* window, unsigned int codePoint) {
		// The whole code point for text entry; the event keeps the 16 bits it is specified with.
		InputManager::AccumulateTextInput({ char32_t(codePoint), 0 });
		KeyTypedEvent event(static_cast<uint16_t>(codePoint));
		Dispatch(window, event);
	});

	glfwSetMouseButtonCallback(m_Window, [](GLFWwindow* window, int button, int action, int mods) {
		if (!NoteInputEdge(DataOf(window).ButtonsDown, button, action))
			return;
		if (action == GLFW_PRESS)
		{
			MouseButtonPressedEvent event(static_cast<uint16_t>(button));
			Dispatch(window, event);
		}
		else if (action == GLFW_RELEASE)
		{
			MouseButtonReleasedEvent event(static_cast<uint16_t>(button));
			Dispatch(window, event);
		}
	});

	glfwSetScrollCallback(m_Window, [](GLFWwindow* window, double x, double y) {
		InputManager::AccumulateScroll(static_cast<float>(x), static_cast<float>(y));
		MouseScrolledEvent event(static_cast<float>(x), static_cast<float>(y));
		Dispatch(window, event);
	});

	glfwSetCursorPosCallback(m_Window, [](GLFWwindow* window, double x, double y) {
		MouseMovedEvent event(static_cast<float>(x), static_cast<float>(y));
		Dispatch(window, event);
	});

	glfwSetDropCallback(m_Window, [](GLFWwindow* window, int count, const char** paths) {
		std::vector<std::filesystem::path> dropped;
		dropped.reserve(static_cast<size_t>(count));
		for (int i = 0; i < count; i++)
			dropped.emplace_back(std::string(paths[i]));
		double x = 0.0, y = 0.0;
		glfwGetCursorPos(window, &x, &y);
		WindowDropEvent event(std::move(dropped), static_cast<float>(x), static_cast<float>(y));
		Dispatch(window, event);
	});
}

void WindowsWindow::Shutdown()
{
	// First: a Vulkan surface and swapchain talk to the window's X connection, which the last
	// window's glfwTerminate closes.
	m_Data.Context = nullptr;
	m_Context.reset();
	if (!m_Window)
		return;
	if (&InputManager::GetInputSource() == &m_InputSource)
		InputManager::SetInputSource(nullptr);
	glfwDestroyWindow(m_Window);
	m_Window = nullptr;
	if (--s_GLFWWindowCount == 0)
		glfwTerminate();
}

void WindowsWindow::OnUpdate()
{
	glfwPollEvents();
	m_Context->SwapBuffers();
}

void WindowsWindow::BeginFrame()
{
	m_Context->BeginFrame();
}

bool WindowsWindow::IsDeviceLost() const
{
	return m_Context && m_Context->IsDeviceLost();
}

std::pair<float, float> WindowsWindow::GetPosition() const
{
	int x = 0, y = 0;
	glfwGetWindowPos(m_Window, &x, &y);
	return { static_cast<float>(x), static_cast<float>(y) };
}

void WindowsWindow::SetVSync(bool enabled)
{
	if (m_Context)
		m_Context->SetVSync(enabled);
	m_Data.VSync = enabled;
}

void WindowsWindow::Maximize()
{
	glfwMaximizeWindow(m_Window);
	FitToWorkAreaIfNotMaximized();
}

}
