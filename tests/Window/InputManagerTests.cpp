/*
 * Checks the input manager against a fake source whose keys, buttons, cursor position and gamepads
 * the tests set by hand. The manager's state is static: it samples the source in Update, derives
 * edges and deltas from the previous sample, and serves queries from the result. A typical test
 * therefore changes the fake, calls Update and then asks. Cursor changes go the other way, from
 * the manager to the fake, which records them. Key conversion and the GLFW cursor modes are tested
 * without the fixture.
 */
#include "support/FakeInputSource.h"

#include "Window/InputManager.h"
#include "Window/Glfw/GlfwInputSource.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <set>

using namespace Zelvane;

namespace {

class InputManagerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The source must be in place first, because the calls below already use it.
		InputManager::SetInputSource(&m_Input);
		InputManager::SetCursorState(CursorLockMode::Unlocked, true);
		// Two quiet frames clear every edge, the delta and the scroll left by earlier tests.
		InputManager::Update();
		InputManager::Update();
		// The reset above may have recorded cursor calls; clearing them lets a test count only its
		// own.
		m_Input.CursorModes.clear();
		m_Input.RawMotion.clear();
	}

	void TearDown() override
	{
		// Restores the static cursor state while the fake is still attached, so the next test does
		// not inherit a locked or hidden cursor.
		InputManager::SetCursorState(CursorLockMode::Unlocked, true);
		// The manager holds a plain pointer to a member of this fixture, so it must let go before
		// the fixture is destroyed.
		InputManager::SetInputSource(nullptr);
	}

	FakeInputSource m_Input;
};

}

TEST(InputKeyConversion, FollowsTheKeyTable)
{
	struct Case { int GlfwKey; KeyCode Expected; };
	// Expected codes are plain numbers rather than Key constants, so a renumbered constant cannot
	// hide a changed table. A code of 0 means that the key has no entry.
	const Case cases[] = {
		{ GLFW_KEY_SPACE, 32 }, { GLFW_KEY_0, 48 }, { GLFW_KEY_9, 57 }, { GLFW_KEY_A, 65 }, { GLFW_KEY_Z, 90 },
		{ GLFW_KEY_APOSTROPHE, 222 }, { GLFW_KEY_COMMA, 188 }, { GLFW_KEY_PERIOD, 190 }, { GLFW_KEY_SLASH, 191 },
		{ GLFW_KEY_SEMICOLON, 186 }, { GLFW_KEY_LEFT_BRACKET, 219 }, { GLFW_KEY_BACKSLASH, 220 },
		{ GLFW_KEY_RIGHT_BRACKET, 221 }, { GLFW_KEY_GRAVE_ACCENT, 192 }, { GLFW_KEY_WORLD_1, 226 }, { GLFW_KEY_WORLD_2, 225 },
		{ GLFW_KEY_ESCAPE, 27 }, { GLFW_KEY_TAB, 9 }, { GLFW_KEY_BACKSPACE, 8 }, { GLFW_KEY_INSERT, 45 }, { GLFW_KEY_DELETE, 46 },
		{ GLFW_KEY_RIGHT, 39 }, { GLFW_KEY_LEFT, 37 }, { GLFW_KEY_DOWN, 40 }, { GLFW_KEY_UP, 38 },
		{ GLFW_KEY_PAGE_UP, 33 }, { GLFW_KEY_PAGE_DOWN, 34 }, { GLFW_KEY_HOME, 36 }, { GLFW_KEY_END, 35 },
		{ GLFW_KEY_CAPS_LOCK, 20 }, { GLFW_KEY_SCROLL_LOCK, 145 }, { GLFW_KEY_NUM_LOCK, 144 },
		{ GLFW_KEY_PRINT_SCREEN, 44 }, { GLFW_KEY_PAUSE, 19 }, { GLFW_KEY_F1, 112 }, { GLFW_KEY_F25, 136 },
		{ GLFW_KEY_KP_0, 96 }, { GLFW_KEY_KP_9, 105 }, { GLFW_KEY_KP_DECIMAL, 110 }, { GLFW_KEY_KP_DIVIDE, 111 },
		{ GLFW_KEY_KP_MULTIPLY, 106 }, { GLFW_KEY_KP_SUBTRACT, 109 }, { GLFW_KEY_KP_ADD, 107 },
		{ GLFW_KEY_KP_ENTER, 255 }, { GLFW_KEY_KP_EQUAL, 146 },
		{ GLFW_KEY_LEFT_SHIFT, 160 }, { GLFW_KEY_LEFT_CONTROL, 162 }, { GLFW_KEY_LEFT_ALT, 164 }, { GLFW_KEY_LEFT_SUPER, 91 },
		{ GLFW_KEY_RIGHT_SHIFT, 161 }, { GLFW_KEY_RIGHT_CONTROL, 163 }, { GLFW_KEY_RIGHT_ALT, 165 }, { GLFW_KEY_RIGHT_SUPER, 92 },
		{ GLFW_KEY_MENU, 93 },
		// The three keys whose numbers follow the managed key enumeration.
		{ GLFW_KEY_MINUS, 187 }, { GLFW_KEY_EQUAL, 189 }, { GLFW_KEY_ENTER, 43 },
		// Keys the table does not name.
		{ GLFW_KEY_UNKNOWN, 0 }, { 0, 0 }, { GLFW_KEY_F25 + 1, 0 }, { GLFW_KEY_LAST + 1, 0 },
	};
	// The cast is part of the test: GLFW_KEY_UNKNOWN is -1 and arrives as 65535, far beyond the
	// table, and must still give 0.
	for (const Case& c : cases)
		EXPECT_EQ(InputManager::ConvertGlfwKey(static_cast<uint16_t>(c.GlfwKey)), c.Expected) << "GLFW key " << c.GlfwKey;
}

