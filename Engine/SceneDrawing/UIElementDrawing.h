#pragma once

#include "Core/Ref.h"
#include "Renderer2D/TextTypes.h"
#include "Scene/Registry/EntityId.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Zelvane {

class Font;
class PoolBase;
struct CanvasComponent;
struct RectTransformComponent;
struct TransformComponent;
struct UIImageComponent;
struct UIInputFieldComponent;
struct UIRectMask2DComponent;
struct UITextComponent;

// One canvas's elements in drawing order with the components their drawing reads, kept from
// draw to draw while the pools of those types and the hierarchy under the canvas are unchanged.
struct UIDrawList
{
	static constexpr size_t PoolCount = 8;

	// What the walk reads of an element: the fields tested on every element are pointed to
	// directly, at a shared default when the entity lacks the component, so that no test for
	// a missing component is left on the way.
	struct Element
	{
		EntityId Entity = NullEntity;
		uint32_t Depth = 0; // 0 for the canvas's children
		uint32_t End = 0;   // one past the last element of the subtree
		bool HasChildren = false;
		bool Dropdown = false;
		bool Extras = false; // a dropdown or an input field
		RectTransformComponent* Rect = nullptr;
		const bool* Active = nullptr;      // IDComponent::Active
		const glm::vec3* Scale = nullptr;  // TransformComponent::Scale
		UIImageComponent* Image = nullptr;
		const UITextComponent* Text = nullptr;
		const UIRectMask2DComponent* Mask = nullptr;
		const UIInputFieldComponent* InputField = nullptr;
	};
	// What an element hands its children: a child's rectangle on the view is its laid-out one
	// (x, y, width, height) times Scale plus Offset, and their clip. The -0 offsets leave the
	// width and height as the product made them. ClipId names the clip (0 none): children of one
	// mask share it, which lets the walk skip setting it again.
	struct ChildState
	{
		glm::vec4 Scale = glm::vec4(1.0f);   // x, y, x, y
		glm::vec4 Offset = glm::vec4(0.0f, 0.0f, -0.0f, -0.0f); // x, y, -0, -0
		glm::vec4 Clip = glm::vec4(0.0f);
		uint32_t ClipId = 0;
	};

	EntityId Canvas = NullEntity;
	const TransformComponent* CanvasTransform = nullptr;
	uint64_t HierarchyChanges = 0;
	std::array<const PoolBase*, PoolCount> Pools{};
	std::array<uint64_t, PoolCount> PoolChanges{};
	std::vector<Element> Elements;
	// By depth: what the element last drawn at the depth above hands on; [0] is the canvas's.
	std::vector<ChildState> States;
};

// Canvases draw in ascending SortOrder.
bool CompareCanvasOrder(const CanvasComponent& a, const CanvasComponent& b);

// Where the ray from the centre at the angle (radians) leaves a rectangle of the half extents;
// the centre when the extents leave no direction.
glm::vec2 PointOnRectEdge(float angle, const glm::vec2& halfExtents, const glm::vec2& centre);
// A point measured from the canvas's top-left corner with y down, through the element matrix.
glm::vec3 TransformRectPoint(const glm::mat4& matrix, float canvasHeight, float x, float y);
// The width of the text's first n bytes times scale, plus offset. n moves back to the start of
// the UTF-8 sequence it falls in, so that no character is cut.
float MeasureTextPrefix(const std::string& text, size_t n, const Ref<Font>& font, const TextParams& params, float scale, float offset);

// The largest whole font size between the bounds that fits the box (lo when none does); the
// bounds are clamped before they become integers.
float BestFitFontSize(const std::string& text, const Ref<Font>& font, TextParams params, float minSize, float maxSize,
	const glm::vec2& box);

// The process-wide flag that text was drawn since the last image, for tests.
bool& UITextDrawnSinceImage();

}
