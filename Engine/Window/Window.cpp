/*
 * Makes windows through a replaceable factory, falling back to the platform window while that
 * factory is empty.
 */
#include "Window/Window.h"
#include "Window/Glfw/WindowsWindow.h"

namespace Zelvane {

namespace {
	Window::Factory& GetFactory()
	{
		// Function-local, so it is constructed on first use, even if that comes during another
		// file's static initialisation.
		static Window::Factory factory;
		return factory;
	}

	std::unique_ptr<Window> CreatePlatformWindow(const WindowProps& props)
	{
		auto window = std::make_unique<WindowsWindow>(props);
		if (!window->GetNativeWindow())
			return nullptr; // the reason is logged already
		return window;
	}
}

std::unique_ptr<Window> Window::Create(const WindowProps& props)
{
	if (GetFactory())
		return GetFactory()(props);
	return CreatePlatformWindow(props);
}

void Window::SetFactory(Factory factory)
{
	GetFactory() = std::move(factory);
}

}