TEST(InputKeyConversion, GivesOneDistinctCodeToEachOfTheHundredAndTwentyKeys)
{
	std::set<KeyCode> codes;
	int named = 0;
	// Walks the whole GLFW range, the gaps between named keys included; the gaps give 0 and are
	// skipped.
	for (int key = 0; key <= GLFW_KEY_LAST; key++)
	{
		const KeyCode code = InputManager::ConvertGlfwKey(static_cast<uint16_t>(key));
		if (code == 0)
			continue;
		named++;
		codes.insert(code);
		// The key state has slots for codes below 256 only; a larger code could never be reported
		// as down.
		EXPECT_LT(code, 256);
		// The combined codes are set by the manager when either side's key is held, so no single
		// physical key may map to them.
		EXPECT_NE(code, Key::Shift);
		EXPECT_NE(code, Key::Control);
		EXPECT_NE(code, Key::Alt);
	}
	EXPECT_EQ(named, 120);
	// The set drops duplicates, so 120 named keys and 120 distinct codes together show that no two
	// keys share a code.
	EXPECT_EQ(codes.size(), 120u);
}

TEST_F(InputManagerTest, KeyEdgesHappenOnlyInTheFirstUpdateAfterAChange)
{
	// Changing the fake has no effect on the queries until Update samples it.
	m_Input.Keys.insert(GLFW_KEY_W);
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsKeyDown(Key::W));
	EXPECT_TRUE(InputManager::IsKeyPressed(Key::W));
	EXPECT_FALSE(InputManager::IsKeyReleased(Key::W));

	// A held key stays down but gives no new press, however many frames pass.
	for (int frame = 0; frame < 3; frame++)
	{
		InputManager::Update();
		EXPECT_TRUE(InputManager::IsKeyDown(Key::W));
		EXPECT_FALSE(InputManager::IsKeyPressed(Key::W));
	}

	m_Input.Keys.clear();
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsKeyUp(Key::W));
	EXPECT_TRUE(InputManager::IsKeyReleased(Key::W));
	// With the key up in two samples running, the release edge is gone.
	InputManager::Update();
	EXPECT_FALSE(InputManager::IsKeyReleased(Key::W));
}

