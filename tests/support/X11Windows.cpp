/*
 * Finds another program's top-level window by title, reads single pixels from it and asks it to
 * close. All of this shares one X connection, open for the object's lifetime; the methods use it
 * unchecked, so Connected() must be true before any of them is called.
 */
#include "support/X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {
	Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

	// The window belongs to another program and may go away or not be shown yet: a failed
	// request is answered by the caller's checks, not by Xlib ending the test program.
	int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}

X11Windows::X11Windows() : m_Display(XOpenDisplay(nullptr))
{
	// Xlib keeps one error handler per process, so this also covers other connections and stays
	// set after this object is destroyed.
	XSetErrorHandler(IgnoreErrors);
}

X11Windows::~X11Windows()
{
	if (m_Display)
		XCloseDisplay(AsDisplay(m_Display));
}

unsigned long X11Windows::Find(const std::string& title) const
{
	Display* display = AsDisplay(m_Display);
	Window root = 0, parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
		return 0;
	unsigned long found = 0;
	// XQueryTree lists children bottom to top, so among windows with equal titles the lowest one
	// wins.
	for (unsigned int i = 0; i < count && !found; i++)
	{
		char* name = nullptr;
		if (XFetchName(display, children[i], &name) && name)
		{
			if (title == name)
				found = children[i];
			XFree(name);
		}
	}
	if (children)
		XFree(children);
	return found;
}

int64_t X11Windows::ReadPixel(unsigned long window, int x, int y) const
{
	Display* display = AsDisplay(m_Display);
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
		return -1;
	XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
	if (!image)
		return -1;
	const unsigned long pixel = XGetPixel(image, 0, 0);
	// Moves a channel down to bit 0 by its mask: with red mask 0xff0000, pixel 0x336699 gives
	// shift 16 and red 0x33. A zero mask gives 0.
	const auto channel = [&](unsigned long mask) {
		int shift = 0;
		while (mask && !(mask & 1)) { mask >>= 1; shift++; }
		return int64_t((pixel >> shift) & mask);
	};
	const int64_t rgb = channel(image->red_mask) | channel(image->green_mask) << 8 | channel(image->blue_mask) << 16;
	XDestroyImage(image);
	return rgb;
}

int64_t X11Windows::ReadCentre(unsigned long window) const
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(AsDisplay(m_Display), window, &attributes))
		return -1;
	return ReadPixel(window, attributes.width / 2, attributes.height / 2);
}

void X11Windows::RequestClose(unsigned long window) const
{
	Display* display = AsDisplay(m_Display);
	XEvent event;
	std::memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask, the server delivers the event to the client that created the
	// window.
	XSendEvent(display, window, False, NoEventMask, &event);
	// No reply is awaited, so without the flush the request could stay in Xlib's output buffer.
	XFlush(display);
}
