/*
 * Mouse events for movement, scrolling and buttons. The GLFW window narrows the library's doubles
 * to float and dispatches one event per callback; InputManager keeps its own polled state beside
 * them, so handling an event does not change what its queries answer.
 */
#pragma once

#include "Core/Event.h"

#include <cstdint>

namespace Zelvane {

class MouseMovedEvent : public Event
{
public:
	/* Cursor position in GLFW's screen coordinates, measured from the top left corner of the
	   window's content area. */
	MouseMovedEvent(float x, float y) : m_MouseX(x), m_MouseY(y) {}

	float GetX() const { return m_MouseX; }
	float GetY() const { return m_MouseY; }

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "MouseMoveEvent: " << m_MouseX << ", " << m_MouseY;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(MouseMoved)
	ZV_EVENT_CLASS_CATEGORY(EventCategoryMouse | EventCategoryInput)

private:
	float m_MouseX, m_MouseY;
};

class MouseScrolledEvent : public Event
{
public:
	/* Offsets of this one callback, not a running total; InputManager sums them separately for its
	   per-update scroll. */
	MouseScrolledEvent(float xOffset, float yOffset) : m_XOffset(xOffset), m_YOffset(yOffset) {}

	float GetXOffset() const { return m_XOffset; }
	float GetYOffset() const { return m_YOffset; }

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "MouseScrolledEvent: " << m_XOffset << ", " << m_YOffset;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(MouseScrolled)
	ZV_EVENT_CLASS_CATEGORY(EventCategoryMouse | EventCategoryInput)

private:
	float m_XOffset, m_YOffset;
};

/* Shared base of press and release. The button is GLFW's number, with 0 for the left one, passed
   on without conversion, unlike the key codes. */
class MouseButtonEvent : public Event
{
public:
	uint16_t GetMouseButton() const { return m_Button; }
	ZV_EVENT_CLASS_CATEGORY(EventCategoryMouse | EventCategoryInput | EventCategoryMouseButton)

protected:
	explicit MouseButtonEvent(uint16_t button) : m_Button(button) {}
	uint16_t m_Button;
};

class MouseButtonPressedEvent : public MouseButtonEvent
{
public:
	explicit MouseButtonPressedEvent(uint16_t button) : MouseButtonEvent(button) {}

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "MouseButtonPressedEvent: " << m_Button;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(MouseButtonPressed)
};

class MouseButtonReleasedEvent : public MouseButtonEvent
{
public:
	explicit MouseButtonReleasedEvent(uint16_t button) : MouseButtonEvent(button) {}

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "MouseButtonReleasedEvent: " << m_Button;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(MouseButtonReleased)
};

}