TEST_F(InputManagerTest, MouseButtonEdgesFollowTheSameRules)
{
	// The press edge needs the button up in the previous sample, which the quiet frames of SetUp
	// provide.
	m_Input.Buttons.insert(1);
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsMouseButtonPressed(1));
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsMouseButtonDown(1));
	EXPECT_FALSE(InputManager::IsMouseButtonPressed(1));
	m_Input.Buttons.clear();
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsMouseButtonReleased(1));
	EXPECT_FALSE(InputManager::IsMouseButtonDown(1));
}

TEST_F(InputManagerTest, EitherShiftControlOrAltSetsTheCombinedKey)
{
	// One side of each pair is held, and not the same side for all three, so a combined key that
	// watched only the left or the right would fail.
	m_Input.Keys = { GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_ALT };
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsKeyDown(161));
	EXPECT_TRUE(InputManager::IsKeyDown(Key::Shift));
	EXPECT_TRUE(InputManager::IsKeyPressed(Key::Shift));
	// Holding the right key sets the combined key but not its left partner.
	EXPECT_FALSE(InputManager::IsKeyDown(Key::LeftShift));
	EXPECT_TRUE(InputManager::IsKeyDown(Key::Control));
	EXPECT_TRUE(InputManager::IsKeyDown(Key::Alt));

	m_Input.Keys.clear();
	InputManager::Update();
	// The combined key has edges of its own: with both shift keys up, it reports a release like
	// any other key.
	EXPECT_TRUE(InputManager::IsKeyReleased(Key::Shift));
	EXPECT_FALSE(InputManager::IsKeyDown(Key::Control));
}

TEST_F(InputManagerTest, OnlyButtonsZeroToSixAreSampled)
{
	// The fake also reports 7 and 8 as held, so the false results below come from the manager's
	// sampling limit.
	m_Input.Buttons = { 0, 6, 7, 8 };
	InputManager::Update();
	EXPECT_TRUE(InputManager::IsMouseButtonDown(0));
	EXPECT_TRUE(InputManager::IsMouseButtonDown(6));
	EXPECT_FALSE(InputManager::IsMouseButtonDown(7));
	EXPECT_FALSE(InputManager::IsMouseButtonPressed(7));
	EXPECT_FALSE(InputManager::IsMouseButtonDown(8));
}

TEST_F(InputManagerTest, CodesOutsideTheSlotsAreNeverDown)
{
	m_Input.Keys = { GLFW_KEY_A };
	m_Input.Buttons = { 0 };
	InputManager::Update();
	// Indexes below zero and beyond the slots must be answered without touching the state arrays.
	for (int button : { -1, 20, 1000 })
	{
		EXPECT_FALSE(InputManager::IsMouseButtonDown(button));
		EXPECT_FALSE(InputManager::IsMouseButtonPressed(button));
		EXPECT_FALSE(InputManager::IsMouseButtonReleased(button));
	}
	for (KeyCode key : { KeyCode(256), KeyCode(300), KeyCode(65535) })
	{
		EXPECT_FALSE(InputManager::IsKeyDown(key));
		// Up is the opposite of down, so a code without a slot counts as up.
		EXPECT_TRUE(InputManager::IsKeyUp(key));
		EXPECT_FALSE(InputManager::IsKeyPressed(key));
	}
	m_Input.Keys.clear();
	InputManager::Update();
	// Even in the update after all keys were let go, a code outside the slots has no release edge.
	EXPECT_FALSE(InputManager::IsKeyReleased(256));
}

TEST_F(InputManagerTest, AnyKeyAndAnyKeyDown)
{
	EXPECT_FALSE(InputManager::AnyKey());
	EXPECT_FALSE(InputManager::AnyKeyDown());

	// A mouse button counts as a key for both queries.
	m_Input.Buttons = { 2 };
	InputManager::Update();
	EXPECT_TRUE(InputManager::AnyKey());
	EXPECT_TRUE(InputManager::AnyKeyDown());

	InputManager::Update();
	EXPECT_TRUE(InputManager::AnyKey());
	// AnyKeyDown reports the edge, not the held state, so it is false again while button 2 is
	// still held.
	EXPECT_FALSE(InputManager::AnyKeyDown());

	// Button 2 remains held here, so a new press must be noticed even when something else is
	// already down.
	m_Input.Keys = { GLFW_KEY_F5 };
	InputManager::Update();
	EXPECT_TRUE(InputManager::AnyKeyDown());
}

