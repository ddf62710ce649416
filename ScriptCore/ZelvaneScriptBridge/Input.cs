namespace ZelvaneEngine;

// The engine's key numbering (Windows virtual-key codes; Minus, Equal and Enter keep these values).
public enum KeyCode : ushort
{
	Backspace = 8, Tab = 9,
	Shift = 16, Control = 17, Alt = 18,
	Pause = 19, CapsLock = 20, Escape = 27, Space = 32,
	PageUp = 33, PageDown = 34, End = 35, Home = 36,
	Left = 37, Up = 38, Right = 39, Down = 40,
	Enter = 43, PrintScreen = 44, Insert = 45, Delete = 46,

	D0 = 48, D1, D2, D3, D4, D5, D6, D7, D8, D9,

	A = 65, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,

	LeftSuper = 91, RightSuper = 92, Menu = 93,

	KP0 = 96, KP1, KP2, KP3, KP4, KP5, KP6, KP7, KP8, KP9,
	KPMultiply = 106, KPAdd = 107, KPSubtract = 109, KPDecimal = 110, KPDivide = 111,

	F1 = 112, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13,
	F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24, F25,

	NumLock = 144, ScrollLock = 145, KPEqual = 146,
	LeftShift = 160, RightShift = 161, LeftControl = 162, RightControl = 163, LeftAlt = 164, RightAlt = 165,

	Semicolon = 186, Minus = 187, Comma = 188, Equal = 189, Period = 190, Slash = 191, GraveAccent = 192,
	LeftBracket = 219, Backslash = 220, RightBracket = 221, Apostrophe = 222,
	World2 = 225, World1 = 226,
	KPEnter = 255,
}

public enum MouseButton
{
	Left = 0, Right = 1, Middle = 2,
	Button3 = 3, Button4 = 4, Button5 = 5, Button6 = 6, Button7 = 7,
}

// Keyboard, mouse and gamepad state as sampled at the start of the frame.
public static unsafe class Input
{
	public static bool IsKeyDown(KeyCode key) { byte down; InternalCalls.Input_IsKeyDown_Native((int)key, &down); return down != 0; }
	public static bool IsKeyUp(KeyCode key) { byte up; InternalCalls.Input_IsKeyUp_Native((int)key, &up); return up != 0; }
	// Down now and not in the previous frame.
	public static bool IsKeyPressed(KeyCode key) => InternalCalls.Input_IsKeyPressed_Native((int)key) != 0;
	public static bool IsKeyReleased(KeyCode key) => InternalCalls.Input_IsKeyReleased_Native((int)key) != 0;

	public static bool IsMouseButtonDown(MouseButton button) { byte down; InternalCalls.Input_IsMouseButtonDown_Native((int)button, &down); return down != 0; }
	public static bool IsMouseButtonPressed(MouseButton button) { byte pressed; InternalCalls.Input_IsMouseButtonPressed_Native((int)button, &pressed); return pressed != 0; }
	public static bool IsMouseButtonReleased(MouseButton button) => InternalCalls.Input_IsMouseButtonReleased_Native((int)button) != 0;

	public static bool AnyKey => InternalCalls.Input_AnyKey_Native() != 0;
	public static bool AnyKeyDown => InternalCalls.Input_AnyKeyDown_Native() != 0;

	public static Vector2 MousePosition { get { Vector2 value; InternalCalls.Input_GetMousePosition_Native(&value); return value; } }
	public static Vector2 MouseDelta { get { Vector2 value; InternalCalls.Input_GetMouseDelta_Native(&value); return value; } }
	public static Vector2 MouseScroll { get { Vector2 value; InternalCalls.Input_GetMouseScroll_Native(&value); return value; } }

	public static bool IsGamepadConnected(int gamepad) => InternalCalls.Input_IsGamepadConnected_Native(gamepad) != 0;
	public static float GetGamepadAxis(int gamepad, int axis) => InternalCalls.Input_GetGamepadAxis_Native(gamepad, axis);
	public static bool GetGamepadButton(int gamepad, int button) => InternalCalls.Input_GetGamepadButton_Native(gamepad, button) != 0;
}

public enum CursorLockMode { Unlocked = 0, Locked = 1, Captured = 2 }

public static unsafe class Cursor
{
	public static CursorLockMode LockMode
	{
		get => (CursorLockMode)InternalCalls.Cursor_GetLockMode_Native();
		set => InternalCalls.Cursor_SetState_Native((int)value, Visible ? (byte)1 : (byte)0);
	}

	public static bool Visible
	{
		get => InternalCalls.Cursor_GetVisible_Native() != 0;
		set => InternalCalls.Cursor_SetState_Native(InternalCalls.Cursor_GetLockMode_Native(), value ? (byte)1 : (byte)0);
	}

	public static void SetState(CursorLockMode mode, bool visible) => InternalCalls.Cursor_SetState_Native((int)mode, visible ? (byte)1 : (byte)0);
}
