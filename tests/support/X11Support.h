#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

// X11 helpers of the window tests, kept apart because Xlib's macros clash with the engine's names.

// The window's icon as the X server holds it (_NET_WM_ICON): width, height, then one ARGB
// word per pixel, top row first. Empty when the window has none.
std::vector<uint32_t> ReadX11Icon(GLFWwindow* window);

// A key or button press or release sent to the window as the X server delivers one; it waits in
// the queue until GLFW next polls, so a press and a release sent together are a tap shorter than a
// frame. keyName is an X keysym name ("space"); buttons count from 1 (left).
void SendX11Key(GLFWwindow* window, const char* keyName, bool press);
void SendX11Button(GLFWwindow* window, unsigned int button, bool press);

// What the window shows as the X server holds it: width x height pixels of R, G, B bytes, top row
// first. Empty when it cannot be read.
std::vector<uint8_t> ReadX11WindowPixels(GLFWwindow* window, int& width, int& height);

// The window's X id, for programs outside the test that address it (xdotool --window).
unsigned long X11WindowId(GLFWwindow* window);

// An X server of the test's own, so that no other program's windows cover its screen. While it
// runs, DISPLAY names it; the previous DISPLAY comes back when it is stopped.
class PrivateXServer
{
public:
	PrivateXServer(int width, int height);
	~PrivateXServer();
	PrivateXServer(const PrivateXServer&) = delete;
	PrivateXServer& operator=(const PrivateXServer&) = delete;

	// Like ":3"; empty when the server could not be started.
	const std::string& Name() const { return m_Name; }

private:
	int m_Pid = -1;
	std::string m_Name;
	std::string m_PreviousDisplay;
	bool m_HadDisplay = false;
};