TEST_F(InputManagerTest, ScrollAddsUpBetweenFramesAndResetsTheFrameAfter)
{
	InputManager::AccumulateScroll(0.5f, 1.0f);
	InputManager::AccumulateScroll(0.25f, -3.0f);
	// Scroll that has arrived but not yet been taken over by Update stays invisible.
	EXPECT_EQ(InputManager::GetMouseScroll(), glm::vec2(0.0f));
	InputManager::Update();
	// Both calls add up: 0.5 + 0.25 = 0.75 and 1 - 3 = -2.
	EXPECT_EQ(InputManager::GetMouseScroll(), glm::vec2(0.75f, -2.0f));
	InputManager::Update();
	EXPECT_EQ(InputManager::GetMouseScroll(), glm::vec2(0.0f));
}

TEST_F(InputManagerTest, TypingReceivedBetweenUpdatesIsTheNextFramesOnly)
{
	InputManager::Update(); // what earlier tests left
	InputManager::Update();
	// An entry carries either a character or a key, with 0 for the other; both kinds share one
	// list, so their order of arrival is kept.
	InputManager::AccumulateTextInput({ U'a', 0 });
	InputManager::AccumulateTextInput({ 0, Key::Backspace });
	EXPECT_TRUE(InputManager::GetTextInput().empty());
	InputManager::Update();
	ASSERT_EQ(InputManager::GetTextInput().size(), 2u);
	EXPECT_EQ(InputManager::GetTextInput()[0].Character, U'a');
	EXPECT_EQ(InputManager::GetTextInput()[1].Key, Key::Backspace);
	// Arrives after the update and so belongs to the next frame, where it replaces the two earlier
	// entries instead of joining them.
	InputManager::AccumulateTextInput({ U'b', 0 });
	InputManager::Update();
	ASSERT_EQ(InputManager::GetTextInput().size(), 1u);
	EXPECT_EQ(InputManager::GetTextInput()[0].Character, U'b');
	InputManager::Update();
	EXPECT_TRUE(InputManager::GetTextInput().empty());
}

TEST_F(InputManagerTest, MouseDeltaIsTheMoveSinceTheLastUpdate)
{
	m_Input.X = 100.5;
	m_Input.Y = 40.0;
	InputManager::Update();
	EXPECT_EQ(InputManager::GetMousePosition(), glm::vec2(100.5f, 40.0f));
	// The last known position was the origin, so the first delta equals the position itself.
	EXPECT_EQ(InputManager::GetMouseDelta(), glm::vec2(100.5f, 40.0f));
	m_Input.X = 90.5;
	InputManager::Update();
	// 90.5 - 100.5 = -10 across, and nothing down because Y was left alone.
	EXPECT_EQ(InputManager::GetMouseDelta(), glm::vec2(-10.0f, 0.0f));
	InputManager::Update();
	EXPECT_EQ(InputManager::GetMouseDelta(), glm::vec2(0.0f));
}

TEST_F(InputManagerTest, ChangingTheCursorStateGivesAZeroDeltaNextUpdate)
{
	m_Input.X = 10.0;
	InputManager::Update();
	InputManager::SetCursorState(CursorLockMode::Locked, false);
	m_Input.X = 700.0;
	m_Input.Y = -300.0;
	// Without the reset, this update would report a jump of (690, -300), which a locked camera
	// would show as a sudden turn.
	InputManager::Update();
	EXPECT_EQ(InputManager::GetMousePosition(), glm::vec2(700.0f, -300.0f));
	EXPECT_EQ(InputManager::GetMouseDelta(), glm::vec2(0.0f));
	// The position was still taken over during the suppressed update, so the next delta counts
	// from 700 and gives 5.
	m_Input.X = 705.0;
	InputManager::Update();
	EXPECT_EQ(InputManager::GetMouseDelta(), glm::vec2(5.0f, 0.0f));
}

