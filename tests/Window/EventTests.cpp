/*
 * Pins down the window, key and mouse events as seen through their base class, and how the
 * dispatcher hands an event to a handler. The numbers and strings are written out as literals, so
 * renumbering an enumeration or rewording a text fails here.
 */
#include "Window/Events/ApplicationEvent.h"
#include "Window/Events/KeyEvent.h"
#include "Window/Events/MouseEvent.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Zelvane;

TEST(Events, TypesNamesCategoriesAndTexts)
{
	struct Case
	{
		// Held as the base type, so the calls below go through the interface that event consumers
		// see.
		std::shared_ptr<Event> Value;
		int Type;
		const char* Name;
		// A bit mask: the key events have 6 = 2 + 4, mouse movement and scrolling 10 = 2 + 8, and
		// mouse buttons 26 = 2 + 8 + 16.
		int Categories;
		// Not always the name plus a suffix: MouseMoved prints as MouseMoveEvent. A typed
		// character prints as a decimal number, so 0x00e9 gives 233.
		const char* Text;
	};
	const Case cases[] = {
		{ std::make_shared<WindowCloseEvent>(), 1, "WindowClose", 1, "WindowClose" },
		{ std::make_shared<WindowResizeEvent>(1600, 900), 2, "WindowResize", 1, "WindowResizeEvent: 1600, 900" },
		{ std::make_shared<WindowDropEvent>(std::vector<std::filesystem::path> { "a.png", "b/c.wav", "d" }, 4.0f, 5.0f),
			6, "WindowDrop", 1, "WindowDropEvent: 3 path(s)" },
		{ std::make_shared<KeyPressedEvent>(65, 1), 10, "KeyPressed", 6, "KeyPressedEvent: 65 (repeat = 1)" },
		{ std::make_shared<KeyPressedEvent>(161, 0), 10, "KeyPressed", 6, "KeyPressedEvent: 161 (repeat = 0)" },
		{ std::make_shared<KeyReleasedEvent>(32), 11, "KeyReleased", 6, "KeyReleasedEvent: 32" },
		{ std::make_shared<KeyTypedEvent>(0x00e9), 12, "KeyTyped", 6, "KeyTypedEvent: 233" },
		{ std::make_shared<MouseButtonPressedEvent>(2), 13, "MouseButtonPressed", 26, "MouseButtonPressedEvent: 2" },
		{ std::make_shared<MouseButtonReleasedEvent>(0), 14, "MouseButtonReleased", 26, "MouseButtonReleasedEvent: 0" },
		{ std::make_shared<MouseMovedEvent>(12.5f, 300.0f), 15, "MouseMoved", 10, "MouseMoveEvent: 12.5, 300" },
		{ std::make_shared<MouseScrolledEvent>(0.0f, -1.25f), 16, "MouseScrolled", 10, "MouseScrolledEvent: 0, -1.25" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		EXPECT_EQ(static_cast<int>(c.Value->GetEventType()), c.Type);
		EXPECT_STREQ(c.Value->GetName(), c.Name);
		EXPECT_EQ(c.Value->GetCategoryFlags(), c.Categories);
		EXPECT_EQ(c.Value->ToString(), c.Text);
		EXPECT_FALSE(c.Value->Handled);
	}
}

TEST(Events, DropKeepsThePathsInOrderWithTheCursorPosition)
{
	WindowDropEvent event({ "first.zelvane", "dir/second.png", "third" }, 10.0f, 20.0f);
	ASSERT_EQ(event.GetPaths().size(), 3u);
	EXPECT_EQ(event.GetPaths()[0], "first.zelvane");
	EXPECT_EQ(event.GetPaths()[1], "dir/second.png");
	EXPECT_EQ(event.GetPaths()[2], "third");
	EXPECT_EQ(event.GetX(), 10.0f);
	EXPECT_EQ(event.GetY(), 20.0f);
}

TEST(Events, DispatcherCallsOnlyTheMatchingHandlerAndOrsHandled)
{
	WindowResizeEvent event(0, 0);
	EventDispatcher dispatcher(event);
	int calls = 0;
	// The handler would return true, so the false result and the zero count both show that it was
	// not called for another event type.
	EXPECT_FALSE(dispatcher.Dispatch<WindowCloseEvent>([&](WindowCloseEvent&) { calls++; return true; }));
	EXPECT_EQ(calls, 0);
	// The width is 0, so this handler returns true and marks the event as handled.
	EXPECT_TRUE(dispatcher.Dispatch<WindowResizeEvent>([&](WindowResizeEvent& e) { calls++; return e.GetWidth() == 0; }));
	EXPECT_EQ(calls, 1);
	EXPECT_TRUE(event.Handled);
	// Handled is combined with OR: true from before and false from here stay true.
	dispatcher.Dispatch<WindowResizeEvent>([&](WindowResizeEvent&) { return false; });
	EXPECT_TRUE(event.Handled) << "a later handler cannot clear Handled";
}
