/*
 * Events about the window itself: a close request, a new size and files dropped on it. The GLFW
 * callbacks in WindowsWindow.cpp build each one as a local and dispatch it before they return, so
 * a handler that needs the data later has to copy it.
 */
#pragma once

#include "Core/Event.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Zelvane {

class WindowCloseEvent : public Event
{
public:
	ZV_EVENT_CLASS_TYPE(WindowClose)
	ZV_EVENT_CLASS_CATEGORY(EventCategoryWindow)
};

class WindowResizeEvent : public Event
{
public:
	WindowResizeEvent(uint32_t width, uint32_t height) : m_Width(width), m_Height(height) {}

	uint32_t GetWidth() const { return m_Width; }
	uint32_t GetHeight() const { return m_Height; }

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "WindowResizeEvent: " << m_Width << ", " << m_Height;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(WindowResize)
	ZV_EVENT_CLASS_CATEGORY(EventCategoryWindow)

private:
	uint32_t m_Width, m_Height;
};

class WindowDropEvent : public Event
{
public:
	WindowDropEvent(std::vector<std::filesystem::path> paths, float x, float y)
		: m_Paths(std::move(paths)), m_X(x), m_Y(y) {}

	/* The reference points into the event and ends with it; copy the paths to keep them. */
	const std::vector<std::filesystem::path>& GetPaths() const { return m_Paths; }
	float GetX() const { return m_X; }
	float GetY() const { return m_Y; }

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "WindowDropEvent: " << m_Paths.size() << " path(s)";
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(WindowDrop)
	ZV_EVENT_CLASS_CATEGORY(EventCategoryWindow)

private:
	std::vector<std::filesystem::path> m_Paths;
	float m_X, m_Y;
};

}