TEST_F(InputManagerTest, CursorStateSelectsTheCursorModeAndRawMotion)
{
	struct Case { CursorLockMode Mode; bool Visible; CursorInputMode Expected; };
	// Each case differs from the one before it, and the first differs from the state SetUp leaves.
	// This is needed because setting an unchanged state does nothing and would record no call.
	const Case cases[] = {
		{ CursorLockMode::Locked, true, CursorInputMode::Disabled },
		{ CursorLockMode::Locked, false, CursorInputMode::Disabled },
		{ CursorLockMode::Captured, true, CursorInputMode::Captured },
		{ CursorLockMode::Captured, false, CursorInputMode::Hidden },
		{ CursorLockMode::Unlocked, false, CursorInputMode::Hidden },
		{ CursorLockMode::Unlocked, true, CursorInputMode::Normal },
	};
	for (const Case& c : cases)
	{
		m_Input.CursorModes.clear();
		m_Input.RawMotion.clear();
		InputManager::SetCursorState(c.Mode, c.Visible);
		EXPECT_EQ(InputManager::GetCursorLockMode(), c.Mode);
		EXPECT_EQ(InputManager::IsCursorVisible(), c.Visible);
		// Exactly one call per change; a repeated one would show up here.
		ASSERT_EQ(m_Input.CursorModes.size(), 1u);
		EXPECT_EQ(m_Input.CursorModes[0], c.Expected) << int(c.Mode) << " " << c.Visible;
		ASSERT_EQ(m_Input.RawMotion.size(), 1u);
		// Raw motion is switched with every change, on for Locked and off for the other modes.
		EXPECT_EQ(m_Input.RawMotion[0], c.Mode == CursorLockMode::Locked);
	}
}

TEST_F(InputManagerTest, AnUnchangedCursorStateDoesNothing)
{
	InputManager::SetCursorState(CursorLockMode::Captured, true);
	m_Input.CursorModes.clear();
	m_Input.X = 50.0;
	// Uses up the zero delta that the cursor change above causes, so the later check measures only
	// the second call.
	InputManager::Update();
	m_Input.X = 60.0;
	InputManager::SetCursorState(CursorLockMode::Captured, true);
	EXPECT_TRUE(m_Input.CursorModes.empty());
	InputManager::Update();
	// 60 - 50 = 10: the move made before the repeated call is kept.
	EXPECT_EQ(InputManager::GetMouseDelta(), glm::vec2(10.0f, 0.0f)) << "the delta must not be reset";

	// The lock mode stays the same; a change of visibility alone is enough to set the mode again.
	InputManager::SetCursorState(CursorLockMode::Captured, false);
	ASSERT_EQ(m_Input.CursorModes.size(), 1u);
	EXPECT_EQ(m_Input.CursorModes[0], CursorInputMode::Hidden);
}

TEST_F(InputManagerTest, WithoutAWindowTheStateIsOnlyStored)
{
	// The fake now reports no window, so there is nothing to apply a cursor mode to, yet the
	// getters must return the requested state.
	m_Input.Window = false;
	InputManager::SetCursorState(CursorLockMode::Locked, false);
	EXPECT_EQ(InputManager::GetCursorLockMode(), CursorLockMode::Locked);
	EXPECT_FALSE(InputManager::IsCursorVisible());
	EXPECT_TRUE(m_Input.CursorModes.empty());
	EXPECT_TRUE(m_Input.RawMotion.empty());
}

TEST_F(InputManagerTest, TheGuiMayChangeTheCursorOnlyWhileItIsNormal)
{
	// The flag lives in ImGui's own settings, so a context must exist before the cursor state
	// changes.
	ImGuiContext* context = ImGui::CreateContext();
	ImGuiIO& io = ImGui::GetIO();
	InputManager::SetCursorState(CursorLockMode::Captured, true);
	EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
	InputManager::SetCursorState(CursorLockMode::Unlocked, true);
	EXPECT_FALSE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
	// An unlocked but hidden cursor is also off limits, or the GUI would make it visible again.
	InputManager::SetCursorState(CursorLockMode::Unlocked, false);
	EXPECT_TRUE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
	ImGui::DestroyContext(context);
}

