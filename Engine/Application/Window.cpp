/*
 * Creates windows through a factory installed at run time; SetFactory must run before Create,
 * which otherwise logs an error and returns null.
 */
#include "Application/Window.h"
#include "Core/Log.h"

namespace Zelvane {

namespace {
	Window::Factory& GetFactory()
	{
		// Built on first use, so a factory can be set even during static initialisation.
		static Window::Factory factory;
		return factory;
	}
}

std::unique_ptr<Window> Window::Create(const WindowProps& props)
{
	if (GetFactory())
		return GetFactory()(props);
	ZV_CORE_ERROR("No window back end is built into this player");
	return nullptr;
}

void Window::SetFactory(Factory factory)
{
	GetFactory() = std::move(factory);
}

}
