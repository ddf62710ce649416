/*
 * Lets tests look at GLFW windows from the X11 side and feed them input, and can start a separate
 * Xvfb server. The readers and senders use GLFW's own display connection, so GLFW must be running.
 * PrivateXServer points DISPLAY at its server for its lifetime, so it has to be created before
 * whatever should connect to it.
 */
#include "support/X11Support.h"

// gtest first: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Xvfb resets itself when its last client leaves, and refuses connections while it does. The
// tests end and start GLFW many times, so one connection stays open for the whole program.
class KeepXServerUp : public testing::Environment
{
public:
	// Null when no X server answers, in which case TearDown has nothing to close.
	void SetUp() override { m_Display = XOpenDisplay(nullptr); }
	void TearDown() override
	{
		if (m_Display)
			XCloseDisplay(m_Display);
	}

private:
	Display* m_Display = nullptr;
};

// Registered during static initialization, before main runs the tests; GoogleTest owns and deletes
// the object.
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
	// The length limit counts 32-bit units, so up to 4 MiB is read. A window without an icon
	// yields no data and an empty result. Otherwise the words are a width, a height and then that
	// many ARGB pixels, repeated for each icon size.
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

// Returns three bytes per pixel, top row first. On failure the result is empty and width and
// height keep their old values.
std::vector<uint8_t> ReadX11WindowPixels(GLFWwindow* window, int& width, int& height)
{
	Display* display = glfwGetX11Display();
	const ::Window id = glfwGetX11Window(window);
	XWindowAttributes attributes {};
	std::vector<uint8_t> rgb;
	XSync(display, False);
	if (!XGetWindowAttributes(display, id, &attributes))
		return rgb;
	XImage* image = XGetImage(display, id, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
	if (!image)
		return rgb;
	width = attributes.width;
	height = attributes.height;
	rgb.reserve(size_t(width) * size_t(height) * 3);
	// Shifts the mask down to bit 0 and the pixel with it: mask FF0000 gives shift 16, so pixel
	// 3366CC yields 33. The value isn't scaled, so a full 0 to 255 range needs 8-bit channels.
	const auto channel = [](unsigned long pixel, unsigned long mask) {
		int shift = 0;
		while (mask && !(mask & 1)) { mask >>= 1; shift++; }
		return uint8_t((pixel >> shift) & mask);
	};
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
		{
			const unsigned long pixel = XGetPixel(image, x, y);
			rgb.push_back(channel(pixel, image->red_mask));
			rgb.push_back(channel(pixel, image->green_mask));
			rgb.push_back(channel(pixel, image->blue_mask));
		}
	XDestroyImage(image);
	return rgb;
}

namespace {

// Each event 10 ms after the one before; XSync leaves it in GLFW's queue.
template<typename Fill>
void SendInput(GLFWwindow* window, int type, long mask, Fill fill)
{
	Display* display = glfwGetX11Display();
	static Time time = 1000;
	XEvent event {};
	event.type = type;
	fill(event, display, glfwGetX11Window(window), time += 10);
	XSendEvent(display, glfwGetX11Window(window), False, mask, &event);
	XSync(display, False);
}

}

void SendX11Key(GLFWwindow* window, const char* keyName, bool press)
{
	SendInput(window, press ? KeyPress : KeyRelease, press ? KeyPressMask : KeyReleaseMask,
		[&](XEvent& event, Display* display, Window target, Time time) {
			event.xkey.display = display;
			event.xkey.window = target;
			event.xkey.root = DefaultRootWindow(display);
			event.xkey.time = time;
			event.xkey.same_screen = True;
			// Events carry key codes, so the keysym name, such as "a" or "Return", is looked up in
			// the server's current key map.
			event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(keyName));
		});
}

void SendX11Button(GLFWwindow* window, unsigned int button, bool press)
{
	SendInput(window, press ? ButtonPress : ButtonRelease, press ? ButtonPressMask : ButtonReleaseMask,
		[&](XEvent& event, Display* display, Window target, Time time) {
			event.xbutton.display = display;
			event.xbutton.window = target;
			event.xbutton.root = DefaultRootWindow(display);
			event.xbutton.time = time;
			event.xbutton.same_screen = True;
			// X numbers the buttons 1 left, 2 middle and 3 right, with 4 and 5 for the wheel.
			event.xbutton.button = button;
		});
}

unsigned long X11WindowId(GLFWwindow* window)
{
	return glfwGetX11Window(window);
}

// Reports failure by leaving m_Name empty, with DISPLAY untouched.
PrivateXServer::PrivateXServer(int width, int height)
{
	int fds[2];
	if (pipe(fds) != 0)
		return;
	// The child inherits the write end of the pipe under the same number, so it can be passed as
	// text.
	const std::string displayFd = std::to_string(fds[1]);
	const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
	m_Pid = fork();
	if (m_Pid == 0)
	{
		close(fds[0]);
		const int devNull = open("/dev/null", O_WRONLY);
		if (devNull >= 0)
		{
			dup2(devNull, STDOUT_FILENO);
			dup2(devNull, STDERR_FILENO);
		}
		// The server writes its display number to the pipe once it accepts clients.
		execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(),
			"-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
		// Reached only if Xvfb could not be started. _exit skips the exit handlers and buffered
		// output copied from the parent.
		_exit(127);
	}
	// The parent must drop its write end, or the read below would never see the end of the pipe if
	// the server dies early.
	close(fds[1]);
	if (m_Pid < 0)
	{
		close(fds[0]);
		return;
	}

	std::string number;
	pollfd ready { fds[0], POLLIN, 0 };
	char c = 0;
	// The ten seconds apply to each byte, not to the whole number. A timeout, a closed pipe or the
	// newline ends the loop.
	while (poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(fds[0]);
	// A child that is still running keeps its m_Pid, so the destructor stops it even then.
	if (number.empty())
		return;

	m_Name = ":" + number;
	if (const char* previous = std::getenv("DISPLAY"))
	{
		// The flag tells an unset DISPLAY from an empty one. The old value is copied because
		// setenv may invalidate the pointer from getenv.
		m_HadDisplay = true;
		m_PreviousDisplay = previous;
	}
	setenv("DISPLAY", m_Name.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
	if (!m_Name.empty())
	{
		if (m_HadDisplay)
			setenv("DISPLAY", m_PreviousDisplay.c_str(), 1);
		else
			unsetenv("DISPLAY");
	}
	if (m_Pid > 0)
	{
		kill(m_Pid, SIGTERM);
		int status = 0;
		// Blocks until the server has gone, and collects its exit status so no zombie process
		// stays behind.
		waitpid(m_Pid, &status, 0);
	}
}