TEST_F(InputManagerTest, GamepadQueriesPreferTheMappingAndFallBackToTheRawJoystick)
{
	GamepadState mapped;
	mapped.Axes[5] = 0.25f;
	mapped.Buttons[14] = true;
	m_Input.Present = { 0, 1 };
	m_Input.Gamepads[0] = mapped;
	// The nines mark the raw axes of a joystick that also has a mapping, so any query that wrongly
	// reads them stands out.
	m_Input.Axes[0] = { 9, 9, 9, 9, 9, 9, 9, 9 };
	m_Input.Axes[1] = { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f };
	m_Input.JoystickButtons[1] = { 0, 1, 2 };

	EXPECT_TRUE(InputManager::IsGamepadConnected(0));
	EXPECT_FALSE(InputManager::IsGamepadConnected(2));
	EXPECT_FALSE(InputManager::IsGamepadConnected(16));

	EXPECT_EQ(InputManager::GetGamepadAxis(0, 5), 0.25f);
	// Past the end of the mapped axes the answer is 0, not the raw 9: a mapped gamepad does not
	// fall back axis by axis.
	EXPECT_EQ(InputManager::GetGamepadAxis(0, 6), 0.0f);
	// Joystick 1 has no mapping, so its raw axes are used directly; with eight of them, index 8 is
	// the first outside.
	EXPECT_EQ(InputManager::GetGamepadAxis(1, 6), 0.6f);
	EXPECT_EQ(InputManager::GetGamepadAxis(1, 8), 0.0f);
	EXPECT_EQ(InputManager::GetGamepadAxis(1, -1), 0.0f);
	EXPECT_EQ(InputManager::GetGamepadAxis(2, 0), 0.0f);

	EXPECT_TRUE(InputManager::GetGamepadButton(0, 14));
	EXPECT_FALSE(InputManager::GetGamepadButton(0, 15));
	EXPECT_TRUE(InputManager::GetGamepadButton(1, 1));
	// The raw value of button 2 is 2, and only a value of 1 is a press.
	EXPECT_FALSE(InputManager::GetGamepadButton(1, 2)) << "only the press value counts";
	EXPECT_FALSE(InputManager::GetGamepadButton(1, 3));
	EXPECT_FALSE(InputManager::GetGamepadButton(1, -1));
}

TEST_F(InputManagerTest, GamepadIdsAboveFifteenAreNeverAsked)
{
	// The fake claims that 16 is present and gives it data, so the negative answers must come from
	// the manager's own limit.
	m_Input.Present = { 16 };
	m_Input.Axes[16] = { 1.0f };
	m_Input.JoystickButtons[16] = { 1 };
	EXPECT_FALSE(InputManager::IsGamepadConnected(16));
	EXPECT_EQ(InputManager::GetGamepadAxis(16, 0), 0.0f);
	EXPECT_FALSE(InputManager::GetGamepadButton(16, 0));
}

TEST(GlfwInputSource, CapturedCursorFallsBackToTheNormalCursor)
{
	// Captured and Normal give the same GLFW mode, so the conversion cannot be reversed.
	EXPECT_EQ(GlfwInputSource::ToGlfwCursorMode(CursorInputMode::Captured), GLFW_CURSOR_NORMAL);
	EXPECT_EQ(GlfwInputSource::ToGlfwCursorMode(CursorInputMode::Disabled), GLFW_CURSOR_DISABLED);
	EXPECT_EQ(GlfwInputSource::ToGlfwCursorMode(CursorInputMode::Hidden), GLFW_CURSOR_HIDDEN);
	EXPECT_EQ(GlfwInputSource::ToGlfwCursorMode(CursorInputMode::Normal), GLFW_CURSOR_NORMAL);
}
