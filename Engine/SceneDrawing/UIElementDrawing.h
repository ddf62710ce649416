#pragma once

#include "Core/Ref.h"
#include "Renderer2D/TextTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace Zelvane {

class Font;
struct CanvasComponent;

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
