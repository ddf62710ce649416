#pragma once

#include <cstdint>
#include <string>

// Another program's top-level windows on the X server of DISPLAY, kept apart from the tests
// because Xlib's macros clash with the engine's names.
class X11Windows
{
public:
	X11Windows();
	~X11Windows();
	X11Windows(const X11Windows&) = delete;
	X11Windows& operator=(const X11Windows&) = delete;

	bool Connected() const { return m_Display != nullptr; }
	// A child of the root window with this title; 0 when there is none.
	unsigned long Find(const std::string& title) const;
	// The pixel's red, green and blue in the low three bytes (red lowest); -1 when it cannot be read.
	int64_t ReadPixel(unsigned long window, int x, int y) const;
	// The pixel at the window's centre, as ReadPixel gives it.
	int64_t ReadCentre(unsigned long window) const;
	// What a window manager's close button sends: WM_DELETE_WINDOW.
	void RequestClose(unsigned long window) const;

private:
	void* m_Display = nullptr;
};
