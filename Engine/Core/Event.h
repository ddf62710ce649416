/*
 * Gives events a run-time type, a name and category bits, and routes them to typed handlers. A
 * concrete event can take its overrides from the two macros. EventDispatcher compares the event's
 * virtual type with the static type of the requested class and, on a match, calls the handler with
 * the downcast event.
 */
#pragma once

#include <ostream>
#include <sstream>
#include <string>

namespace Zelvane {

enum class EventType : int
{
	None = 0,
	WindowClose = 1,
	WindowResize = 2,
	WindowDrop = 6,
	KeyPressed = 10,
	KeyReleased = 11,
	KeyTyped = 12,
	MouseButtonPressed = 13,
	MouseButtonReleased = 14,
	MouseMoved = 15,
	MouseScrolled = 16,
	SceneStart = 18,
};

enum EventCategory : int
{
	EventCategoryWindow = 1 << 0,
	EventCategoryInput = 1 << 1,
	EventCategoryKeyboard = 1 << 2,
	EventCategoryMouse = 1 << 3,
	EventCategoryMouseButton = 1 << 4,
	EventCategoryScene = 1 << 5,
};

#define ZV_EVENT_CLASS_TYPE(type) \
	static EventType GetStaticType() { return EventType::type; } \
	EventType GetEventType() const override { return GetStaticType(); } \
	const char* GetName() const override { return #type; }

#define ZV_EVENT_CLASS_CATEGORY(category) \
	int GetCategoryFlags() const override { return category; }

class Event
{
public:
	virtual ~Event() = default;
	virtual EventType GetEventType() const = 0;
	virtual const char* GetName() const = 0;
	virtual int GetCategoryFlags() const = 0;
	virtual std::string ToString() const { return GetName(); }

	// One shared bit is enough: flags of input and keyboard (2 | 4 = 6) match keyboard (6 & 4 = 4)
	// but not mouse (6 & 8 = 0).
	bool IsInCategory(EventCategory category) const { return GetCategoryFlags() & category; }

	bool Handled = false;
};

// Calls the handler when the event is of its type; the handler's result ORs into Handled.
class EventDispatcher
{
public:
	explicit EventDispatcher(Event& event) : m_Event(event) {}

	template<typename T, typename F>
	bool Dispatch(const F& handler)
	{
		if (m_Event.GetEventType() != T::GetStaticType())
			return false;
		// The type match above is what justifies the downcast. A handler that returns false leaves
		// an earlier true in Handled, and Dispatch still returns true, as its result reports the
		// match and not the handling.
		m_Event.Handled |= handler(static_cast<T&>(m_Event));
		return true;
	}

private:
	Event& m_Event;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.ToString(); }

}
