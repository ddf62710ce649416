#pragma once

#include "Scene/Registry/EntityId.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace Zelvane {

// The pointer as the runtime reads it each frame, so that the scene needs no input library:
// where it is in the view's pixels, the primary button, and the vertical wheel.
struct PointerState
{
	glm::vec2 Position = glm::vec2(-1.0f);
	bool Down = false;
	bool Pressed = false;  // went down this frame
	bool Released = false; // went up this frame
	float Wheel = 0.0f;    // zero once the UI pass has scrolled by it
};

// The keys that edit the focused input field's text.
enum class TextEditKey : uint8_t
{
	None,
	Backspace,
	Delete,
	Left,
	Right,
	Home,
	End,
	Submit,
};

// One step of the frame's typing, handed in by the runtime: a character, or (Character 0) a key.
struct TypedInput
{
	char32_t Character = 0;
	TextEditKey Key = TextEditKey::None;
};

struct UIHitRect
{
	EntityId Entity = NullEntity;
	glm::vec4 ScreenRect = glm::vec4(0.0f);
	glm::vec4 ClipRect = glm::vec4(0.0f);
	bool Clip = false;
};

// What the UI pass keeps from frame to frame. Elements it holds across frames are named by UUID,
// so that one destroyed meanwhile is found missing rather than mistaken for a reused id.
struct SceneUIState
{
	PointerState Pointer;
	std::vector<TypedInput> Typing; // this frame's, in order; emptied by the UI pass
	EntityId HoveredEntity = NullEntity; // the runtime's pick, then what the pass finds under the pointer
	std::vector<UIHitRect> HitRects;     // the overlay's pointer targets, in drawing order
	uint64_t PressedEntity = 0;
	uint64_t DraggedSlider = 0;
	uint64_t DraggedScrollbar = 0;
	uint64_t FocusedInputField = 0;
};

}
