/*
 * Keyboard events on one base, which holds the 16-bit code and the categories, while each subclass
 * adds its own type and text.
 */
#pragma once

#include "Core/Event.h"

#include <cstdint>

namespace Zelvane {

class KeyEvent : public Event
{
public:
	uint16_t GetKeyCode() const { return m_KeyCode; }
	ZV_EVENT_CLASS_CATEGORY(EventCategoryKeyboard | EventCategoryInput)

protected:
	/* Protected, so that only the concrete events can be created. */
	explicit KeyEvent(uint16_t keyCode) : m_KeyCode(keyCode) {}
	uint16_t m_KeyCode;
};

class KeyPressedEvent : public KeyEvent
{
public:
	KeyPressedEvent(uint16_t keyCode, int repeatCount, int mods = 0)
		: KeyEvent(keyCode), m_RepeatCount(repeatCount), m_Mods(mods) {}

	/* The GLFW window passes 0 for a first press and 1 for each repeat, so the value tells the two
	   apart and is no running count. */
	int GetRepeatCount() const { return m_RepeatCount; }
	int GetMods() const { return m_Mods; }

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "KeyPressedEvent: " << m_KeyCode << " (repeat = " << m_RepeatCount << ")";
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(KeyPressed)

private:
	int m_RepeatCount;
	int m_Mods;
};

class KeyReleasedEvent : public KeyEvent
{
public:
	explicit KeyReleasedEvent(uint16_t keyCode) : KeyEvent(keyCode) {}

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "KeyReleasedEvent: " << m_KeyCode;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(KeyReleased)
};

/* The code is a character here: the window cuts the code point to 16 bits, so 0x1F600 arrives as
   0xF600. */
class KeyTypedEvent : public KeyEvent
{
public:
	explicit KeyTypedEvent(uint16_t keyCode) : KeyEvent(keyCode) {}

	std::string ToString() const override
	{
		std::stringstream ss;
		ss << "KeyTypedEvent: " << m_KeyCode;
		return ss.str();
	}

	ZV_EVENT_CLASS_TYPE(KeyTyped)
};

}
