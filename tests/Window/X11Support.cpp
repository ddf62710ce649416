#include "X11Support.h"

// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Xvfb resets itself when its last client leaves, and refuses connections while it does. The
// tests end and start GLFW many times, so one connection stays open for the whole program.
class KeepXServerUp : public testing::Environment
{
public:
	void SetUp() override { m_Display = XOpenDisplay(nullptr); }
	void TearDown() override
	{
		if (m_Display)
			XCloseDisplay(m_Display);
	}

private:
	Display* m_Display = nullptr;
};

[[maybe_unused]] testing::Environment* const s_KeepXServerUp = testing::AddGlobalTestEnvironment(new KeepXServerUp);

}

std::vector<uint32_t> ReadX11Icon(GLFWwindow* window)
{
	Display* display = glfwGetX11Display();
	const Atom iconAtom = XInternAtom(display, "_NET_WM_ICON", False);
	Atom type = None;
	int format = 0;
	unsigned long count = 0, remaining = 0;
	unsigned char* data = nullptr;
	XGetWindowProperty(display, glfwGetX11Window(window), iconAtom, 0, 1 << 20, False, XA_CARDINAL,
		&type, &format, &count, &remaining, &data);
	std::vector<uint32_t> words;
	if (data)
	{
		// Format-32 properties come back as longs.
		const auto* values = reinterpret_cast<const unsigned long*>(data);
		for (unsigned long i = 0; i < count; i++)
			words.push_back(static_cast<uint32_t>(values[i]));
		XFree(data);
	}
	return words;
}
