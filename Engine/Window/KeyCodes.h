#pragma once

#include <cstdint>

namespace Zelvane {

// The engine's key numbering: Windows virtual-key codes, except Minus, Equal and Enter, which keep
// the values the managed script library's key enumeration uses.
using KeyCode = uint16_t;

namespace Key {
enum : KeyCode
{
	Backspace = 8, Tab = 9,
	Shift = 16, Control = 17, Alt = 18, // combined left/right states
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
};
}

}
